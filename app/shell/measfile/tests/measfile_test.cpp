#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include <QPointer>

#include "filebrowser/unit_file.h"
#include "main_window_fake.h"
#include "shell/measfile.h"
#include "win/drives.h"

namespace tavik::testing {
namespace {

constexpr const char* kFunctions =
    "['Create', 'Destroy', 'SetBounds', 'ShowBrowser', 'BrowsePrev', 'BrowseNext', 'BrowseExpand', "
    "'BrowseCollapse', 'SetBrowserFilter', 'GetBrowserDirectory', 'SetBrowserDirectory', 'GetBrowserFile', "
    "'SetBrowserFile', 'RefreshBrowser', 'ShowSelector', 'SelectAbove', 'SelectBelow', 'SetSelectorFilter', "
    "'GetSelectorDirectory', 'SetSelectorDirectory', 'GetSelectorFile', 'SetSelectorFile', 'SetFolderVisible']";

// One call of every function that needs the form, with valid arguments.
constexpr const char* kFormCalls[] = {
    "SetBounds(0, 0, 10, 10)", "ShowBrowser()", "BrowsePrev()", "BrowseNext()", "BrowseExpand()",
    "BrowseCollapse()", "SetBrowserFilter('iqt')", "GetBrowserDirectory()", "SetBrowserDirectory('C:\\\\')",
    "GetBrowserFile()", "SetBrowserFile('C:\\\\a.iqt')", "RefreshBrowser()", "ShowSelector()", "SelectAbove()",
    "SelectBelow()", "SetSelectorFilter('iqt')", "GetSelectorDirectory()", "SetSelectorDirectory('C:\\\\')",
    "GetSelectorFile()", "SetSelectorFile('a.iqt')", "SetFolderVisible(1)"};

// Drive C: below a fresh temporary folder, holding C:\Data\Trace.iqt.
class MeasFileTest : public ModuleTest {
 protected:
  void FillMoreRows(ApplicationModules& rows) override { FillMeasFileRows(rows.measFile); }
  void SetUp() override {
    ModuleTest::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "measfile_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    drives = pattern;
    setenv(win::kDrivesVariable, drives.c_str(), 1);
    std::filesystem::create_directories(drives / "C" / "Data");
    std::ofstream(drives / "C" / "Data" / "Trace.iqt") << "x";
    Exec({"import measFile"});
  }
  void TearDown() override {
    unsetenv(win::kDrivesVariable);
    std::filesystem::remove_all(drives);
    ModuleTest::TearDown();
  }
  TFormFile* Form() { return dynamic_cast<TFormFile*>(module->Forms().FileForm()); }

  std::filesystem::path drives;
};

TEST_F(MeasFileTest, TableInOrderWithNamesAsDocumentation) {
  ExpectMethodTable("measFile", kFunctions, "SetBounds(1, 2)", "SetBounds");
}

TEST_F(MeasFileTest, EveryFunctionButCreateAndDestroyNeedsTheForm) {
  EXPECT_EQ(Eval("measFile.Destroy()"), "None");
  for (int round = 0; round < 2; ++round) {
    for (const char* call : kFormCalls) {
      const std::string result = Eval(std::string("measFile.") + call);
      EXPECT_NE(result.find("SystemError"), std::string::npos) << call << " " << result;
    }
    Exec({"measFile.Create(0, 0, 0, 0)"});
    for (const char* call : kFormCalls) {
      const std::string result = Eval(std::string("measFile.") + call);
      EXPECT_EQ(result.find("Error"), std::string::npos) << call << " " << result;
    }
    Exec({"measFile.Destroy()"});
    EXPECT_EQ(module->Forms().FileForm(), nullptr);
  }
}

TEST_F(MeasFileTest, CreateKeepsTheEarlierFormHiddenAndTheNewOneHidden) {
  Exec({"measFile.Create(0, 0, 0, 0)", "measFile.SetBounds(1, 1, 100, 100)"});
  QPointer<TFormFile> earlier(Form());
  ASSERT_TRUE(earlier);
  EXPECT_TRUE(earlier->isVisible());

  Exec({"measFile.Create(5, 6, 300, 200)"});
  TFormFile* created = Form();
  ASSERT_NE(created, earlier.data());
  EXPECT_FALSE(created->isVisible());
  EXPECT_EQ(created->OffsetX(), 5);
  EXPECT_EQ(created->OffsetY(), 6);
  ASSERT_TRUE(earlier);
  EXPECT_FALSE(earlier->isVisible());

  Exec({"measFile.SetBounds(10, 20, 0, 100)"});
  EXPECT_FALSE(created->isVisible());
  Exec({"measFile.SetBounds(10, 20, 300, 200)"});
  EXPECT_TRUE(created->isVisible());
  EXPECT_EQ(created->OffsetX(), 10);
  EXPECT_EQ(created->OffsetY(), 20);
  EXPECT_EQ(created->Width(), 300);
  EXPECT_EQ(created->Height(), 200);
}

TEST_F(MeasFileTest, DirectoriesAnswerOneOrZeroAndArgumentlessCallsIgnoreArguments) {
  Exec({"measFile.Create(0, 0, 300, 200)", "measFile.SetBrowserFilter('iqt')", "measFile.SetSelectorFilter('iqt')"});
  EXPECT_EQ(Eval("measFile.SetBrowserDirectory('C:\\\\Data')"), "1");
  EXPECT_EQ(Eval("measFile.SetBrowserDirectory('C:\\\\Missing')"), "0");
  EXPECT_EQ(Eval("measFile.GetBrowserDirectory()"), "C:\\Data");
  Exec({"measFile.SetBrowserFile('C:\\\\Data\\\\Trace.iqt')"});
  EXPECT_EQ(Eval("measFile.GetBrowserFile(5)"), "Trace.iqt");
  EXPECT_EQ(Eval("measFile.ShowSelector('any', 2)"), "None");
  EXPECT_TRUE(Form()->SHListView1->Visible());

  EXPECT_EQ(Eval("measFile.SetSelectorDirectory('C:\\\\Missing')"), "0");
  EXPECT_EQ(Eval("measFile.GetSelectorDirectory()"), "");
  EXPECT_EQ(Eval("measFile.SetSelectorDirectory('C:\\\\Data')"), "1");
  EXPECT_EQ(Eval("measFile.GetSelectorDirectory()"), "C:\\Data");
  Exec({"measFile.SetSelectorFile('Trace.iqt')"});
  EXPECT_EQ(Eval("measFile.GetSelectorFile()"), "Trace.iqt");
}

}  // namespace
}  // namespace tavik::testing
