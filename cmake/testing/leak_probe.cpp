// A module with one deliberate leak. The sanitizer build loads it into the
// interpreter and calls it, to show that the leak check still reports memory
// our code loses while the interpreter calls it.
#include <cstring>

extern "C" __attribute__((visibility("default"), noinline)) void TavikLeakProbe() {
  char* lost = new char[4321];
  std::memset(lost, 1, 4321);
  // keeps the allocation from being optimised away; the pointer is then lost
  __asm__ volatile("" : : "r"(lost) : "memory");
}
