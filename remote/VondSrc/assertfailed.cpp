#include "assertfailed.h"

#include <cstdio>
#include <cstdlib>

namespace vond {

void AssertFailed(const char* file, int line, const char* message) {
  std::fputs("assert failed: ", stderr);
  if (message != nullptr) {
    std::fputs(message, stderr);
    std::fputs(", ", stderr);
  }
  std::fprintf(stderr, "file %s, line %d\n", file != nullptr ? file : "", line);
  // Other threads may still run: flush and leave without running static
  // destructors underneath them.
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace vond
