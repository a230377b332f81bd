#pragma once

#include "sorrel/Utilities.h"

#include <memory>
#include <string>

namespace Sorrel {

// The drive path of a file in a self-test's data folder, a folder given
// relative to the library's installation.
inline std::unique_ptr<char[]> DataFilePath(const char* folder, const std::string& name) {
  const std::string relative = folder + name;
  return std::unique_ptr<char[]>(Utilities::GetAbsolutePath(relative.c_str()));
}

// A self-test's reference file in the shared test-data folder
// ("..\..\test\unit\testdata\").
inline std::unique_ptr<char[]> TestDataPath(const char* name) {
  return DataFilePath("..\\..\\test\\unit\\testdata\\", name);
}

// A self-test's file in the normalization test-data folder
// ("..\..\src\analysis\normalization\testdata\").
inline std::unique_ptr<char[]> NormalizationTestDataPath(const std::string& name) {
  return DataFilePath("..\\..\\src\\analysis\\normalization\\testdata\\", name);
}

}  // namespace Sorrel
