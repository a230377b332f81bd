# fsp_add_wcdma_uplink_core(<name> CARRIER <library> [DEFINITIONS <definition>...])
# An object library <name> with the W-CDMA uplink core (code tables and
# codewords, analysis state, input conditioning, DPCH slot search, fine
# alignment, pattern decoding), compiled with the DEFINITIONS of one uplink
# build, together with the fsp settings and conditioning the W-CDMA
# libraries share (fsp/shared/wcdma). CARRIER is the library that
# carries the core: the core uses its family-A copy and sized transforms,
# and the library links the core's objects.
set(_fsp_wcdma_uplink_folder ${CMAKE_CURRENT_LIST_DIR})
include(${CMAKE_SOURCE_DIR}/fsp/shared/wcdma/WcdmaFsp.cmake)
function(fsp_add_wcdma_uplink_core name)
  cmake_parse_arguments(ARG "" "CARRIER" "DEFINITIONS" ${ARGN})
  set(folder ${_fsp_wcdma_uplink_folder})
  fsp_add_wcdma_core(${name} CARRIER ${ARG_CARRIER} DEFINITIONS ${ARG_DEFINITIONS} INCLUDE ${folder}/src
    SOURCES
    ${folder}/src/channel_form.cpp
    ${folder}/src/channel_results.cpp
    ${folder}/src/code_domain.cpp
    ${folder}/src/dpch_search.cpp
    ${folder}/src/fine_alignment.cpp
    ${folder}/src/pattern_search.cpp
    ${folder}/src/preamble_dump.cpp
    ${folder}/src/random_access.cpp
    ${folder}/src/timeslot_quality.cpp
    ${folder}/src/uplink_codes.cpp
    ${folder}/src/uplink_codewords.cpp
    ${folder}/src/uplink_conditioning.cpp
    ${folder}/src/uplink_state.cpp)
  # The preamble dump maps its drive path; the slot search picks its lanes
  # by the processor check.
  target_link_libraries(${name} PUBLIC tavikwin PRIVATE tavikcpu)
endfunction()

# fsp_add_wcdma_uplink_build(<name> RELEASE <release> LIST <interface list> [YEAR <year>]
#                            [OUTPUT_NAME <file name>])
# The uplink build <name>.so (or OUTPUT_NAME.so): this folder's exports and
# core compiled with FSP_WCDMA_UPLINK_RELEASE=<release> and
# FSP_WCDMA_UPLINK_YEAR=<year> (2005 unless given), which pick the build's
# row of the build table (src/uplink_build.h); its interface list <LIST> in
# include/<name>/<name>_interface.h of the calling folder, whose
# <LIST minus _INTERFACE>_BUILD_ROWS are the exports of its own beside the
# common rows; with its own state, its own family-A copy (up to 16 phases, a
# short record fails) and its own sized transforms.
function(fsp_add_wcdma_uplink_build name)
  cmake_parse_arguments(ARG "" "RELEASE;LIST;YEAR;OUTPUT_NAME" "" ${ARGN})
  set(folder ${_fsp_wcdma_uplink_folder})
  if(NOT ARG_YEAR)
    set(ARG_YEAR 2005)
  endif()
  set(build FSP_WCDMA_UPLINK_RELEASE=${ARG_RELEASE} FSP_WCDMA_UPLINK_YEAR=${ARG_YEAR})
  string(REGEX REPLACE "_INTERFACE$" "_BUILD_ROWS" rows ${ARG_LIST})
  fsp_add_wcdma_build_library(${name} EXPORTS ${folder}/src/exports.cpp INCLUDE ${folder}/include LIST ${ARG_LIST}
    OUTPUT_NAME ${ARG_OUTPUT_NAME} DEFINITIONS ${build}
    "FSP_WCDMA_UPLINK_INTERFACE_HEADER=\"${name}/${name}_interface.h\"" FSP_WCDMA_UPLINK_BUILD_ROWS=${rows})
  fsp_add_wcdma_uplink_core(${name}_core CARRIER ${name} DEFINITIONS ${build})
endfunction()
