# A sanitizer build runs its tests in the environment that
# sanitizer/test_environment.cmake.in sets.
if(TAVIK_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
    OUTPUT_VARIABLE _asan OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
    OUTPUT_VARIABLE _ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(TAVIK_SANITIZER_PRELOAD "${_asan}:${_ubsan}")
  set(TAVIK_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/sanitizer/lsan.supp)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/sanitizer/test_environment.cmake.in
    ${CMAKE_BINARY_DIR}/sanitizer_test_environment.cmake @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
    ${CMAKE_BINARY_DIR}/sanitizer_test_environment.cmake)

  # Memory that our code loses while the interpreter calls it is reported,
  # and it is the only leak reported: what the interpreter keeps is left out.
  add_library(tavik_leak_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/testing/leak_probe.cpp)
  add_test(NAME tavik_sanitizer.leak_under_interpreter_reported
    COMMAND /usr/bin/python3 -c "import ctypes, sys; ctypes.CDLL(sys.argv[1]).TavikLeakProbe()"
            $<TARGET_FILE:tavik_leak_probe>)
  set_tests_properties(tavik_sanitizer.leak_under_interpreter_reported PROPERTIES
    PASS_REGULAR_EXPRESSION "SUMMARY: AddressSanitizer: 4321 byte\\(s\\) leaked in 1 allocation\\(s\\)")

  # A thread alive at the end that has used the thread storage of a loaded
  # library: the leak check scans the process without failing.
  add_library(tavik_thread_storage_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/testing/thread_storage_probe.cpp)
  add_test(NAME tavik_sanitizer.thread_storage_scanned
    COMMAND /usr/bin/python3 -c
            "import ctypes, sys; ctypes.CDLL(sys.argv[1]).TavikThreadStorageProbe()"
            $<TARGET_FILE:tavik_thread_storage_probe>)
endif()

# The main() of every test program: a failed suite set-up fails the program
# instead of showing its tests as skipped.
add_library(tavik_gtest_main STATIC ${CMAKE_CURRENT_LIST_DIR}/testing/gtest_main.cpp)
target_link_libraries(tavik_gtest_main PUBLIC GTest::gtest)
# Helpers every test program may include (tavik_testing/...).
target_include_directories(tavik_gtest_main PUBLIC ${CMAKE_CURRENT_LIST_DIR}/testing/include)

add_executable(tavik_failed_setup_probe ${CMAKE_CURRENT_LIST_DIR}/testing/failed_setup_probe.cpp)
target_link_libraries(tavik_failed_setup_probe PRIVATE tavik_gtest_main)
add_test(NAME tavik_gtest_main.failed_setup_fails COMMAND tavik_failed_setup_probe)
set_tests_properties(tavik_gtest_main.failed_setup_fails PROPERTIES
  PASS_REGULAR_EXPRESSION "Set-up of test suite Broken failed; NeverRuns does not run"
  FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]")

# Test sources compile in batches, several files to one translation unit:
# most of a test file's cost is what every file repeats (loading the
# precompiled header, instantiating and optimising the same GoogleTest and
# standard-library templates), and a batch pays it once. The files of one
# program therefore share a unit: names they keep to themselves (anonymous
# namespaces, statics) must differ between them, or the program is declared
# with SEPARATE_UNITS.
option(TAVIK_UNITY_TESTS "Compile the files of a test program in batches" ON)
set(TAVIK_UNITY_TEST_BATCH 16 CACHE STRING "Test files compiled as one unit")

# tavik_add_gtest(<target> SOURCES <files...> [LIBS <libs...>] [LOCK <name>]
#                 [SEPARATE_UNITS])
# A GoogleTest binary whose tests CTest discovers one by one. With LOCK its
# tests never run at the same time as each other (they share files). With
# SEPARATE_UNITS each of its files compiles on its own.
function(tavik_add_gtest target)
  cmake_parse_arguments(ARG "SEPARATE_UNITS" "LOCK" "SOURCES;LIBS" ${ARGN})
  set(lock "")
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  add_executable(${target} ${ARG_SOURCES})
  if(TAVIK_UNITY_TESTS AND NOT ARG_SEPARATE_UNITS)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${TAVIK_UNITY_TEST_BATCH})
  endif()
  target_link_libraries(${target} PRIVATE GTest::gtest tavik_gtest_main ${ARG_LIBS})
  target_compile_definitions(${target} PRIVATE
    TAVIK_STAGE_MEASDLL="${TAVIK_STAGE_MEASDLL}"
    TAVIK_TEST_LIB_DIR="${TAVIK_TEST_LIB_DIR}"
    TAVIK_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/testdata")
  tavik_pch_register_test(${target})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    # One value per property: PROPERTIES takes name-value pairs, so a list
    # value would swallow the lock that follows.
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "TAVIK_FFTW_WISDOM_DIR=set:${TAVIK_TEST_WISDOM_DIR}" ${lock})
endfunction()

# The shared test helpers' own tests.
tavik_add_gtest(tavik_testing_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/testing/shell_quoted_test.cpp)

# tavik_add_pytest(<name> [DIRECTORY <dir>] [ENV <var=value>...] [ARGS <arg>...])
# Runs pytest over a folder with the stage tree's measdll folder, the shared
# test helpers (testdata/python) and the test-library folder (the generated
# ctypes signature modules) on PYTHONPATH, with further
# environment settings and pytest arguments: one CTest entry per test_*.py
# file below the folder, named <name>/<file path without .py>, so that a
# folder of slow files spreads over the parallel jobs instead of forming the
# tail of the run. A folder without test files gets one entry for the whole
# folder. Always Debian's interpreter, never one found on PATH.
function(tavik_add_pytest name)
  cmake_parse_arguments(ARG "" "DIRECTORY" "ENV;ARGS" ${ARGN})
  if(NOT ARG_DIRECTORY)
    set(ARG_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT IS_DIRECTORY ${ARG_DIRECTORY})
    message(FATAL_ERROR "tavik_add_pytest(${name}): ${ARG_DIRECTORY} is not a folder")
  endif()
  file(GLOB_RECURSE test_files CONFIGURE_DEPENDS RELATIVE ${ARG_DIRECTORY}
    ${ARG_DIRECTORY}/test_*.py)
  list(SORT test_files)
  if(NOT test_files)
    set(test_files ".")
  endif()
  foreach(test_file IN LISTS test_files)
    if(test_file STREQUAL ".")
      set(test_name ${name})
    else()
      string(REGEX REPLACE "\\.py$" "" stem ${test_file})
      set(test_name ${name}/${stem})
    endif()
    add_test(NAME ${test_name}
      COMMAND /usr/bin/python3 -m pytest -q -p no:cacheprovider
        --rootdir=${ARG_DIRECTORY} ${ARG_DIRECTORY}/${test_file} ${ARG_ARGS})
    set_tests_properties(${test_name} PROPERTIES
      # pytest exits with 5 when -k leaves nothing of a file to run.
      SKIP_RETURN_CODE 5
      ENVIRONMENT
      "PYTHONPATH=${TAVIK_STAGE_MEASDLL}:${CMAKE_SOURCE_DIR}/testdata/python:${TAVIK_TEST_LIB_DIR};TAVIK_STAGE_DIR=${TAVIK_STAGE_DIR};TAVIK_TEST_LIB_DIR=${TAVIK_TEST_LIB_DIR};TAVIK_TESTDATA_DIR=${CMAKE_SOURCE_DIR}/testdata;TAVIK_SOURCE_DIR=${CMAKE_SOURCE_DIR};QT_QPA_PLATFORM=offscreen;PYTHONDONTWRITEBYTECODE=1;TAVIK_FFTW_WISDOM_DIR=${TAVIK_TEST_WISDOM_DIR};${ARG_ENV}")
  endforeach()
endfunction()

# tavik_check_exports(<target> <list-file>)
# A test that the library exports exactly the names in <list-file> (one per
# line, '#' starts a comment): nothing missing, nothing extra.
function(tavik_check_exports target list_file)
  add_test(NAME ${target}.exports
    COMMAND ${CMAKE_COMMAND}
      -DLIBRARY=$<TARGET_FILE:${target}>
      -DEXPECTED=${list_file}
      -P ${CMAKE_SOURCE_DIR}/cmake/CheckExports.cmake)
endfunction()

# tavik_check_marked_exports(<target> [OMIT <object library>])
# A test that a library of tavik_export_marked() exports exactly the names
# its marks give, derived again from its objects: nothing missing, nothing
# extra. With OMIT, a second test (<target>.exports_seen) runs the check with
# that object library's objects left out and expects the names they mark
# reported as extra: the check sees a difference.
function(tavik_check_marked_exports target)
  cmake_parse_arguments(ARG "" "OMIT" "" ${ARGN})
  get_target_property(args ${target} TAVIK_MARKED_EXPORTS_ARGS)
  set(tool ${CMAKE_SOURCE_DIR}/cmake/marked_exports.py)
  add_test(NAME ${target}.exports
    COMMAND /usr/bin/python3 ${tool} check --library $<TARGET_FILE:${target}> ${args})
  if(ARG_OMIT)
    list(FIND args ${CMAKE_CURRENT_BINARY_DIR}/${target}.marks/${ARG_OMIT}.objects at)
    if(at LESS 1)
      message(FATAL_ERROR "tavik_check_marked_exports(${target}): ${ARG_OMIT} is not one of its objects")
    endif()
    math(EXPR flag "${at} - 1")
    list(REMOVE_AT args ${at} ${flag})
    add_test(NAME ${target}.exports_seen
      COMMAND /usr/bin/python3 ${tool} check --library $<TARGET_FILE:${target}> ${args})
    set_tests_properties(${target}.exports_seen PROPERTIES
      PASS_REGULAR_EXPRESSION "differ from its marks.*\n  extra: _Z")
  endif()
endfunction()

# The tests of tavik_export_marked() and its check on a small marked library.
add_library(tavik_marked_fixture_objects OBJECT ${CMAKE_CURRENT_LIST_DIR}/testing/marked_exports/marked_fixture.cpp)
set_target_properties(tavik_marked_fixture_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_library(tavik_marked_fixture SHARED)
target_link_libraries(tavik_marked_fixture PRIVATE tavik_marked_fixture_objects)
tavik_export_marked(tavik_marked_fixture NAMESPACE fixture OBJECTS tavik_marked_fixture_objects)
tavik_check_marked_exports(tavik_marked_fixture)
tavik_add_pytest(tavik_marked_exports.pytest DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/testing/marked_exports
  ENV MARKED_FIXTURE_OBJECTS=${CMAKE_BINARY_DIR}/tavik_marked_fixture.marks/tavik_marked_fixture_objects.objects
      MARKED_FIXTURE_LIBRARY=$<TARGET_FILE:tavik_marked_fixture>)

if(TAVIK_SANITIZE)
  # The report of a memory error that ends a pytest test's process is in the
  # test's output, pytest's capture notwithstanding.
  add_library(tavik_overflow_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/testing/overflow_probe.cpp)
  tavik_add_pytest(tavik_sanitizer.report_under_pytest_shown
    DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/testing/sanitizer_report
    ENV TAVIK_OVERFLOW_PROBE=$<TARGET_FILE:tavik_overflow_probe>)
  set_tests_properties(tavik_sanitizer.report_under_pytest_shown/test_report_shown PROPERTIES
    PASS_REGULAR_EXPRESSION "ERROR: AddressSanitizer: heap-buffer-overflow.*TavikOverflowProbe")
endif()
