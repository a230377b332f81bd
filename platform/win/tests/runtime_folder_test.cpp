/*
 * Checks which runtime folder is chosen and what counts as a private folder. The first test feeds
 * RuntimeFolder different XDG_RUNTIME_DIR settings; the second tries IsPrivateFolder on entries
 * made in a temporary folder.
 */
#include "win/runtime_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "temp_folder.h"

namespace {

TEST(RuntimeFolder, PrivateXdgFolderElseOneBelowTmp) {
  wintest::TempFolder runtime;  // made with mode 0700
  std::string why;
  {
    wintest::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().c_str());
    EXPECT_EQ(win::RuntimeFolder(why), runtime.path().string());
  }
  const std::string fallback = "/tmp/tavik-" + std::to_string(getuid());
  // With mode 0755 the folder accepted a moment ago is open to others and must now lead to the
  // fallback.
  ASSERT_EQ(chmod(runtime.path().c_str(), 0755), 0);
  for (const char* xdg : {runtime.path().c_str(), "relative/folder", static_cast<const char*>(nullptr)}) {
    wintest::ScopedEnv setting("XDG_RUNTIME_DIR", xdg);
    EXPECT_EQ(win::RuntimeFolder(why), fallback) << (xdg ? xdg : "unset") << ": " << why;
  }
  struct stat st{};
  // lstat does not follow links, so the mode checked below is that of the entry itself.
  ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(RuntimeFolder, OnlyRealFoldersClosedToOthersArePrivate) {
  wintest::TempFolder root;
  const std::filesystem::path folder = root.path() / "folder";
  const std::filesystem::path link = root.path() / "link";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::filesystem::create_directory_symlink(folder, link);
  root.Touch("file");
  std::string why;
  EXPECT_TRUE(win::IsPrivateFolder(folder, why));
  for (const std::filesystem::path& bad : {link, root.path() / "file", root.path() / "missing"}) {
    EXPECT_FALSE(win::IsPrivateFolder(bad, why)) << bad;
    EXPECT_NE(why.find(bad.string()), std::string::npos) << why;
  }
  // 0710 adds a single bit, search for the group, and that alone must end the privacy.
  ASSERT_EQ(chmod(folder.c_str(), 0710), 0);
  EXPECT_FALSE(win::IsPrivateFolder(folder, why));
}

}  // namespace
