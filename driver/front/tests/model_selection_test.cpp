/*
 * Checks which model, options and driver file come out of the files an installation would hold,
 * using a real directory tree instead of mocks. The fixture builds that tree below a temporary
 * folder and points the drive variable at it; the helpers write the option and version files, and
 * Select runs the selection on what lies there. The table test passes each resulting selection on
 * to ModelDriverFor, so both steps are checked together. Files have to be written before Select is
 * called.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "driver/win_host.h"
#include "model_selection.h"
#include "win/drives.h"

namespace {

namespace fs = std::filesystem;

// Drive roots and an installation folder below a fresh temporary folder.
class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so pattern holds the real folder name only
    // after the call.
    std::string pattern = (fs::temp_directory_path() / "front-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "drives" / "C");
    // This is the front's own folder. It stays empty but has to exist, because "../meassys" is
    // resolved through it.
    fs::create_directories(root_ / "python" / "measdll");
    setenv(win::kDrivesVariable, (root_ / "drives").c_str(), 1);
  }
  void TearDown() override {
    // The variable belongs to the whole process, so it is cleared before the folder it names goes
    // away.
    unsetenv(win::kDrivesVariable);
    fs::remove_all(root_);
  }
  void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before Select runs.
    std::ofstream(file, std::ios::binary) << text;
  }
  // Also creates the drive when it is new: the drive is just a directory below "drives", so "F"
  // adds F:.
  void OptionCal(const std::string& drive, const std::string& text) {
    Write(root_ / "drives" / drive / "__VeskCalData__" / "Option.cal", text);
  }
  void VersionFile(const std::string& text) { Write(root_ / "python" / "meassys" / "defaultpk7.ver", text); }
  // The drive map is made in each call, after the test has laid out its drives. The added "/"
  // meets the rule that frontFolder ends in one.
  front::Selection Select(bool panelAnswers = false) {
    return front::SelectModel(
        {[panelAnswers] { return panelAnswers; }, driver::WinDriveMap(), (root_ / "python" / "measdll").string() + "/"});
  }

  fs::path root_;
};

// std::nullopt leaves the file out altogether, which is a different case from a file whose key is
// missing or empty.
struct Case {
  const char* what;
  bool panel;
  std::optional<std::string> optionCal;
  std::optional<std::string> versionFile;
  const char* model;
  const char* ecr;
  const char* lux;
  const char* driverFile;  // "" for none
};

// An existing Option.cal keeps the version file out even when it names no model: "empty hardware"
// expects MZR460 although the product is KTV5210. Within Option.cal an empty ECR30645_NEWA40 gives
// way to ECR30645, while "Off" does not.
const Case kCases[] = {
    {"panel answers", true, "Hardware=KTV460\r\n", std::nullopt, "KTV5210", "", "", "qvDrvCKtv5210.DLL"},
    {"hardware KTV460", false, "Hardware=KTV460\r\n", std::nullopt, "KTV460", "", "", "qvDrvCKtv460.DLL"},
    {"hardware in lower case", false, "Hardware=ktv460\r\n", std::nullopt, "ktv460", "", "", ""},
    {"hardware KTV5200", false, "Hardware=KTV5200\n", std::nullopt, "KTV5200", "", "", "qvDrvCKtv5210.DLL"},
    {"hardware any text", false, "Hardware=Other\n", std::nullopt, "Other", "", "", ""},
    {"no hardware key", false, "Serial=1234\r\n", std::nullopt, "MZR460", "", "", "qvDrvCMzr460.DLL"},
    {"empty hardware", false, "Hardware=\r\n", "Product=KTV5210\r\n", "MZR460", "", "", "qvDrvCMzr460.DLL"},
    {"ECR30645 on", false, "Hardware=MZR410\r\nECR30645=On\r\n", std::nullopt, "MZR410", "On", "",
     "qvDrvCMzr460New.DLL"},
    {"first ECR key wins", false, "ECR30645_NEWA40=Off\r\nECR30645=on\r\n", std::nullopt, "MZR460", "Off", "",
     "qvDrvCMzr460.DLL"},
    {"empty first ECR key", false, "ECR30645_NEWA40=\r\nECR30645=ON\r\n", std::nullopt, "MZR460", "ON", "",
     "qvDrvCMzr460New.DLL"},
    {"Lux option on", false, "Option:LUX=oN\r\n", std::nullopt, "MZR460", "", "oN", "qvDrvCMzr460New.DLL"},
    {"Lux option on, KTV model", false, "Hardware=KTV5210\r\nOption:LUX=On\r\n", std::nullopt, "KTV5210", "", "On",
     "qvDrvCKtv5210.DLL"},
    {"no files", false, std::nullopt, std::nullopt, "MZR460", "", "", "qvDrvCMzr460.DLL"},
    {"product KTV5210B", false, std::nullopt, "Product=KTV5210B-2\r\n", "KTV5210", "", "On", "qvDrvCKtv5210.DLL"},
    {"product KTV5120B", false, std::nullopt, "Product=KTV5120B\r\n", "MZR460", "", "On", "qvDrvCMzr460New.DLL"},
    {"product KTV5110", false, std::nullopt, "Product=KTV5110\r\n", "MZR410", "", "", "qvDrvCMzr460.DLL"},
    {"product KTV5110B", false, std::nullopt, "Product=KTV5110B\r\n", "MZR410", "", "On", "qvDrvCMzr460New.DLL"},
    {"product MZR410", false, std::nullopt, "Product=MZR410A\r\n", "MZR410", "", "", "qvDrvCMzr460.DLL"},
    {"product Trevi", false, std::nullopt, "Product=Trevi\r\n", "KTV5210", "", "On", "qvDrvCKtv5210.DLL"},
    {"product case counts", false, std::nullopt, "Product=ktv5210B\r\n", "MZR460", "", "", "qvDrvCMzr460.DLL"},
    {"no product key", false, std::nullopt, "Version=3\r\n", "MZR460", "", "", "qvDrvCMzr460.DLL"},
};

TEST_F(SelectionTest, ChoosesModelAndDriverByPrecedence) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The rows share one fixture, so leftovers must go first: an Option.cal from an earlier row
    // would hide the version file of a later one.
    fs::remove_all(root_ / "drives" / "C" / "__VeskCalData__");
    fs::remove_all(root_ / "python" / "meassys");
    if (c.optionCal) OptionCal("C", *c.optionCal);
    if (c.versionFile) VersionFile(*c.versionFile);
    const front::Selection s = Select(c.panel);
    EXPECT_EQ(s.model, c.model);
    EXPECT_EQ(s.ecrOption, c.ecr);
    EXPECT_EQ(s.luxOption, c.lux);
    const auto driverFile = front::ModelDriverFor(s);
    EXPECT_EQ(driverFile ? driverFile->file : std::string(), c.driverFile);
  }
}

TEST_F(SelectionTest, ProductCodeIsKept) {
  VersionFile("Product=KTV5110B-X\r\n");
  EXPECT_EQ(Select().productCode, "KTV5110B-X");
}

TEST_F(SelectionTest, FirstFixedDriveWithTheFolderWins) {
  // C: exists without the folder, and D: has it but is removable, so the search has to pass both.
  // F: then wins over G:, which also has one.
  fs::create_directories(root_ / "drives" / "D.removable");
  OptionCal("D.removable", "Hardware=KTV5210\r\n");
  OptionCal("F", "Hardware=KTV460\r\n");
  OptionCal("G", "Hardware=MZR410\r\n");
  const front::Selection s = Select();
  EXPECT_EQ(s.calFolder, "F:\\__VeskCalData__\\");
  EXPECT_EQ(s.model, "KTV460");
}

TEST_F(SelectionTest, DefaultCalibrationFolderWithoutOne) {
  EXPECT_EQ(Select().calFolder, "C:\\__VeskCalData__\\");
}

// Needs no files, since the driver is chosen from the selection's fields alone; the options stay
// empty here.
TEST(ModelDriverFor, FallbackFolderBelowTheInstallation) {
  front::Selection s;
  s.model = "KTV460";
  const auto file = front::ModelDriverFor(s);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->fallbackFolder, "../../../devtree/qvDrvCKtv460");
}

}  // namespace
