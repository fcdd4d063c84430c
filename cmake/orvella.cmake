# Helpers shared by every module's CMakeLists.txt.

# Adds every sub-folder of the current folder that has a CMakeLists.txt, in name order.
function(orvella_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# The compile options of a test program's own sources. They need neither full debug information nor
# the optimiser: the large functions the test macros make cost most of a build's compile time at -O2
# (half of it is saved at -O1, and line tables are enough). The code under test keeps the
# configuration's flags; the test's own option comes after them on the command line, so it wins. A
# Debug tree's tests stay at -O0 even when the tree raises the level for the code under test (the
# sanitizer tree).
function(orvella_test_compile_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>
    $<IF:$<OR:$<CONFIG:Debug>,$<CXX_COMPILER_ID:Clang>>,-O0,-Og>)
  if(ORVELLA_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()

# A developer's tree compiles each test source alone and without the shared header, so that a source
# that leaves out an include it needs still fails to build there.
option(ORVELLA_TEST_PCH "Compile the test programs against one precompiled header" ${CMAKE_UNITY_BUILD})

# orvella_add_test(NAME <exe> LABEL <module> SOURCES ... [LIBS ...] [SHARDS <n>] [TIMEOUT <s>])
# One GoogleTest executable per module, labelled by module, registered as one CTest test: a process per
# case cost more than the cases themselves (start-up, and LeakSanitizer at each exit in the sanitizer
# build). A long program runs as SHARDS tests `<exe>/<i>` that split its cases (GoogleTest sharding), so
# CTest still runs it in parallel. One case alone: `bin/<exe> --gtest_filter=Suite.Case`. Tests find the
# shared test data and the outside tools through environment variables set here.
function(orvella_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT;SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  orvella_test_compile_options(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  # The test framework, the standard headers and the platform layer's umbrella were a third of a test
  # batch's compile time; with ORVELLA_TEST_PCH they are compiled once per tree, by a program of the same
  # flags, and every test program reuses that header.
  if(ORVELLA_TEST_PCH)
    if(NOT TARGET test_precompiled)
      add_executable(test_precompiled EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/support/precompiled_main.cpp)
      orvella_test_compile_options(test_precompiled)
      target_link_libraries(test_precompiled PRIVATE GTest::gtest GTest::gmock Threads::Threads)
      target_precompile_headers(test_precompiled PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/tests/support/precompiled.h>)
    endif()
    target_precompile_headers(${T_NAME} REUSE_FROM test_precompiled)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 1500)
  endif()
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  # Tests find the source tree, the shared conformance data and the built modules through the
  # environment; a small object, compiled once for every program, sets defaults for this tree.
  if(NOT TARGET test_environment)
    add_library(test_environment OBJECT ${PROJECT_SOURCE_DIR}/tests/support/test_environment.cpp)
    target_compile_definitions(test_environment PRIVATE
      "ORVELLA_DEFAULT_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\""
      "ORVELLA_DEFAULT_TESTDATA=\"${PROJECT_SOURCE_DIR}/../shared/testdata\""
      "ORVELLA_DEFAULT_BIN_DIR=\"${PROJECT_BINARY_DIR}/bin\"")
    if(ORVELLA_FUZZ)
      target_compile_options(test_environment PRIVATE -fno-sanitize=fuzzer-no-link)
    endif()
  endif()
  target_link_libraries(${T_NAME} PRIVATE test_environment)
  # The program's window tests hold every dialog they open to the screen and on top of the window it
  # disables.
  if(T_LABEL STREQUAL "app")
    if(NOT TARGET window_placement_check)
      add_library(window_placement_check OBJECT ${PROJECT_SOURCE_DIR}/tests/support/window_placement_check.cpp)
      orvella_test_compile_options(window_placement_check)
      target_link_libraries(window_placement_check PRIVATE platform GTest::gtest)
    endif()
    target_link_libraries(${T_NAME} PRIVATE window_placement_check)
  endif()
  # --gtest_brief keeps a failure's log to the failing cases. The shards of a long program get a higher
  # cost, so that they start first when CTest has no timings of its own yet (a cold CI run).
  if(T_SHARDS EQUAL 1)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
    set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} COST 1)
  else()
    math(EXPR last "${T_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${T_NAME}/${i} COMMAND ${T_NAME} --gtest_brief=1)
      set_tests_properties(${T_NAME}/${i} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} COST ${T_SHARDS}0
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
  endif()
endfunction()

# orvella_add_fuzzer(NAME <name> SOURCES ... [LIBS ...])
# With ORVELLA_FUZZ a libFuzzer program; otherwise a replay program. Either way a regression test runs
# the target over its corpus under tests/data/fuzz/<name>/ (libFuzzer with -runs=0 only reads it).
function(orvella_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  set(corpus ${PROJECT_SOURCE_DIR}/tests/data/fuzz/${F_NAME})
  if(ORVELLA_FUZZ)
    add_executable(fuzz-${F_NAME} ${F_SOURCES})
    target_compile_options(fuzz-${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz-${F_NAME} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers fuzz-${F_NAME})
    add_test(NAME fuzz-replay-${F_NAME} COMMAND fuzz-${F_NAME} -runs=0 ${corpus})
  else()
    # The replay's main is compiled once for all the targets.
    if(NOT TARGET fuzz_replay_main)
      add_library(fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
    endif()
    add_executable(fuzz-${F_NAME} ${F_SOURCES})
    target_link_libraries(fuzz-${F_NAME} PRIVATE fuzz_replay_main)
    add_test(NAME fuzz-replay-${F_NAME} COMMAND fuzz-${F_NAME} ${corpus})
  endif()
  target_link_libraries(fuzz-${F_NAME} PRIVATE ${F_LIBS})
  if(NOT F_LABEL)
    set(F_LABEL fuzz)
  endif()
  set_tests_properties(fuzz-replay-${F_NAME} PROPERTIES LABELS "${F_LABEL};fuzz")
endfunction()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
if(ORVELLA_FUZZ AND NOT TARGET fuzzers)
  add_custom_target(fuzzers)
endif()

# The run-time name (SONAME) of a shared library file, for code that loads the library only when it is
# first needed instead of linking it.
function(orvella_soname out library)
  get_filename_component(real "${library}" REALPATH)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${real}" OUTPUT_VARIABLE dump ERROR_QUIET)
  string(REGEX MATCH "SONAME +([^ \n]+)" found "${dump}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "the run-time name of ${library} cannot be read")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The run-time name of libpng, which the platform layer loads on first use.
function(orvella_png_soname out)
  find_package(PNG REQUIRED)
  if(PNG_LIBRARY_RELEASE)
    orvella_soname(name "${PNG_LIBRARY_RELEASE}")
  else()
    orvella_soname(name "${PNG_LIBRARY}")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
  set(PNG_INCLUDE_DIRS "${PNG_INCLUDE_DIRS}" PARENT_SCOPE)
endfunction()

# $<LINK_LIBRARY:ORVELLA_KEEP,lib>: names a shared library in the linked file even though the file calls
# nothing in it (the toolchain links --as-needed), for a library that must be loaded ahead of another.
set(CMAKE_LINK_LIBRARY_USING_ORVELLA_KEEP "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_ORVELLA_KEEP_SUPPORTED TRUE)
