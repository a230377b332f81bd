# fsp_add_wcdma_downlink_core(<name> CARRIER <library> [DEFINITIONS <definition>...])
# An object library <name> with the W-CDMA downlink core (code tables and
# correlators, analysis state, signal conditioning, message file, the
# analysis road: slot search, alignment, code domain), compiled
# with the DEFINITIONS of one downlink build. CARRIER is the library that
# carries the core: the core uses its family-A copy and sized transforms
# (<library>_conditioning, <library>_ffts), and the library links the core's
# objects.
set(_fsp_wcdma_downlink_folder ${CMAKE_CURRENT_LIST_DIR})
include(${CMAKE_SOURCE_DIR}/fsp/shared/wcdma/WcdmaFsp.cmake)
function(fsp_add_wcdma_downlink_core name)
  cmake_parse_arguments(ARG "" "CARRIER" "DEFINITIONS" ${ARGN})
  set(folder ${_fsp_wcdma_downlink_folder})
  add_library(${name} OBJECT
    ${folder}/src/code_domain.cpp
    ${folder}/src/downlink_analysis.cpp
    ${folder}/src/downlink_codes.cpp
    ${folder}/src/downlink_conditioning.cpp
    ${folder}/src/downlink_state.cpp
    ${folder}/src/eagch_decoder.cpp
    ${folder}/src/ergch_signatures.cpp
    ${folder}/src/frame_search.cpp
    ${folder}/src/message_file.cpp
    ${folder}/src/score_detection.cpp
    ${folder}/src/slot_alignment.cpp
    ${folder}/src/slot_metrics.cpp
    ${folder}/src/ssc_allocation.cpp)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # The fsp settings and conditioning shared with the uplink (fsp/shared/wcdma).
  target_sources(${name} PRIVATE ${FSP_WCDMA_FSP_SOURCES})
  target_include_directories(${name} PUBLIC ${FSP_WCDMA_FSP_INCLUDE})
  target_include_directories(${name} PUBLIC ${folder}/src ${CMAKE_SOURCE_DIR}/conditioning/family_a/include)
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  target_link_libraries(${name} PUBLIC tavik_core tavikwin fsp_iq_routines fsp_spectra)
  if(ARG_CARRIER)
    target_link_libraries(${ARG_CARRIER} PRIVATE ${name})
    target_link_libraries(${ARG_CARRIER}_objects PUBLIC ${name})
  endif()
endfunction()

# fsp_add_wcdma_downlink_build(<name> RELEASE <release> LIST <interface list> [OUTPUT_NAME <file name>])
# An older downlink build <name>.so (or OUTPUT_NAME.so): this folder's
# exports and core compiled with FSP_WCDMA_DOWNLINK_RELEASE=<release>, its
# interface list in include/<name>/<name>_interface.h of the calling
# folder, with its own state, its own family-A copy (up to 16 phases, a
# short record fails) and its own sized transforms.
function(fsp_add_wcdma_downlink_build name)
  cmake_parse_arguments(ARG "" "RELEASE;LIST;OUTPUT_NAME" "" ${ARGN})
  set(folder ${_fsp_wcdma_downlink_folder})
  fsp_add_wcdma_build_library(${name} EXPORTS ${folder}/src/exports.cpp INCLUDE ${folder}/include LIST ${ARG_LIST}
    OUTPUT_NAME ${ARG_OUTPUT_NAME} DEFINITIONS FSP_WCDMA_DOWNLINK_RELEASE=${ARG_RELEASE})
  fsp_add_wcdma_downlink_core(${name}_core CARRIER ${name} DEFINITIONS FSP_WCDMA_DOWNLINK_RELEASE=${ARG_RELEASE})
endfunction()
