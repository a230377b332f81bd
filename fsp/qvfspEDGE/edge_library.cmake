# edge_add_library(<name> CONTINUOUS <ON|OFF>)
# One of the two EDGE analysis libraries, both built from the sources of
# fsp/qvfspEDGE with the build chosen at compile time: each with its own copy
# of the family-A framework (16 phases, a short record passes) and its own
# single-size transform of 1024 points, under which fspFFT builds larger
# sizes from blocks.
function(edge_add_library name)
  cmake_parse_arguments(ARG "" "CONTINUOUS" "" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/fsp/qvfspEDGE)
  if(ARG_CONTINUOUS)
    set(list QVFSPEDGE_CONT_INTERFACE)
    set(continuous 1)
  else()
    set(list QVFSPEDGE_BURST_INTERFACE)
    set(continuous 0)
  endif()
  tavik_add_c_library(${name}
    SOURCES
      ${dir}/src/edge_analysis.cpp
      ${dir}/src/edge_demod.cpp
      ${dir}/src/edge_interpolator.cpp
      ${dir}/src/edge_state.cpp
      ${dir}/src/edge_symbols.cpp
      ${dir}/src/edge_sync.cpp
      ${dir}/src/exports.cpp
    INTERFACE ${dir}/include/qvfspEDGE/edge_interface.h
    LISTS ${list}
    INTERFACE_INCLUDES ${CMAKE_SOURCE_DIR}/conditioning/family_a/include
    LINK fsp_iq_routines fsp_spline fsp_gsm_training
    FRAMEWORK family_a MAX_PHASES 16 SHORT_RECORD_FAILS OFF
    SIZED_FFTS SLOT_FFT_LARGEST 8192 RADIX2_CAPACITY 1024)
  target_compile_definitions(${name}_objects PRIVATE FSP_EDGE_CONTINUOUS=${continuous})
endfunction()
