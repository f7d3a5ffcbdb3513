# romwright.exe as it ships: the same sources configured again with the win32
# thread model (toolchain-mingw-i686-win32.cmake) in build/<preset>/shipped,
# the program written where the suites, the whole-update run and the release
# take it from. ROMWRIGHT_PROGRAM names it; the target romwright builds it.
include(ExternalProject)

set(ROMWRIGHT_PROGRAM_DIR ${CMAKE_BINARY_DIR}/pc/app)
set(ROMWRIGHT_PROGRAM ${ROMWRIGHT_PROGRAM_DIR}/romwright.exe)

ExternalProject_Add(romwright
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/shipped
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw-i686-win32.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DBUILD_TESTING=OFF
    -DROMWRIGHT_WERROR=${ROMWRIGHT_WERROR}
    -DROMWRIGHT_PROGRAM_DIR=${ROMWRIGHT_PROGRAM_DIR}
    -DROMWRIGHT_SOURCE_DATE_EPOCH=${ROMWRIGHT_SOURCE_DATE_EPOCH}
    # No ";" in it (the release refuses one): it would split this list.
    -DROMWRIGHT_SUPPORT_URL=${ROMWRIGHT_SUPPORT_URL}
    -DROMWRIGHT_RELEASE_COMMIT=${ROMWRIGHT_RELEASE_COMMIT}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target romwright
  INSTALL_COMMAND ""
  # Its own build decides what is out of date.
  BUILD_ALWAYS TRUE
  BUILD_BYPRODUCTS ${ROMWRIGHT_PROGRAM} ${ROMWRIGHT_PROGRAM}.debug)
