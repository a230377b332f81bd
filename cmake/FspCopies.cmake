# The per-carrier copies of the signal-conditioning framework: every library
# or module that carries it builds its own (object libraries, hidden symbols),
# with its own build constants. Defined before any folder is added, so every
# folder can call them whatever the configure order.

# fsp_add_sized_ffts(<name> SLOT_FFT_LARGEST <N0> RADIX2_CAPACITY <n> [SLOT_COUNT <c>])
# An object library <name> with the multi-size transform (c sizes from N0
# down, halving; 8 by default: N0 down to N0/128) and the single-size
# transform (sizes up to n), with these build constants of the library or
# module that links it.
function(fsp_add_sized_ffts name)
  cmake_parse_arguments(ARG "" "SLOT_FFT_LARGEST;RADIX2_CAPACITY;SLOT_COUNT" "" ${ARGN})
  if(NOT ARG_SLOT_COUNT)
    set(ARG_SLOT_COUNT 8)
  endif()
  if(NOT ARG_SLOT_FFT_LARGEST OR NOT ARG_RADIX2_CAPACITY)
    message(FATAL_ERROR "fsp_add_sized_ffts(${name}): SLOT_FFT_LARGEST and RADIX2_CAPACITY are needed")
  endif()
  add_library(${name} OBJECT
    ${CMAKE_SOURCE_DIR}/conditioning/family_b/src/fft_slots.cpp
    ${CMAKE_SOURCE_DIR}/conditioning/family_b/src/fft_radix2.cpp)
  target_compile_definitions(${name} PRIVATE
    FSP_SLOT_FFT_LARGEST=${ARG_SLOT_FFT_LARGEST}
    FSP_SLOT_FFT_COUNT=${ARG_SLOT_COUNT}
    FSP_RADIX2_CAPACITY=${ARG_RADIX2_CAPACITY})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/conditioning/family_b/include)
  target_link_libraries(${name} PUBLIC fsp_radix2)
endfunction()

# fsp_add_family_a(<name> MAX_PHASES <P> SHORT_RECORD_FAILS <ON|OFF|ALWAYS>
#                  [GRID_LARGEST <1024|4096>] [DEFAULT_SETUP <FLAT_CORRECTION|LARGEST_GRID>])
# An object library <name> with one copy of the family-A framework (state,
# correction and filter tables, block filter, blocked FFT) built with these
# options of the library or module that links it; see conditioning/family_a.h.
# GRID_LARGEST (1024 when absent) sizes the tables and work area and is the
# grid of a filter built first; DEFAULT_SETUP (FLAT_CORRECTION when absent)
# is what a block filtering with no grid sets up. The carrier also
# links its sized transforms (fsp_add_sized_ffts), whose fspFftRadix2 the
# block filter runs on. <name>_testing holds the copy's readers of
# conditioning/testing.h, for tests to link beside the copy; a deliverable never does.
function(fsp_add_family_a name)
  cmake_parse_arguments(ARG "" "MAX_PHASES;SHORT_RECORD_FAILS;GRID_LARGEST;DEFAULT_SETUP" "" ${ARGN})
  if(NOT ARG_MAX_PHASES OR NOT DEFINED ARG_SHORT_RECORD_FAILS)
    message(FATAL_ERROR "fsp_add_family_a(${name}): MAX_PHASES and SHORT_RECORD_FAILS are needed")
  endif()
  if(NOT ARG_GRID_LARGEST)
    set(ARG_GRID_LARGEST 1024)
  endif()
  if(NOT ARG_GRID_LARGEST MATCHES "^(1024|4096)$")
    message(FATAL_ERROR "fsp_add_family_a(${name}): GRID_LARGEST is 1024 or 4096")
  endif()
  if(NOT ARG_DEFAULT_SETUP OR ARG_DEFAULT_SETUP STREQUAL "FLAT_CORRECTION")
    set(default_largest_grid 0)
  elseif(ARG_DEFAULT_SETUP STREQUAL "LARGEST_GRID")
    set(default_largest_grid 1)
  else()
    message(FATAL_ERROR "fsp_add_family_a(${name}): DEFAULT_SETUP is FLAT_CORRECTION or LARGEST_GRID")
  endif()
  if(ARG_SHORT_RECORD_FAILS STREQUAL "ALWAYS")
    set(short_record_fails 2)
  elseif(ARG_SHORT_RECORD_FAILS)
    set(short_record_fails 1)
  else()
    set(short_record_fails 0)
  endif()
  add_library(${name} OBJECT
    ${CMAKE_SOURCE_DIR}/conditioning/family_a/src/family_a_state.cpp
    ${CMAKE_SOURCE_DIR}/conditioning/family_a/src/filter_blocks.cpp
    ${CMAKE_SOURCE_DIR}/conditioning/family_a/src/fft_blocked.cpp
    ${CMAKE_SOURCE_DIR}/conditioning/family_a/src/shapes_a.cpp)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/conditioning/family_a/include)
  target_compile_definitions(${name} PRIVATE
    FSP_A_MAX_PHASES=${ARG_MAX_PHASES}
    FSP_A_SHORT_RECORD_FAILS=${short_record_fails}
    FSP_A_GRID_LARGEST=${ARG_GRID_LARGEST}
    FSP_A_DEFAULT_LARGEST_GRID=${default_largest_grid})
  target_link_libraries(${name} PUBLIC fsp_radix2 fsp_spectra fsp_block_engine)
  add_library(${name}_testing OBJECT ${CMAKE_SOURCE_DIR}/conditioning/family_a/src/family_a_testing.cpp)
  target_link_libraries(${name}_testing PUBLIC ${name})
  target_compile_definitions(${name}_testing PRIVATE
    FSP_A_MAX_PHASES=${ARG_MAX_PHASES}
    FSP_A_SHORT_RECORD_FAILS=${short_record_fails}
    FSP_A_GRID_LARGEST=${ARG_GRID_LARGEST}
    FSP_A_DEFAULT_LARGEST_GRID=${default_largest_grid})
endfunction()

# fsp_add_filter_layer(<name> SHAPES <LIBRARY|FRAMEWORK> REFERENCE_MIN_SAMPLES <n>
#                      MAX_PHASES <P> BACK_OFF <ON|OFF>)
# An object library <name> with one copy of the filter layer
# (conditioning/filter_layer: measurement, reference and user filters,
# fspSymbolsToWaveform, fspShapeSymbols) built with these settings of its
# carrier: SHAPES the table (LIBRARY: the nine shapes of the general
# demodulation library; FRAMEWORK: the framework's "root nyquist", "nyquist"
# and "gauss"), REFERENCE_MIN_SAMPLES the least samples per symbol of the
# reference filter, MAX_PHASES the largest interpolation factor of the
# waveform routines (also the largest fine grid of fspSymbolsToWaveform),
# BACK_OFF whether fspSymbolsToWaveform starts its first block 1024 samples
# early. The carrier also links the family-B framework (fsp_framework).
function(fsp_add_filter_layer name)
  cmake_parse_arguments(ARG "" "SHAPES;REFERENCE_MIN_SAMPLES;MAX_PHASES;BACK_OFF" "" ${ARGN})
  if(NOT ARG_SHAPES OR NOT ARG_REFERENCE_MIN_SAMPLES OR NOT ARG_MAX_PHASES OR NOT DEFINED ARG_BACK_OFF)
    message(FATAL_ERROR "fsp_add_filter_layer(${name}): SHAPES, REFERENCE_MIN_SAMPLES, MAX_PHASES and BACK_OFF are needed")
  endif()
  set(folder ${CMAKE_SOURCE_DIR}/conditioning/filter_layer)
  if(ARG_SHAPES STREQUAL "LIBRARY")
    set(table ${folder}/src/filter_shape_table.cpp)
  elseif(ARG_SHAPES STREQUAL "FRAMEWORK")
    set(table ${folder}/src/family_b_shape_table.cpp)
  else()
    message(FATAL_ERROR "fsp_add_filter_layer(${name}): SHAPES is LIBRARY or FRAMEWORK")
  endif()
  if(NOT ARG_MAX_PHASES GREATER_EQUAL 8)
    message(FATAL_ERROR "fsp_add_filter_layer(${name}): MAX_PHASES is at least 8")
  endif()
  if(ARG_BACK_OFF)
    set(back_off 1)
  else()
    set(back_off 0)
  endif()
  add_library(${name} OBJECT ${folder}/src/filter_layer.cpp ${folder}/src/symbol_waveform.cpp ${table})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PUBLIC ${folder}/include)
  target_include_directories(${name} PUBLIC $<TARGET_PROPERTY:fsp_framework,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(${name} PRIVATE
    FSP_LAYER_REFERENCE_MIN_SAMPLES=${ARG_REFERENCE_MIN_SAMPLES}
    FSP_LAYER_MAX_PHASES=${ARG_MAX_PHASES}
    FSP_LAYER_BACK_OFF=${back_off})
endfunction()
