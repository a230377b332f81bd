# One call per C-export library: the library, its staging, the export list
# and version script derived from its interface list (tavik/c_interface.h),
# the test of its exported names, and the ctypes signature module its tests
# import.

# tavik_exports_from_list(<target> INTERFACE <list header> LISTS <macro>...
#                         [INCLUDES <folder>...])
# Derives from the interface lists of <list header> (an absolute path) what
# <target> exports: the version script that keeps exactly the listed names
# global, the test that the built library exports them and nothing else, and
# <target>_signatures.py in the test-library folder. INCLUDES are the folders
# the list header's own includes are found in. A small program of the
# build writes all three from the lists, so they follow every edit of them.
function(tavik_exports_from_list target)
  cmake_parse_arguments(ARG "" "INTERFACE" "LISTS;INCLUDES" ${ARGN})
  if(NOT ARG_INTERFACE OR NOT ARG_LISTS)
    message(FATAL_ERROR "tavik_exports_from_list(${target}): INTERFACE and LISTS are needed")
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports)
  set(rows "")
  foreach(list IN LISTS ARG_LISTS)
    string(APPEND rows "  ${list}(TAVIK_C_LISTING_ROW)\n")
  endforeach()
  file(CONFIGURE OUTPUT ${dir}/listing.cpp @ONLY CONTENT
"// Written by tavik_exports_from_list: the listing of ${target}.
#include \"${ARG_INTERFACE}\"
#include \"tavik/c_interface_listing.h\"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  tavik::listing::Listing listing;
${rows}  return listing.Write(\"${target}\", argv[1], argv[2], argv[3]);
}
")
  add_executable(${target}_listing ${dir}/listing.cpp)
  target_include_directories(${target}_listing PRIVATE ${CMAKE_SOURCE_DIR}/common/tavik_core/include ${ARG_INCLUDES})
  set(exports ${dir}/${target}.exports)
  set(map ${dir}/${target}.map)
  set(signatures ${TAVIK_TEST_LIB_DIR}/${target}_signatures.py)
  add_custom_command(OUTPUT ${exports} ${map} ${signatures}
    COMMAND ${target}_listing ${exports} ${map} ${signatures}
    DEPENDS ${target}_listing
    COMMENT "Listing the exports of ${target}"
    VERBATIM)
  add_custom_target(${target}_listed DEPENDS ${exports} ${map} ${signatures})
  add_dependencies(${target} ${target}_listed)
  target_link_options(${target} PRIVATE -Wl,--version-script=${map})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  tavik_check_exports(${target} ${exports})
endfunction()

# tavik_add_c_library(<name> SOURCES <file>... INTERFACE <list header>
#                     LISTS <macro>... [LINK <library>...])
# A C-export library deliverable <name>.so in measdll/, exporting exactly the
# functions of its interface lists (tavik_exports_from_list). <name>_interface
# gives a module that fronts it the list header's folder (the header's parent
# folder is the include root: "<folder>/<header>").
function(tavik_add_c_library name)
  cmake_parse_arguments(ARG "" "INTERFACE" "SOURCES;LISTS;LINK" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tavik_core ${ARG_LINK})
  tavik_stage_library(${name})
  tavik_exports_from_list(${name} INTERFACE ${ARG_INTERFACE} LISTS ${ARG_LISTS})
  get_filename_component(header_dir ${ARG_INTERFACE} DIRECTORY)
  get_filename_component(include_root ${header_dir} DIRECTORY)
  add_library(${name}_interface INTERFACE)
  target_include_directories(${name}_interface INTERFACE ${include_root})
  target_link_libraries(${name}_interface INTERFACE tavik_core)
  target_include_directories(${name} PRIVATE ${include_root})
endfunction()

# tavik_add_module(<name> SOURCES <file>... [FRONTS <library>...] [LINK <library>...])
# A Python extension module deliverable <name>.so in measdll/ that exports
# PyInit_<name> and nothing else (with the test that says so). A fronted
# library is built with the module and, when tavik_add_c_library made it,
# gives the module its interface list.
function(tavik_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;FRONTS;LINK" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} scripting_frame)
  foreach(library IN LISTS ARG_FRONTS)
    add_dependencies(${name} ${library})
    target_link_libraries(${name} PRIVATE $<TARGET_NAME_IF_EXISTS:${library}_interface>)
  endforeach()
  tavik_stage_module(${name})
  set(exports ${CMAKE_CURRENT_BINARY_DIR}/${name}_exports/${name}.exports)
  file(CONFIGURE OUTPUT ${exports} CONTENT "# What ${name}.so exports.\nPyInit_${name}\n")
  tavik_export_only(${name} ${exports})
  tavik_check_exports(${name} ${exports})
endfunction()
