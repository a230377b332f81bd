#pragma once

#include "sorrel/Utilities.h"

#include <memory>
#include <string>

namespace Sorrel {

// The drive path of a self-test's reference file in the test-data folder
// next to the library's installation ("..\..\test\unit\testdata\").
inline std::unique_ptr<char[]> TestDataPath(const char* name) {
  const std::string relative = std::string("..\\..\\test\\unit\\testdata\\") + name;
  return std::unique_ptr<char[]>(Utilities::GetAbsolutePath(relative.c_str()));
}

}  // namespace Sorrel
