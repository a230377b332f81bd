#include "win/library.h"

#include <gtest/gtest.h>

namespace {

using AddFunction = int (*)(int, int);

TEST(Library, LoadsByNameFromFolderAndCallsExport) {
  win::HMODULE module = win::LoadLibraryFromFolder(TAVIK_TEST_LIB_DIR, "winTestLibrary.so");
  ASSERT_NE(module, nullptr) << win::LastLibraryError();
  auto add = reinterpret_cast<AddFunction>(win::GetProcAddress(module, "TestAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(40, 2), 42);
  EXPECT_TRUE(win::FreeLibrary(module));
}

TEST(Library, MissingLibraryGivesClearError) {
  EXPECT_EQ(win::LoadLibraryFromFolder(TAVIK_TEST_LIB_DIR, "noSuchLibrary.so"), nullptr);
  EXPECT_NE(win::LastLibraryError().find("noSuchLibrary.so"), std::string::npos);
}

TEST(Library, MissingOrHiddenNameGivesClearError) {
  win::HMODULE module = win::LoadLibraryFromFolder(TAVIK_TEST_LIB_DIR, "winTestLibrary.so");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(win::GetProcAddress(module, "TestHidden"), nullptr);
  EXPECT_NE(win::LastLibraryError().find("TestHidden"), std::string::npos);
  EXPECT_EQ(win::GetProcAddress(module, "NoSuchName"), nullptr);
  win::FreeLibrary(module);
}

TEST(Library, NullModuleIsRefused) {
  EXPECT_EQ(win::GetProcAddress(nullptr, "TestAdd"), nullptr);
  EXPECT_FALSE(win::FreeLibrary(nullptr));
}

}  // namespace
