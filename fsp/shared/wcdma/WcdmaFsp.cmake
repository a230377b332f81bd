# The fsp settings, signal conditioning and fsp exports the W-CDMA libraries
# share (fsp/shared/wcdma/wcdma_fsp.h), and their scrambling-code chip
# operations (fsp/shared/wcdma/wcdma_chips.h): each core compiles FSP_WCDMA_FSP_SOURCES among its own
# sources, with FSP_WCDMA_FSP_INCLUDE on its include path, and defines
# wcdmaFspSettings() on its analysis state.
set(FSP_WCDMA_FSP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/src/wcdma_fsp.cpp ${CMAKE_CURRENT_LIST_DIR}/src/wcdma_chips.cpp)
set(FSP_WCDMA_FSP_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/include)
set(_fsp_wcdma_fsp_folder ${CMAKE_CURRENT_LIST_DIR})

# fsp_add_wcdma_fsp_exports(<library> HEADER <interface header> LIST <list macro>)
# The shared fsp exports compiled into the objects of a library made by
# tavik_add_c_library (call it in the library's folder), checked against the
# rows of the library's interface list. The library's objects see the
# shared headers through the core they link.
function(fsp_add_wcdma_fsp_exports library)
  cmake_parse_arguments(ARG "" "HEADER;LIST" "" ${ARGN})
  set(source ${_fsp_wcdma_fsp_folder}/src/wcdma_fsp_exports.cpp)
  target_sources(${library}_objects PRIVATE ${source})
  set_source_files_properties(${source} PROPERTIES COMPILE_DEFINITIONS
    "WCDMA_FSP_EXPORTS_HEADER=\"${ARG_HEADER}\";WCDMA_FSP_EXPORTS_LIST=${ARG_LIST}")
endfunction()

# fsp_add_wcdma_core(<name> CARRIER <library> SOURCES <file>... [INCLUDE <folder>...]
#                    [DEFINITIONS <definition>...])
# An object library <name> of one W-CDMA core: its SOURCES and the shared
# fsp sources, compiled with the DEFINITIONS of one build, its INCLUDE
# folders public. CARRIER is the library that carries the core: the core
# uses its family-A copy and sized transforms, and the library links the
# core's objects.
function(fsp_add_wcdma_core name)
  cmake_parse_arguments(ARG "" "CARRIER" "SOURCES;INCLUDE;DEFINITIONS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES} ${FSP_WCDMA_FSP_SOURCES})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PUBLIC ${ARG_INCLUDE} ${FSP_WCDMA_FSP_INCLUDE}
    ${CMAKE_SOURCE_DIR}/conditioning/family_a/include)
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  target_link_libraries(${name} PUBLIC tavik_core fsp_iq_routines fsp_spectra)
  if(ARG_CARRIER)
    target_link_libraries(${ARG_CARRIER} PRIVATE ${name})
    target_link_libraries(${ARG_CARRIER}_objects PUBLIC ${name})
  endif()
endfunction()

# fsp_add_wcdma_build_library(<name> EXPORTS <source> INCLUDE <folder> LIST <interface list>
#                             [OUTPUT_NAME <file name>] [DEFINITIONS <definition>...])
# The library <name>.so (or OUTPUT_NAME.so) of an older build of a W-CDMA
# library: the EXPORTS source compiled with the build's DEFINITIONS, its
# interface list in include/<name>/<name>_interface.h of the calling folder
# (rows headers found in INCLUDE), its own family-A copy (up to 16 phases, a
# short record fails), its own sized transforms and the shared fsp exports.
# The caller adds the build's core.
function(fsp_add_wcdma_build_library name)
  cmake_parse_arguments(ARG "" "EXPORTS;INCLUDE;LIST;OUTPUT_NAME" "DEFINITIONS" ${ARGN})
  set(header ${name}/${name}_interface.h)
  tavik_add_c_library(${name}
    SOURCES ${ARG_EXPORTS}
    INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include/${header}
    INTERFACE_INCLUDES ${ARG_INCLUDE}
    LISTS ${ARG_LIST}
    FRAMEWORK family_a MAX_PHASES 16 SHORT_RECORD_FAILS ON
    SIZED_FFTS SLOT_FFT_LARGEST 1024 RADIX2_CAPACITY 1024)
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  target_compile_definitions(${name}_objects PRIVATE ${ARG_DEFINITIONS})
  fsp_add_wcdma_fsp_exports(${name} HEADER ${header} LIST ${ARG_LIST})
endfunction()
