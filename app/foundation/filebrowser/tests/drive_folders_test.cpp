#include "filebrowser/drive_folders.h"

#include "browser_fixture.h"

namespace tavik::testing {
namespace {

using files::FolderItem;

TEST(MatchesFilter, ExtensionsAnyCaseOrEverything) {
  struct Case {
    const char* filter;
    const char* name;
    bool matches;
  } cases[] = {
      {"", "a.iqt", false},        {"*", "a.iqt", true},          {"*", "noext", true},
      {"iqt,csv", "a.iqt", true},  {"iqt,csv", "A.CSV", true},    {"IQT", "trace.iqt", true},
      {"iqt,csv", "a.txt", false}, {"iqt", "a.iqt.txt", false},   {"iqt", "iqt", false},
      {"txt,*", "x.bin", true},    {"iq", "a.iqt", false},        {"csv", "x.tar.csv", true},
  };
  for (const Case& c : cases) EXPECT_EQ(files::MatchesFilter(c.filter, c.name), c.matches) << c.filter << " " << c.name;
}

TEST(PathText, JoinExtractAndFolder) {
  EXPECT_EQ(files::JoinPath("C:\\", "a"), "C:\\a");
  EXPECT_EQ(files::JoinPath("C:\\temp", "a"), "C:\\temp\\a");
  EXPECT_EQ(files::ExtractFilePath("C:\\temp\\a.iqt"), "C:\\temp\\");
  EXPECT_EQ(files::ExtractFilePath("C:a.iqt"), "C:");
  EXPECT_EQ(files::ExtractFilePath("a.iqt"), "");
  EXPECT_EQ(files::FolderOfFile("C:\\temp\\a.iqt"), "C:\\temp");
  EXPECT_EQ(files::FolderOfFile("C:\\a.iqt"), "C:\\");
}

TEST(SizeText, KilobytesRoundedUpByOneInEightCharacters) {
  struct Case {
    int64_t size;
    const char* text;
  } cases[] = {{0, "       1KB"}, {1023, "       1KB"}, {1024, "       2KB"}, {5000, "       5KB"},
               {int64_t(5) << 32, "20971521KB"}, {int64_t(1) << 40, "1073741825KB"}};
  for (const Case& c : cases) EXPECT_EQ(files::SizeText(c.size), c.text) << c.size;
}

class DriveFoldersTest : public DriveTest {};

TEST_F(DriveFoldersTest, DrivesAndEnterableFolders) {
  EXPECT_EQ(files::DriveRootPaths(), (std::vector<std::string>{"C:\\", "D:\\"}));
  EXPECT_TRUE(files::CanEnter("C:\\"));
  EXPECT_TRUE(files::CanEnter("c:/data/deep"));
  EXPECT_FALSE(files::CanEnter("C:\\Missing"));
  EXPECT_FALSE(files::CanEnter("C:\\root.iqt"));
  EXPECT_FALSE(files::CanEnter("E:\\"));
  EXPECT_FALSE(files::CanEnter("not a path"));
  EXPECT_EQ(files::CanonicalDrivePath("c:/DATA/deep"), "C:\\Data\\Deep");
  EXPECT_EQ(files::CanonicalDrivePath("C:\\Missing"), std::nullopt);
}

TEST_F(DriveFoldersTest, ReadFolderMatchesTheOracle) {
  for (const char* filter : {"", "*", "iqt,csv", "IQT,Csv"}) {
    for (bool folders : {false, true}) {
      std::optional<std::vector<FolderItem>> items = files::ReadFolder("C:\\Data", filter, folders);
      ASSERT_TRUE(items);
      std::string listing;
      for (const FolderItem& item : *items) {
        ASSERT_TRUE(item.size && item.modified);
        listing += item.name + "|" + files::SizeText(*item.size) + "|" + files::ModifiedText(*item.modified) + "\n";
        EXPECT_EQ(item.path, "C:\\Data\\" + item.name);
      }
      EXPECT_EQ(listing, Python(ListingScript((c / "Data").string(), filter, folders))) << filter << folders;
    }
  }
  EXPECT_FALSE(files::ReadFolder("C:\\Missing", "*", true));
  EXPECT_FALSE(files::ReadFolder("C:\\root.iqt", "*", true));
}

}  // namespace
}  // namespace tavik::testing
