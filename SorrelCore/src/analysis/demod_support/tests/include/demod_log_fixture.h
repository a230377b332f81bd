#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Sorrel {

// Points the drive roots at a fresh temporary folder with a drive C: and a
// folder TEMP, so the demodulation error log lands where the test can read it.
class DemodLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/demod_drives_XXXXXX";
    drives_ = mkdtemp(pattern);
    std::filesystem::create_directories(drives_ + "/C/TEMP");
    setenv("TAVIK_DRIVES", drives_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(drives_); }

  std::string LogText() const {
    std::ifstream in(drives_ + "/C/TEMP/FSP.TXT");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string drives_;
};

}  // namespace Sorrel
