# Fuzz targets of the file readers. Each target's source sits in its
# folder's fuzz/ beside a seed corpus (corpus/) and the inputs that once
# failed (regressions/).
#
# tavik_add_fuzz_replay(<name> SOURCE <target.cpp> LIBS <libraries...>)
# Replays every corpus and regression input through the target, built like
# the rest of the tree; part of the test suite. The libFuzzer binary
# <name>_fuzzer is built instrumented, with address and undefined-behaviour
# checks, in a clang tree of its own
# (build/tools/fuzz/clang, sources listed in tools/fuzz/clang), and the same
# inputs run through it as a test as well. Search:
#   build/tools/fuzz/clang/<name>_fuzzer -workers=1 -jobs=1 <new corpus folder> <folder>/fuzz/corpus
# then minimise into the corpus with -merge=1; a crash input found belongs in
# regressions/.
set(TAVIK_FUZZ_CLANG_DIR ${CMAKE_BINARY_DIR}/tools/fuzz/clang)
# clang comes from tools/install-deps.sh, so every machine builds the same.
find_program(TAVIK_CLANGXX NAMES clang++ REQUIRED)

function(tavik_add_fuzz_replay name)
  cmake_parse_arguments(F "" "SOURCE" "LIBS" ${ARGN})
  add_executable(${name}_replay ${CMAKE_SOURCE_DIR}/remote/VondSrc/fuzz/replaymain.cpp ${F_SOURCE})
  target_include_directories(${name}_replay PRIVATE ${CMAKE_SOURCE_DIR}/tools/fuzz)
  target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
  get_filename_component(folder ${F_SOURCE} DIRECTORY)
  file(GLOB inputs CONFIGURE_DEPENDS ${folder}/corpus/* ${folder}/regressions/*)
  add_test(NAME ${name}_corpus COMMAND ${name}_replay ${inputs})
  # In a sanitizer build the replay above already runs under the same checks,
  # and the clang targets, which link this tree's libraries, would meet gcc's
  # sanitizer run-time in them.
  if(NOT TAVIK_SANITIZE)
    add_test(NAME ${name}_corpus_instrumented COMMAND ${TAVIK_FUZZ_CLANG_DIR}/${name}_fuzzer ${inputs})
    # It carries clang's sanitizer run-time; nothing preloaded may reach it.
    set_tests_properties(${name}_corpus_instrumented PROPERTIES ENVIRONMENT "LD_PRELOAD=")
  endif()
endfunction()

# tavik_add_clang_tree(<name> <source folder> <binary folder> [DEPENDS <targets...>] [ARGS <cmake options...>])
# A CMake tree of its own built with clang (Release, Ninja, ccache), built
# again with every build; for the instrumented fuzz targets, which need
# clang's libFuzzer.
function(tavik_add_clang_tree name source binary)
  cmake_parse_arguments(T "" "" "DEPENDS;ARGS" ${ARGN})
  set(depends)
  if(T_DEPENDS)
    set(depends DEPENDS ${T_DEPENDS})
  endif()
  include(ExternalProject)
  ExternalProject_Add(${name}
    SOURCE_DIR ${source}
    BINARY_DIR ${binary}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS
      -DCMAKE_CXX_COMPILER=${TAVIK_CLANGXX}
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE_PROGRAM}
      ${T_ARGS}
    ${depends}
    # The tree shares the machine with the outer build.
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${binary} -j 2
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
endfunction()

# The clang tree of the file readers' instrumented targets; called once every
# library it links is defined.
function(tavik_add_fuzz_tree)
  if(TAVIK_SANITIZE)
    return()
  endif()
  tavik_add_clang_tree(file_fuzzers_tree ${CMAKE_SOURCE_DIR}/tools/fuzz/clang ${TAVIK_FUZZ_CLANG_DIR}
    DEPENDS tavikwin VectorCore fsp_block_engine fsp_spectra fsp_radix2 fsp_angles tavikipp
    ARGS
      -DTAVIK_SOURCE_DIR=${CMAKE_SOURCE_DIR}
      -DTAVIKWIN_LIBRARY=$<TARGET_FILE:tavikwin>
      -DVECTORCORE_LIBRARY=$<TARGET_FILE:VectorCore>
      -DFSP_BLOCK_ENGINE_LIBRARY=$<TARGET_FILE:fsp_block_engine>
      -DFSP_SPECTRA_LIBRARY=$<TARGET_FILE:fsp_spectra>
      -DFSP_RADIX2_LIBRARY=$<TARGET_FILE:fsp_radix2>
      -DFSP_ANGLES_LIBRARY=$<TARGET_FILE:fsp_angles>
      -DTAVIKIPP_LIBRARY=$<TARGET_FILE:tavikipp>
      -DTAVIK_LIBRARY_DIRS=$<TARGET_FILE_DIR:tavikwin>)
endfunction()
