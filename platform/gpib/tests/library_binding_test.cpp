// The library as its users bind it: found by the name "GPIB-32.DLL" through
// the Windows layer's loader, with every name they bind.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "win/library.h"

namespace {

TEST(GpibLibraryBinding, LoadsByItsWindowsNameWithEveryBoundName) {
  win::HMODULE library = win::LoadLibrary("GPIB-32.DLL");
  ASSERT_NE(library, nullptr) << win::LastLibraryError();
  std::ifstream list(GPIB_EXPORT_LIST);
  ASSERT_TRUE(list);
  int names = 0;
  for (std::string line; std::getline(list, line);) {
    line = line.substr(0, line.find('#'));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (line.empty()) continue;
    EXPECT_NE(win::GetProcAddress(library, line), nullptr) << line;
    ++names;
  }
  // The client's 24 calls and 3 variables, and the 6 further calls of the server's driver.
  EXPECT_EQ(names, 33);
  EXPECT_TRUE(win::FreeLibrary(library));
}

}  // namespace
