#include "driver/debug_log.h"

#include <gtest/gtest.h>

#include "fake_host.h"

namespace driver {
namespace {

TEST(DebugLog, ResetEmptiesTheFileAndLinesEndInCrLf) {
  testing::TempDrives drives;
  drives.AddDrive('C');
  drives.WriteFile("C:\\temp\\debugbuf.txt", "old line\nsecond\rthird");
  DebugLog log(drives.Map());
  log.Log("added");
  EXPECT_EQ(testing::ReadFile(drives.Host(DebugLog::kFile)), "old line\r\nsecond\r\nthird\r\nadded\r\n");
  log.Reset("### start ###");
  log.Log("one");
  EXPECT_EQ(testing::ReadFile(drives.Host(DebugLog::kFile)), "### start ###\r\none\r\n");
}

TEST(DebugLog, FailuresAreIgnored) {
  testing::TempDrives drives;
  DebugLog noDrive(drives.Map());
  noDrive.Reset("x");  // no C: drive
  noDrive.Log("y");
  drives.AddDrive('C');  // no temp folder
  DebugLog noFolder(drives.Map());
  noFolder.Log("z");
  EXPECT_FALSE(std::filesystem::exists(drives.Root() / "C" / "temp"));
}

}  // namespace
}  // namespace driver
