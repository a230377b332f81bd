# Runs the self-test driver in a fresh folder tree and checks its exit status
# and output.
#
#   TREE/drives/C/                       drive C: (TAVIK_DRIVES=TREE/drives)
#   TREE/drives/C/tavik/selftest/bin/    a copy of the driver
#   TREE/drives/C/test/unit/testdata/    the reference data ("..\..\test\unit\testdata\")
#   TREE/drives/C/work/                  the current folder (working files)
#
# PROGRAM, TREE, TESTDATA; SELFTESTS (names, all when empty); EXPECT_STATUS;
# EXPECT_OUTPUT (a regular expression the output must match); BLOCK (a
# working-file name made a folder, so it cannot be created); REMOVE (a
# reference file left out of the tree); PERTURB (a reference file whose
# first value is moved by 1000001).
file(REMOVE_RECURSE ${TREE})
set(drive ${TREE}/drives/C)
set(bin ${drive}/tavik/selftest/bin)
set(reference ${drive}/test/unit/testdata)
set(work ${drive}/work)
file(MAKE_DIRECTORY ${bin} ${reference} ${work})
file(COPY ${PROGRAM} DESTINATION ${bin})
get_filename_component(program_name ${PROGRAM} NAME)
if(EXISTS ${TESTDATA})
  file(GLOB reference_files ${TESTDATA}/*.txt ${TESTDATA}/*.vec)
  file(COPY ${reference_files} DESTINATION ${reference})
endif()
if(REMOVE)
  file(REMOVE ${reference}/${REMOVE})
endif()
if(PERTURB)
  file(STRINGS ${reference}/${PERTURB} values)
  list(GET values 0 first)
  math(EXPR moved "${first} + 1000001")
  list(REMOVE_AT values 0)
  list(PREPEND values ${moved})
  list(JOIN values "\n" text)
  file(WRITE ${reference}/${PERTURB} "${text}\n")
endif()
if(BLOCK)
  file(MAKE_DIRECTORY ${work}/${BLOCK})
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TAVIK_DRIVES=${TREE}/drives ${bin}/${program_name} ${SELFTESTS}
  WORKING_DIRECTORY ${work}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
message("${output}${errors}")

if(NOT "${status}" STREQUAL "${EXPECT_STATUS}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}")
endif()
if(EXPECT_OUTPUT AND NOT output MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "the output does not match: ${EXPECT_OUTPUT}")
endif()
if(NOT BLOCK)
  file(GLOB left ${work}/*)
  if(left)
    message(FATAL_ERROR "working files left behind: ${left}")
  endif()
endif()
file(REMOVE_RECURSE ${TREE})
