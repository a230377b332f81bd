# A cache entry, so that the function works in every folder.
set(FSP_FAMILY_A_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "fsp family-A sources")

# fsp_add_family_a(<name> MAX_PHASES <P> SHORT_RECORD_FAILS <ON|OFF>)
# An object library <name> with one copy of the family-A framework (state,
# correction and filter tables, block filter) built with these options of
# the library or module that links it; see fsp/family_a.h. The carrier also
# links its sized transforms (fsp_add_sized_ffts), whose fspFftRadix2 the
# block filter runs on.
function(fsp_add_family_a name)
  cmake_parse_arguments(ARG "" "MAX_PHASES;SHORT_RECORD_FAILS" "" ${ARGN})
  if(NOT ARG_MAX_PHASES OR NOT DEFINED ARG_SHORT_RECORD_FAILS)
    message(FATAL_ERROR "fsp_add_family_a(${name}): MAX_PHASES and SHORT_RECORD_FAILS are needed")
  endif()
  if(ARG_SHORT_RECORD_FAILS)
    set(short_record_fails 1)
  else()
    set(short_record_fails 0)
  endif()
  add_library(${name} OBJECT
    ${FSP_FAMILY_A_SOURCE_DIR}/src/family_a_state.cpp
    ${FSP_FAMILY_A_SOURCE_DIR}/src/filter_blocks.cpp)
  target_include_directories(${name} PUBLIC ${FSP_FAMILY_A_SOURCE_DIR}/include)
  target_compile_definitions(${name} PRIVATE
    FSP_A_MAX_PHASES=${ARG_MAX_PHASES}
    FSP_A_SHORT_RECORD_FAILS=${short_record_fails})
  target_link_libraries(${name} PUBLIC fsp_radix2 fsp_spectra fsp_block_engine)
endfunction()
