# gmsk_add_library(<name> CONTINUOUS <ON|OFF>)
# One of the two GSM GMSK analysis libraries, both built from the sources of
# fsp/qvfspGsmGmsk with the build chosen at compile time: each with its own
# copy of the family-A framework on the 4096-point grid (16 phases for
# bursts, 32 for continuous segments; a short record fails) and its own
# single-size transform of up to 4096 points.
function(gmsk_add_library name)
  cmake_parse_arguments(ARG "" "CONTINUOUS" "" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/fsp/qvfspGsmGmsk)
  if(ARG_CONTINUOUS)
    set(list QVFSPGSMGMSK_CONT_INTERFACE)
    set(continuous 1)
    set(phases 32)
    set(setup FLAT_CORRECTION)
    set(analysis ${dir}/src/gmsk_continuous.cpp)
  else()
    set(list QVFSPGSMGMSK_BURST_INTERFACE)
    set(continuous 0)
    set(phases 16)
    set(setup LARGEST_GRID)
    set(analysis ${dir}/src/gmsk_burst.cpp)
  endif()
  tavik_add_c_library(${name}
    SOURCES
      ${analysis}
      ${dir}/src/gmsk_constellation.cpp
      ${dir}/src/gmsk_demod.cpp
      ${dir}/src/gmsk_state.cpp
      ${dir}/src/exports.cpp
    INTERFACE ${dir}/include/qvfspGsmGmsk/gmsk_interface.h
    LISTS ${list}
    INTERFACE_INCLUDES ${CMAKE_SOURCE_DIR}/conditioning/family_a/include
    LINK fsp_iq_routines fsp_gsm_training
    FRAMEWORK family_a MAX_PHASES ${phases} SHORT_RECORD_FAILS ALWAYS GRID_LARGEST 4096 DEFAULT_SETUP ${setup}
    SIZED_FFTS SLOT_FFT_LARGEST 8192 RADIX2_CAPACITY 4096)
  target_compile_definitions(${name}_objects PRIVATE FSP_GMSK_CONTINUOUS=${continuous})
endfunction()
