#include "sorrel/AnalogDemod.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

using namespace Sorrel;

namespace {

// Drive C: is the host's root folder, so the program's own path is a drive
// path and the self test finds its records relative to it.
class AnalogDemodSelfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/analog_drives_XXXXXX";
    drives_ = mkdtemp(pattern);
    std::filesystem::create_directory_symlink("/", drives_ + "/C");
    setenv("TAVIK_DRIVES", drives_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TAVIK_DRIVES");
    std::filesystem::remove(drives_ + "/C");
    std::filesystem::remove(drives_);
  }

  std::string drives_;
};

}  // namespace

TEST_F(AnalogDemodSelfTest, BothCasesPass) {
  UnitTestRecorder recorder;
  EXPECT_TRUE(AnalogDemod::UnitTest(recorder));
  EXPECT_EQ(recorder.GetTestCount(), 2);
  EXPECT_EQ(recorder.GetFailureCount(), 0);
}

TEST(AnalogDemodSelfTestData, WithoutItsRecordsTheSelfTestThrows) {
  char pattern[] = "/tmp/analog_nodrives_XXXXXX";
  const std::string drives = mkdtemp(pattern);  // no drive at all
  setenv("TAVIK_DRIVES", drives.c_str(), 1);
  UnitTestRecorder recorder;
  EXPECT_THROW(AnalogDemod::UnitTest(recorder), SorrelException);
  EXPECT_EQ(recorder.GetTestCount(), 0);
  unsetenv("TAVIK_DRIVES");
  std::filesystem::remove(drives);
}
