# Sourced by the entry scripts: paths, an X display for GUI work, and clean-up.
ROMWRIGHT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ROMWRIGHT_BUILD_ROOT="$ROMWRIGHT_ROOT/build"
export PYTHON=/usr/bin/python3
# Debian armel packages the handheld builds use; made by scripts/make-sysroot.
export ROMWRIGHT_ARMEL_SYSROOT="$ROMWRIGHT_BUILD_ROOT/sysroot-armel"
# Parallel jobs of builds and test runs; every core unless told.
ROMWRIGHT_JOBS=${ROMWRIGHT_JOBS:-$(nproc)}

# A private Xvfb unless a display is given; Wine reads DISPLAY when its first
# process starts, so this comes before anything runs under Wine.
start_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    return
  fi
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  ROMWRIGHT_XVFB_PID=$!
  local number
  read -r number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$number"
}

stop_display() {
  if [ -n "${ROMWRIGHT_XVFB_PID:-}" ]; then
    kill "$ROMWRIGHT_XVFB_PID" 2>/dev/null || true
    wait "$ROMWRIGHT_XVFB_PID" 2>/dev/null || true
  fi
}

stop_wine() {
  if [ -d "$ROMWRIGHT_BUILD_ROOT/wineprefix" ]; then
    WINEPREFIX="$ROMWRIGHT_BUILD_ROOT/wineprefix" wineserver -k 2>/dev/null || true
  fi
}

# Ninja's own [step/steps] lines show how far the build is.
build_preset() {
  echo "build: $1"
  cmake --preset "$1" >/dev/null
  # The same limit for a build inside the build (the shipped romwright.exe).
  CMAKE_BUILD_PARALLEL_LEVEL="$ROMWRIGHT_JOBS" cmake --build --preset "$1" -j "$ROMWRIGHT_JOBS"
}
