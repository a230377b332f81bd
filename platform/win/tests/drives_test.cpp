#include "win/drives.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

using wintest::ScopedEnv;
using wintest::TempFolder;

class DrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Touch("C/Temp/debugbuf.txt");
    folder.Touch("C/__VeskCalData__/Option.cal");
    folder.Touch("e.removable/data.bin");
    std::filesystem::create_directories(folder.path() / "Z");
    folder.Touch("not-a-drive/x");
    folder.Touch("F");  // a file, not a folder: no drive
  }
  std::string Host(const std::string& relative) const { return (folder.path() / relative).string(); }

  TempFolder folder;
  ScopedEnv env{win::kDrivesVariable, folder.path().c_str()};
};

TEST_F(DrivesTest, DriveKindsComeFromTheRootFolders) {
  const std::pair<char, win::DriveKind> cases[] = {
      {'C', win::DriveKind::Fixed},     {'c', win::DriveKind::Fixed}, {'E', win::DriveKind::Removable},
      {'Z', win::DriveKind::Fixed},     {'D', win::DriveKind::None},  {'F', win::DriveKind::None},
      {'A', win::DriveKind::None},      {'1', win::DriveKind::None},
  };
  for (auto [letter, kind] : cases) EXPECT_EQ(win::GetDriveKind(letter), kind) << letter;
  EXPECT_EQ(win::DriveRoot('e'), Host("e.removable"));
  EXPECT_EQ(win::DriveRoot('D'), "");
}

TEST_F(DrivesTest, MapsDrivePathsToHostPaths) {
  const std::pair<const char*, std::string> cases[] = {
      {"C:\\temp\\debugbuf.txt", Host("C/Temp/debugbuf.txt")},
      {"c:/TEMP/DEBUGBUF.TXT", Host("C/Temp/debugbuf.txt")},
      {"C:\\__vESKcALdATA__\\", Host("C/__VeskCalData__")},
      {"C:\\temp\\new\\file.txt", Host("C/Temp/new/file.txt")},
      {"C:\\a\\..\\.\\temp", Host("C/Temp")},
      {"C:", Host("C")},
      {"C:\\", Host("C")},
      {"E:\\DATA.BIN", Host("e.removable/data.bin")},
      {"z:\\x\\\\y", Host("Z/x/y")},
  };
  for (const auto& [drivePath, host] : cases) {
    auto mapped = win::MapDrivePath(drivePath);
    ASSERT_TRUE(mapped.has_value()) << drivePath;
    EXPECT_EQ(*mapped, host) << drivePath;
  }
}

TEST_F(DrivesTest, RefusesWhatIsNoPathOnAnExistingDrive) {
  for (const char* text : {"", "C", "temp\\x", "\\temp\\x", "D:\\x", "A:\\x", "1:\\x",
                           "C:\\..\\etc\\passwd", "C:\\temp\\..\\..\\x"}) {
    EXPECT_FALSE(win::MapDrivePath(text).has_value()) << text;
  }
}

// The one rule of the exports' file names: drive paths map or are refused,
// other names are host paths as given.
TEST_F(DrivesTest, FileNamesMapAsDrivePathsOrStayHostPaths) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"C:\\temp\\x.iqt", Host("C/Temp/x.iqt")},
      {"c:/TEMP/../temp/x.iqt", Host("C/Temp/x.iqt")},
      {"/srv/data/x.iqt", "/srv/data/x.iqt"},
      {"x.iqt", "x.iqt"},
      {"C:\\..\\..\\..\\tmp\\x.iqt", std::nullopt},
      {"C:\\temp\\..\\..\\x.iqt", std::nullopt},
      {"D:\\x.iqt", std::nullopt},
      {"1:\\x.iqt", std::nullopt},
      {"::x", std::nullopt},
  };
  for (const auto& [name, host] : cases) EXPECT_EQ(win::HostFilePath(name), host) << name;
}

TEST_F(DrivesTest, MapsHostPathsBackToDrivePaths) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {Host("C/Temp/debugbuf.txt"), "C:\\Temp\\debugbuf.txt"},
      {Host("C"), "C:\\"},
      {Host("C/Temp/../Temp/new.txt"), "C:\\Temp\\new.txt"},
      {Host("e.removable/data.bin"), "E:\\data.bin"},
      {Host("not-a-drive/x"), std::nullopt},
      {Host("C") + "x", std::nullopt},
      {"/etc/passwd", std::nullopt},
  };
  for (const auto& [host, drivePath] : cases) EXPECT_EQ(win::ToDrivePath(host), drivePath) << host;
  // Both directions agree.
  auto there = win::MapDrivePath("c:\\TEMP\\DEBUGBUF.TXT");
  ASSERT_TRUE(there.has_value());
  EXPECT_EQ(win::ToDrivePath(*there), "C:\\Temp\\debugbuf.txt");
}

TEST(DrivesFolder, DefaultsBelowTheUsersDataFolder) {
  {
    ScopedEnv drives(win::kDrivesVariable, nullptr);
    ScopedEnv data("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(win::DrivesFolder(), "/srv/data/tavik/drives");
  }
  ScopedEnv drives(win::kDrivesVariable, nullptr);
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(win::DrivesFolder(), "/home/someone/.local/share/tavik/drives");
}

}  // namespace
