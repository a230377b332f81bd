# edge_add_module(<name> CONTINUOUS <ON|OFF>)
# One of the two EDGE analysis modules, both built from the sources of
# scripting/modules/qvFspGsmEdgePy with the module chosen at compile time:
# qvFspGsmEdgeContPy over qvfspEDGE_Cont, qvFspGsmEdgePy over qvfspEDGE.
function(edge_add_module name)
  cmake_parse_arguments(ARG "" "CONTINUOUS" "" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/scripting/modules/qvFspGsmEdgePy)
  if(ARG_CONTINUOUS)
    set(library qvfspEDGE_Cont)
    set(continuous 1)
  else()
    set(library qvfspEDGE)
    set(continuous 0)
  endif()
  tavik_add_module(${name}
    SOURCES ${dir}/src/qvFspGsmEdgePy.cpp ${dir}/src/measure_methods.cpp ${dir}/src/edge_measures.cpp
    FRONTS ${library})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fsp/qvfspEDGE/include
    ${CMAKE_SOURCE_DIR}/conditioning/family_a/include)
  target_compile_definitions(${name} PRIVATE QVFSPGSMEDGE_CONTINUOUS=${continuous})
endfunction()
