# tavik_add_gtest(<target> SOURCES <files...> [LIBS <libs...>])
# A GoogleTest binary whose tests CTest discovers one by one.
function(tavik_add_gtest target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main ${ARG_LIBS})
  target_compile_definitions(${target} PRIVATE
    TAVIK_STAGE_MEASDLL="${TAVIK_STAGE_MEASDLL}"
    TAVIK_TEST_LIB_DIR="${TAVIK_TEST_LIB_DIR}"
    TAVIK_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/testdata")
  tavik_pch_register_test(${target})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# tavik_add_pytest(<name> [DIRECTORY <dir>])
# One CTest entry that runs pytest over a folder with the stage tree's measdll
# folder and the shared test helpers (testdata/python) on PYTHONPATH.
# Always Debian's interpreter, never one found on PATH.
function(tavik_add_pytest name)
  cmake_parse_arguments(ARG "" "DIRECTORY" "" ${ARGN})
  if(NOT ARG_DIRECTORY)
    set(ARG_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  add_test(NAME ${name}
    COMMAND /usr/bin/python3 -m pytest -q -p no:cacheprovider ${ARG_DIRECTORY})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "PYTHONPATH=${TAVIK_STAGE_MEASDLL}:${CMAKE_SOURCE_DIR}/testdata/python;TAVIK_STAGE_DIR=${TAVIK_STAGE_DIR};TAVIK_TEST_LIB_DIR=${TAVIK_TEST_LIB_DIR};TAVIK_TESTDATA_DIR=${CMAKE_SOURCE_DIR}/testdata;TAVIK_SOURCE_DIR=${CMAKE_SOURCE_DIR};QT_QPA_PLATFORM=offscreen;PYTHONDONTWRITEBYTECODE=1")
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
