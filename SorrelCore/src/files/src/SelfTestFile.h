#pragma once

// The self tests' files: a name relative to the library's installation made
// absolute, then used; a fault on the way fails the test with its report on
// the error stream.

#include "sorrel/SorrelException.h"
#include "sorrel/Utilities.h"

#include <cstdio>
#include <memory>

namespace Sorrel {

template <typename Use>
bool RunFileSelfTest(const char* relativePath, Use use) {
  try {
    std::unique_ptr<char[]> path(Utilities::GetAbsolutePath(relativePath));
    use(path.get());
    return true;
  } catch (const SorrelException& e) {
    std::fprintf(stderr, "%s (code %d) in %s, line %d\n", e.message ? e.message : "", static_cast<int>(e.code),
                 e.sourceFile, e.line);
    return false;
  }
}

}  // namespace Sorrel
