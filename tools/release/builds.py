"""Builds what a release ships and nothing else: the image tool from the host
preset, the updater package from the handheld preset, the PC updater from the
Windows build and, for Linux, from the linux and linux-arm64 presets; every
build stamped with the commit's time.

Each preset is configured afresh: a release is built from the presets' values
and the release's own settings alone, whatever a build folder held before
(a kernel release given by hand, say), and in an environment of its own:
the maintainer's CFLAGS, CXX, CMAKE_... or compiler search paths do not
reach what ships."""

import os
import re
import subprocess
import sys

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# (preset, target, what it makes, relative to the preset's build folder)
IMAGE_TOOL = ("host", "romimage", "tools/romimage/romimage")
PACKAGE = ("handheld", "romwright_package", "device/package/{package_file}")
# The PC updater as it ships: the win32 thread model, stripped.
SHIPPED_EXE = ("windows", "romwright", "pc/app/romwright.exe")
# The PC updater for Linux, stripped, from each of its presets; the linker's
# map beside it.
LINUX_UPDATER = ("{preset}", "romwright-pc", "pc/cli/romwright-pc")


# What the builds see of the maintainer's environment; every other variable
# (flags, compilers, search paths, CMake's own) is left out.
PASSED_ON = ("HOME", "USER", "LOGNAME", "TMPDIR", "TERM")
# Debian's tools, as scripts/setup installs them, before anything of the shell's.
SYSTEM_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"
# Worth a word when set: what would have changed the programs' bytes.
SAID_WHEN_LEFT_OUT = re.compile(r"FLAGS$|^(CC|CXX|CPP|LD|AR|AS|RC|CPATH|C_INCLUDE_PATH|CPLUS_INCLUDE_PATH|"
                                r"LIBRARY_PATH|GCC_EXEC_PREFIX|COMPILER_PATH|PKG_CONFIG_.*|CMAKE_.*)$")


class BuildFailed(Exception):
    pass


def build_environment(environ, epoch):
    """The environment every build runs in."""
    env = {name: environ[name] for name in PASSED_ON if name in environ}
    env.update(PATH=SYSTEM_PATH, SOURCE_DATE_EPOCH=str(epoch), CMAKE_BUILD_PARALLEL_LEVEL=_jobs())
    return env


def left_out(environ):
    """The names of the maintainer's settings the builds do not see."""
    return sorted(name for name in environ if SAID_WHEN_LEFT_OUT.search(name))


def _jobs():
    return os.environ.get("ROMWRIGHT_JOBS") or str(os.cpu_count() or 1)


def _run(command, what, env, quiet=False):
    # The tools' own output (Ninja's step count) goes to standard error, so
    # that standard output ends with the zip's path alone. A quiet step's
    # output is shown only when it fails.
    if quiet:
        done = subprocess.run(command, cwd=REPO, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            sys.stderr.buffer.write(done.stdout)
    else:
        done = subprocess.run(command, cwd=REPO, env=env, stdout=sys.stderr)
    if done.returncode != 0:
        raise BuildFailed(f"building {what} failed (see above)")


def build_folder(preset):
    return os.path.join(REPO, "build", preset)


def cache_value(preset, name):
    """A setting as the preset's build folder was configured with it, or None."""
    try:
        with open(os.path.join(build_folder(preset), "CMakeCache.txt"), encoding="utf-8") as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition("=")
                if key.split(":")[0] == name:
                    return value
    except OSError:
        pass
    return None


class Builder:
    def __init__(self, epoch, settings=None):
        """settings: {preset: {cache variable: value}} the release sets."""
        self.env = build_environment(os.environ, epoch)
        self.epoch = epoch
        self.settings = settings or {}
        self.configured = set()

    # Installing may need the maintainer's proxy or sudo: the whole environment.
    def setup(self):
        _run([os.path.join(REPO, "scripts", "setup"), "--release"], "the packages (scripts/setup --release)",
             os.environ)

    def sysroot(self):
        _run([os.path.join(REPO, "scripts", "make-sysroot")], "the armel sysroot", os.environ)

    def build(self, step, **names):
        preset, target, output = (part.format(**names) for part in step)
        print(f"release: building {target} ({preset})", file=sys.stderr)
        if preset not in self.configured:
            given = [f"-D{name}={value}" for name, value in sorted(self.settings.get(preset, {}).items())]
            _run(["cmake", "--preset", preset, "--fresh", f"-DROMWRIGHT_SOURCE_DATE_EPOCH={self.epoch}", *given],
                 f"the {preset} configuration", self.env, quiet=True)
            self.configured.add(preset)
        _run(["cmake", "--build", "--preset", preset, "--target", target, "-j", _jobs()], target, self.env)
        return os.path.join(build_folder(preset), output)
