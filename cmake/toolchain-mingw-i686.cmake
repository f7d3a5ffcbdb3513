# Cross build of the PC updater's test suites for 32-bit Windows with Debian's
# mingw-w64; the program they drive is built with toolchain-mingw-i686-win32.cmake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_PREFIX i686-w64-mingw32)
set(MINGW_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
