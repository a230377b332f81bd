# Read by CTest before it runs the tests of a sanitizer build; every test
# inherits what is set here. The interpreter allocates with malloc, since its
# own arenas would hide from the leak check the pointers they hold, and the
# leak check leaves out only what lsan.supp lists.
set(ENV{PYTHONMALLOC} malloc)
set(ENV{LSAN_OPTIONS} "suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0")
# Undefined behaviour ends the process like a memory error does, so the test
# that shows it fails.
set(ENV{UBSAN_OPTIONS} "halt_on_error=1:print_stacktrace=1")
# Stacks are unwound from their debug tables, not frame pointers: the
# interpreter, NumPy and the system libraries have none, and a leak check
# that stops at the first of them cannot tell whose memory it reports.
set(ENV{ASAN_OPTIONS} "fast_unwind_on_malloc=0")
