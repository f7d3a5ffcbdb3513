# Cross build for ARMv5TE, little-endian, soft-float (Debian's armel, the
# oldest ARM a maintained toolchain reaches; the README says what the program
# needs) against the sysroot that scripts/make-sysroot unpacks.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
cmake_path(SET romwright_default_sysroot NORMALIZE ${CMAKE_CURRENT_LIST_DIR}/../build/sysroot-armel)
set(ROMWRIGHT_ARMEL_SYSROOT ${romwright_default_sysroot} CACHE PATH
  "armel sysroot (scripts/make-sysroot)")
if(NOT EXISTS ${ROMWRIGHT_ARMEL_SYSROOT}/.romwright-sysroot)
  message(FATAL_ERROR "No armel sysroot at ${ROMWRIGHT_ARMEL_SYSROOT}: run scripts/make-sysroot")
endif()

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_STRIP arm-linux-gnueabi-strip)
set(CMAKE_SYSROOT ${ROMWRIGHT_ARMEL_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${ROMWRIGHT_ARMEL_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's build tools (moc) are the host's.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Tests run on an emulated XScale (ARMv5TE): an SA-1100 cannot run armel code.
set(ROMWRIGHT_ARM_EMULATOR qemu-arm -cpu pxa255 -L ${ROMWRIGHT_ARMEL_SYSROOT})
set(CMAKE_CROSSCOMPILING_EMULATOR ${ROMWRIGHT_ARM_EMULATOR})
