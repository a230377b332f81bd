# Precompiled headers shared across targets.
#
# Most of a test file's compile time is spent parsing GoogleTest, the standard
# library and Qt. Three small anchor targets each own one precompiled header;
# every test (through tavik_add_gtest) and every Qt widget library reuses the
# anchor that fits it (REUSE_FROM), so each header set is parsed once per build.
#
# A reused header is only valid for a target compiled with the same flags and
# macros: executables (-fPIE) and libraries (-fPIC) need anchors of their own,
# and the Qt anchor fits only targets that reach Qt6::Widgets (Qt adds -fPIC
# and a QT_<module>_LIB macro per module). Targets reaching other Qt modules
# only are few and compile without one.
# GCC refuses an unusable header with a -Winvalid-pch warning, which CMake
# turns on, so a mismatch shows in the build log instead of costing time silently.
#
# Which anchor a target takes depends on what it links, and folders declare
# their libraries in any order; the choice is made once the whole tree has
# been read (tavik_pch_assign, deferred to the end of the top folder).

option(TAVIK_PCH "Precompile the GoogleTest, standard-library and Qt headers" ON)

set(TAVIK_PCH_STD_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <complex> <cstddef> <cstdint>
  <cstdio> <cstdlib> <cstring> <filesystem> <fstream> <functional> <limits>
  <map> <memory> <mutex> <optional> <span> <sstream> <string> <string_view>
  <thread> <type_traits> <utility> <vector>)
set(TAVIK_PCH_QT_HEADERS
  <QApplication> <QColor> <QFont> <QFontMetrics> <QImage> <QKeyEvent>
  <QMouseEvent> <QPainter> <QPen> <QPoint> <QRect> <QString> <QWidget>)
set(TAVIK_PCH_TEST_HEADERS <gtest/gtest.h>)

set(_tavik_pch_anchor_source ${CMAKE_CURRENT_LIST_DIR}/pch/anchor.cpp)

function(_tavik_pch_anchor name kind)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  if(kind STREQUAL "EXECUTABLE")
    add_executable(${name} EXCLUDE_FROM_ALL ${_tavik_pch_anchor_source})
  else()
    add_library(${name} STATIC EXCLUDE_FROM_ALL ${_tavik_pch_anchor_source})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

if(TAVIK_PCH)
  _tavik_pch_anchor(tavik_pch_test EXECUTABLE
    HEADERS ${TAVIK_PCH_STD_HEADERS} ${TAVIK_PCH_TEST_HEADERS}
    LIBS GTest::gtest GTest::gtest_main)
  _tavik_pch_anchor(tavik_pch_qt_test EXECUTABLE
    HEADERS ${TAVIK_PCH_STD_HEADERS} ${TAVIK_PCH_TEST_HEADERS} ${TAVIK_PCH_QT_HEADERS}
    LIBS GTest::gtest GTest::gtest_main Qt6::Widgets)
  _tavik_pch_anchor(tavik_pch_qt_lib LIBRARY
    HEADERS ${TAVIK_PCH_STD_HEADERS} ${TAVIK_PCH_QT_HEADERS}
    LIBS Qt6::Widgets)
endif()

# Tests register themselves here; libraries are found by walking the tree.
function(tavik_pch_register_test target)
  set_property(GLOBAL APPEND PROPERTY TAVIK_PCH_TESTS ${target})
endfunction()

# What Qt <target> reaches through what it links, in <out>: WIDGETS, OTHER_QT
# (Qt modules but not Widgets) or NONE.
function(_tavik_pch_qt_use target out)
  set(use NONE)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current STREQUAL "Qt6::Widgets")
      set(${out} WIDGETS PARENT_SCOPE)
      return()
    elseif(current MATCHES "^Qt6::")
      set(use OTHER_QT)
    endif()
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # Strip $<LINK_ONLY:...> and similar wrappers down to the target name.
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" link "${link}")
      if(link AND NOT link MATCHES "^\\$<|^-")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${use} PARENT_SCOPE)
endfunction()

function(_tavik_pch_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _tavik_pch_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# GCC 12 loses the system-header mark of code inlined from a precompiled
# header, so its known false reports on std::string and std::variant internals
# (array-bounds, stringop-overflow, stringop-overread, maybe-uninitialized)
# surface in every target that uses one. They are silenced there; builds with
# TAVIK_PCH=OFF still see them. Targets given a header compile only C++.
function(_tavik_pch_quiet_library_warnings target)
  target_compile_options(${target} PRIVATE
    -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-maybe-uninitialized)
endfunction()

function(tavik_pch_assign)
  if(NOT TAVIK_PCH)
    return()
  endif()
  get_property(tests GLOBAL PROPERTY TAVIK_PCH_TESTS)
  foreach(test IN LISTS tests)
    _tavik_pch_qt_use(${test} qt)
    if(qt STREQUAL "WIDGETS")
      target_precompile_headers(${test} REUSE_FROM tavik_pch_qt_test)
    elseif(qt STREQUAL "NONE")
      target_precompile_headers(${test} REUSE_FROM tavik_pch_test)
    else()
      continue()
    endif()
    _tavik_pch_quiet_library_warnings(${test})
  endforeach()

  # Libraries that build widgets: pure C++ sources only, since the anchor carries
  # no C header.
  _tavik_pch_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$" OR target MATCHES "^tavik_pch_")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.c$")
    if(sources)
      continue()
    endif()
    _tavik_pch_qt_use(${target} qt)
    if(qt STREQUAL "WIDGETS")
      target_precompile_headers(${target} REUSE_FROM tavik_pch_qt_lib)
      _tavik_pch_quiet_library_warnings(${target})
    endif()
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tavik_pch_assign)
