#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/driver_interface.h"

namespace {

// The export list the build derives from the interface table names the same
// functions in the same order.
TEST(DriverInterface, TableMatchesTheExportList) {
  std::ifstream in(DRIVER_EXPORT_LIST);
  ASSERT_TRUE(in) << DRIVER_EXPORT_LIST;
  std::vector<std::string> listed;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    listed.push_back(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
  }
  ASSERT_EQ(listed.size(), driver::kEntryCount);
  for (size_t i = 0; i < driver::kEntryCount; ++i) EXPECT_EQ(listed[i], driver::kNames[i]) << i;
  EXPECT_EQ(static_cast<int>(driver::kDrvLoadFrame), 58);
  EXPECT_EQ(static_cast<int>(driver::kSlaveWrite16), 24);
}

}  // namespace
