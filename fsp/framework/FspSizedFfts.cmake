# A cache entry, so that the function works in every folder (the modules in
# scripting/ use it too), not only below fsp/.
set(FSP_FRAMEWORK_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "fsp framework sources")

# fsp_add_sized_ffts(<name> SLOT_FFT_LARGEST <N0> RADIX2_CAPACITY <n>)
# An object library <name> with the multi-size transform (sizes N0 down to
# N0/128) and the single-size transform (sizes up to n), with these two
# build constants of the library or module that links it.
function(fsp_add_sized_ffts name)
  cmake_parse_arguments(ARG "" "SLOT_FFT_LARGEST;RADIX2_CAPACITY" "" ${ARGN})
  if(NOT ARG_SLOT_FFT_LARGEST OR NOT ARG_RADIX2_CAPACITY)
    message(FATAL_ERROR "fsp_add_sized_ffts(${name}): SLOT_FFT_LARGEST and RADIX2_CAPACITY are needed")
  endif()
  add_library(${name} OBJECT
    ${FSP_FRAMEWORK_SOURCE_DIR}/src/fft_slots.cpp
    ${FSP_FRAMEWORK_SOURCE_DIR}/src/fft_radix2.cpp)
  target_compile_definitions(${name} PRIVATE
    FSP_SLOT_FFT_LARGEST=${ARG_SLOT_FFT_LARGEST}
    FSP_RADIX2_CAPACITY=${ARG_RADIX2_CAPACITY})
  target_link_libraries(${name} PUBLIC fsp_radix2)
endfunction()
