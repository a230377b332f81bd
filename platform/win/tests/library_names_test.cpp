#include "win/library_names.h"

#include <gtest/gtest.h>

#include "temp_folder.h"
#include "win/clock.h"
#include "win/library.h"

namespace {

TEST(LibraryNames, FileNameDropsFolderAndWindowsEnding) {
  const std::pair<const char*, const char*> cases[] = {
      {"qvDrvC.dll", "qvDrvC.so"}, {"qvDrvC.DLL", "qvDrvC.so"}, {"QVDRVC", "QVDRVC.so"},
      {"qvDrvC.so", "qvDrvC.so"},  {"C:\\x\\qvCmn.dll", "qvCmn.so"}, {"a/b/GPIB-32.dll", "GPIB-32.so"},
      {".dll", ""},                {"", ""},
  };
  for (auto [name, file] : cases) EXPECT_EQ(win::LibraryFileName(name), file) << name;
}

TEST(LibraryNames, FindsTheCaseExactFileInTheFolder) {
  wintest::TempFolder folder;
  folder.Touch("qvDrvC.so");
  folder.Touch("qvCmn.so");
  folder.Touch("QVCMN.so");
  folder.Touch("Other.so/inner");  // a folder is no library
  const std::string dir = folder.path().string();
  const std::pair<const char*, const char*> cases[] = {
      {"qvDrvC.dll", "qvDrvC.so"}, {"QVDRVC", "qvDrvC.so"}, {"qvDrvC", "qvDrvC.so"},
      {"qvdrvc.SO", "qvDrvC.so"},  {"qvCmn", "qvCmn.so"},   {"QVCMN.dll", "QVCMN.so"},
      {"qvcmn", "QVCMN.so"},       {"other.dll", ""},       {"qvMath.dll", ""},
  };
  for (auto [name, file] : cases) EXPECT_EQ(win::FindLibraryFile(dir, name), file) << name;
  EXPECT_EQ(win::FindLibraryFile(dir + "/missing", "qvDrvC"), "");
}

TEST(LibraryNames, LoaderFollowsTheMap) {
  for (const char* name : {"winTestLibrary.dll", "WINTESTLIBRARY", "wintestlibrary.SO"}) {
    win::HMODULE module = win::LoadLibraryFromFolder(TAVIK_TEST_LIB_DIR, name);
    ASSERT_NE(module, nullptr) << name << ": " << win::LastLibraryError();
    auto add = reinterpret_cast<int (*)(int, int)>(win::GetProcAddress(module, "TestAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    win::FreeLibrary(module);
  }
}

TEST(LibraryNames, BareNamesLoadFromTheLayersOwnFolder) {
  // tavikwin itself lives in the stage folder, so its own name finds it.
  win::HMODULE module = win::LoadLibrary("TAVIKWIN.dll");
  ASSERT_NE(module, nullptr) << win::LastLibraryError();
  // The same loaded copy as the one this test links.
  EXPECT_EQ(win::GetProcAddress(module, "_ZN3win11timeGetTimeEv"),
            reinterpret_cast<void*>(&win::timeGetTime));
  win::FreeLibrary(module);
  EXPECT_EQ(win::LoadLibrary("noSuchLibraryAnywhere.dll"), nullptr);
  EXPECT_NE(win::LastLibraryError().find("noSuchLibraryAnywhere"), std::string::npos);
}

}  // namespace
