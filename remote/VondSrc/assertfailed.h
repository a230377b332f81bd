#pragma once

namespace vond {

// Handler for a broken internal invariant or a missing required argument.
// Writes "assert failed: [message, ]file <file>, line <line>\n" to standard
// error and ends the process with exit code 1. Never reached by input of a
// controller or of the scripts: those become SCPI errors in an EeInfo.
[[noreturn]] void AssertFailed(const char* file, int line, const char* message = nullptr);

}  // namespace vond

// Checks an internal invariant; the failed condition becomes the message.
#define VOND_ASSERT(condition)                                   \
  do {                                                           \
    if (!(condition)) ::vond::AssertFailed(__FILE__, __LINE__, #condition); \
  } while (0)
