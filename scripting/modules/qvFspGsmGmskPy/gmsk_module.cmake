# gmsk_add_module(<name> CONTINUOUS <ON|OFF>)
# One of the two GMSK analysis modules, both built from the source of
# scripting/modules/qvFspGsmGmskPy with the module chosen at compile time:
# qvFspGsmGmskContPy over qvfspGsmGmskCont, qvFspGsmGmskPy over qvfspGsmGmsk.
function(gmsk_add_module name)
  cmake_parse_arguments(ARG "" "CONTINUOUS" "" ${ARGN})
  if(ARG_CONTINUOUS)
    set(library qvfspGsmGmskCont)
    set(continuous 1)
  else()
    set(library qvfspGsmGmsk)
    set(continuous 0)
  endif()
  # The module builds against the libraries' interface list; it is ordered
  # after the library itself where this tree builds one.
  set(fronts)
  if(TARGET ${library})
    set(fronts FRONTS ${library})
  endif()
  tavik_add_module(${name} SOURCES ${CMAKE_SOURCE_DIR}/scripting/modules/qvFspGsmGmskPy/src/qvFspGsmGmskPy.cpp
    ${fronts})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fsp/qvfspGsmGmsk/include
    ${CMAKE_SOURCE_DIR}/conditioning/family_a/include)
  target_compile_definitions(${name} PRIVATE QVFSPGSMGMSK_CONTINUOUS=${continuous})
endfunction()
