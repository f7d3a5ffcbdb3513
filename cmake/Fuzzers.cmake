# libFuzzer targets, built with Debian's clang (the host build itself uses
# g++), each run briefly as two tests, over its seeds (NAME) and from a fresh
# empty folder with a fixed seed (NAME_from_nothing, as anyone starts a
# libFuzzer target), and for longer by scripts/fuzz.
#
# romwright_fuzzer(NAME SOURCES src... [HEADERS dir...] [DEFINES def...]
#                  [SEEDS name] COVERS src...)
#   SOURCES  the fuzzer and the code it calls, all instrumented
#   HEADERS  the folders whose headers they include (a change rebuilds)
#   DEFINES  preprocessor definitions for all of them
#   COVERS   the code it targets, whose coverage scripts/fuzz --coverage gives
#   SEEDS    take the build's seeds from corpus/name instead of corpus/NAME
# Seeds live in corpus/NAME beside the caller's CMakeLists.txt, where anyone
# running the fuzzer by hand looks for them: a fuzzer that shares another's
# seeds has corpus/NAME as a link to that folder (SEEDS alone leaves a run by
# hand without them). What the build leaves in build/<preset>/fuzz/NAME/: the
# fuzzer, a build of it for coverage (NAME-coverage), seeds (a link to the
# corpus) and covers (the COVERS list).
find_program(ROMWRIGHT_CLANGXX NAMES clang++ clang++-14)
if(NOT ROMWRIGHT_CLANGXX)
  message(WARNING "clang++ not found: the fuzzers are not built (scripts/setup installs it)")
endif()

set(ROMWRIGHT_FUZZ_SECONDS 3 CACHE STRING "How long each fuzzer runs in the tests")
set(ROMWRIGHT_FUZZ_SEED 1 CACHE STRING "libFuzzer's -seed for the tests' runs from nothing")

function(romwright_fuzzer name)
  if(NOT ROMWRIGHT_CLANGXX)
    return()
  endif()
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;HEADERS;DEFINES;COVERS" ${ARGN})
  if(NOT F_SEEDS)
    set(F_SEEDS ${name})
  endif()
  set(folder ${PROJECT_BINARY_DIR}/fuzz/${name})
  set(binary ${folder}/${name})
  set(coverage_binary ${folder}/${name}-coverage)
  # Includes name their file from the source root, as in the build's own targets.
  set(include_flags -I${PROJECT_SOURCE_DIR} -I${ROMWRIGHT_FACTS_INCLUDE_DIR})
  set(headers)
  foreach(dir ${F_HEADERS})
    file(GLOB dir_headers ${dir}/*.h)
    list(APPEND headers ${dir_headers})
  endforeach()
  file(GLOB facts_headers ${ROMWRIGHT_FACTS_INCLUDE_DIR}/cmake/*.h)
  foreach(definition ${F_DEFINES})
    list(APPEND include_flags -D${definition})
  endforeach()
  # The same warnings and definitions as the targets the build makes itself.
  set(common_flags -std=c++17 -g -O2 -fno-omit-frame-pointer -D_FILE_OFFSET_BITS=64 -Wall -Wextra)
  if(ROMWRIGHT_WERROR)
    list(APPEND common_flags -Werror)
  endif()
  # Without UBSan's check for an address that wraps round, which no pointer
  # into these buffers can and which halves the speed of a 16 MiB checksum;
  # AddressSanitizer still sees every access past a buffer.
  add_custom_command(OUTPUT ${binary}
    COMMAND ${ROMWRIGHT_CLANGXX} ${common_flags}
            -fsanitize=fuzzer,address,undefined -fno-sanitize=pointer-overflow -fno-sanitize-recover=undefined
            ${include_flags} ${F_SOURCES} -o ${binary}
    DEPENDS ${F_SOURCES} ${headers} ${facts_headers}
    COMMENT "Building fuzzer ${name} with clang"
    VERBATIM)
  add_custom_command(OUTPUT ${coverage_binary}
    COMMAND ${ROMWRIGHT_CLANGXX} ${common_flags}
            -fsanitize=fuzzer -fprofile-instr-generate -fcoverage-mapping
            ${include_flags} ${F_SOURCES} -o ${coverage_binary}
    DEPENDS ${F_SOURCES} ${headers} ${facts_headers}
    COMMENT "Building fuzzer ${name} for coverage"
    VERBATIM)
  add_custom_target(${name}_build ALL DEPENDS ${binary} ${coverage_binary})
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    message(WARNING "fuzzer ${name} has no corpus/${name}: run by hand, it starts without seeds")
  endif()
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${F_SEEDS} ${folder}/seeds SYMBOLIC)
  string(JOIN "\n" covered ${F_COVERS})
  file(WRITE ${folder}/covers "${covered}\n")
  if(BUILD_TESTING)
    add_test(NAME ${name}
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz --build ${PROJECT_BINARY_DIR} ${ROMWRIGHT_FUZZ_SECONDS} ${name})
    add_test(NAME ${name}_from_nothing
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz --build ${PROJECT_BINARY_DIR} --from-nothing
              --seed ${ROMWRIGHT_FUZZ_SEED} ${ROMWRIGHT_FUZZ_SECONDS} ${name})
    set_tests_properties(${name} ${name}_from_nothing PROPERTIES TIMEOUT 120)
  endif()
endfunction()
