# The same bytes from any folder, at any time: what a build makes must not
# carry the folders it was built in or the moment it was built.
#
# ROMWRIGHT_SOURCE_DATE_EPOCH is the one time every build stamps into what it
# makes (the PE header, the package's files); scripts/release sets it to the
# commit's time. Unset, it comes from SOURCE_DATE_EPOCH, else from the commit
# checked out when the build was configured.
if(NOT DEFINED ROMWRIGHT_SOURCE_DATE_EPOCH)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
  else()
    execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_status)
    if(NOT git_status EQUAL 0 OR epoch STREQUAL "")
      set(epoch 0)
    endif()
  endif()
  set(ROMWRIGHT_SOURCE_DATE_EPOCH ${epoch} CACHE STRING "Seconds since 1970 stamped into what the build makes")
endif()
if(NOT ROMWRIGHT_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "ROMWRIGHT_SOURCE_DATE_EPOCH must be a whole number of seconds, not '${ROMWRIGHT_SOURCE_DATE_EPOCH}'")
endif()

# Folders out of debug information, __FILE__ and so the GNU build ID. The last
# map that matches wins: the build folder and the sysroot may lie inside the
# source folder.
add_compile_options(
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${CMAKE_BINARY_DIR}=build
)
if(CMAKE_SYSROOT)
  # Headers then read as the handheld's own /usr/include/..., also where the
  # sysroot is a link to another folder.
  file(REAL_PATH ${CMAKE_SYSROOT} real_sysroot)
  add_compile_options(-ffile-prefix-map=${real_sysroot}= -ffile-prefix-map=${CMAKE_SYSROOT}=)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ writes a system header's resolved path where that one is shorter:
  # which one depends on the folders' names, and the resolved one escapes
  # the maps above.
  add_compile_options(-fno-canonical-system-headers)
endif()

# mingw-w64's ld and strip write SOURCE_DATE_EPOCH as the PE time stamp, and
# the time of the run without it. Passed on the link's own command line, a
# changed time relinks.
if(WIN32)
  set(ROMWRIGHT_WITH_SOURCE_DATE ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${ROMWRIGHT_SOURCE_DATE_EPOCH})
  set(CMAKE_C_LINKER_LAUNCHER ${ROMWRIGHT_WITH_SOURCE_DATE})
  set(CMAKE_CXX_LINKER_LAUNCHER ${ROMWRIGHT_WITH_SOURCE_DATE})
endif()
