#include "shell/install_root.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace tavik {
namespace {

namespace fs = std::filesystem;

class InstallRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fs::temp_directory_path() / ("install_root_test_" + std::to_string(getpid()));
    fs::create_directories(base / "x" / "bin");
  }
  void TearDown() override { fs::remove_all(base); }
  fs::path base;
};

TEST_F(InstallRoot, TheFolderAboveWhenItHoldsPython) {
  fs::create_directories(base / "x" / "python");
  const std::string bin = (base / "x" / "bin").string();
  EXPECT_EQ(InstallationRoot(bin), bin + "/../");
  EXPECT_EQ(InstallationRoot(bin + "/"), bin + "/../");
  EXPECT_TRUE(fs::equivalent(InstallationRoot(bin), base / "x"));
}

TEST_F(InstallRoot, ElseTheFolderAboveThat) {
  const std::string bin = (base / "x" / "bin").string();
  EXPECT_EQ(InstallationRoot(bin), bin + "/../../");
  EXPECT_TRUE(fs::equivalent(InstallationRoot(bin), base));
}

TEST(InstrumentSwitch, SlashIInEitherCase) {
  EXPECT_TRUE(HasInstrumentSwitch({"/p", "/i"}));
  EXPECT_TRUE(HasInstrumentSwitch({"/I"}));
  EXPECT_FALSE(HasInstrumentSwitch({"/Ix", "I", "-i"}));
  EXPECT_FALSE(HasInstrumentSwitch({}));
}

}  // namespace
}  // namespace tavik
