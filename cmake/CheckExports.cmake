# Compares the dynamic symbols a library defines with an expected list.
# Called as: cmake -DLIBRARY=<file> -DEXPECTED=<list> -P CheckExports.cmake
execute_process(COMMAND nm -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE nm_out RESULT_VARIABLE nm_rc)
if(NOT nm_rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" nm_lines "${nm_out}")
set(actual "")
foreach(line IN LISTS nm_lines)
  if(line MATCHES "^([^ ]+) ([TtWwDdBbRrVvi]) ")
    set(sym ${CMAKE_MATCH_1})
    # Symbols every shared object carries (and those a sanitizer build adds),
    # not part of any interface.
    if(NOT sym MATCHES "^(_init|_fini|_edata|_end|__bss_start)$|^__odr_asan|^__asan_|^__ubsan_")
      list(APPEND actual ${sym})
    endif()
  endif()
endforeach()

file(STRINGS ${EXPECTED} expected_lines)
set(expected "")
foreach(line IN LISTS expected_lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line)
    list(APPEND expected ${line})
  endif()
endforeach()

set(missing ${expected})
list(REMOVE_ITEM missing ${actual})
set(extra ${actual})
list(REMOVE_ITEM extra ${expected})
if(missing OR extra)
  message(FATAL_ERROR "Exports of ${LIBRARY} differ.\n  missing: ${missing}\n  extra: ${extra}")
endif()
list(LENGTH expected n)
message(STATUS "${n} exports as expected")
