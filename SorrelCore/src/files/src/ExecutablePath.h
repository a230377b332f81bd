#pragma once

#include <string>

namespace Sorrel {

// The full host path of the running program (/proc/self/exe), or the path a
// test set in its place.
std::string ExecutablePath();

// Makes ExecutablePath return path from now on; an empty path restores the
// real one. For tests.
void SetExecutablePathForTesting(const std::string& path);

}  // namespace Sorrel
