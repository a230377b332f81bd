/*
 * Runs CopyHostFile on real files in a fresh folder per test, which TearDown removes, and compares
 * the result, the destination's content and the names left in the folder. The full and the
 * read-only disk are real too: a child process mounts a small file system of its own, copies onto
 * it and sends the result back through a pipe. Where mounting is not allowed, that test is
 * skipped.
 */
#include "cmn/file_copy.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class FileCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char pattern[] = "/tmp/cmn-copy-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const std::string& name) const { return (dir / name).string(); }
  static void write(const std::string& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
  }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Nothing but the named files is left in the folder (no temporary copy).
  void expectOnly(std::initializer_list<std::string> names) const {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
      ++count;
      EXPECT_NE(std::find(names.begin(), names.end(), entry.path().filename()), names.end())
          << entry.path();
    }
    // Names in a folder are distinct, so with no stranger found an equal count means that none is
    // missing.
    EXPECT_EQ(count, names.size());
  }

  fs::path dir;
};

TEST_F(FileCopyTest, CopiesContentAndPermissions) {
  std::string content(200000, '\0');
  // 200000 bytes need four rounds of the 64 KiB copy buffer. The i / 300 term keeps the pattern
  // from repeating every 256 bytes, which would make a block written at the wrong place look
  // right.
  for (size_t i = 0; i < content.size(); ++i) content[i] = char(i * 7 + i / 300);
  write(path("a"), content);
  // Differs from the 0600 of a fresh temporary file, so the check below fails if the permissions
  // are not carried over.
  chmod(path("a").c_str(), 0640);
  EXPECT_EQ(cmn::CopyHostFile(path("a"), path("b"), true), cmn::kCopyOk);
  EXPECT_EQ(read(path("b")), content);
  struct stat info {};
  ASSERT_EQ(stat(path("b").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  expectOnly({"a", "b"});
}

TEST_F(FileCopyTest, ExistingTarget) {
  write(path("a"), "new");
  write(path("b"), "old");
  EXPECT_EQ(cmn::CopyHostFile(path("a"), path("b"), true), cmn::kCopyFailed);
  EXPECT_EQ(read(path("b")), "old");
  EXPECT_EQ(cmn::CopyHostFile(path("a"), path("b"), false), cmn::kCopyOk);
  EXPECT_EQ(read(path("b")), "new");
  expectOnly({"a", "b"});
}

TEST_F(FileCopyTest, OtherFailures) {
  write(path("a"), "x");
  fs::create_directory(path("sub"));
  // In turn: no source; no folder for the temporary; a source that opens but is no regular file;
  // and a directory as target, where only the final rename fails and the finished temporary must
  // be removed.
  EXPECT_EQ(cmn::CopyHostFile(path("missing"), path("b"), false), cmn::kCopyFailed);
  EXPECT_EQ(cmn::CopyHostFile(path("a"), path("nofolder/b"), false), cmn::kCopyFailed);
  EXPECT_EQ(cmn::CopyHostFile(path("sub"), path("b"), false), cmn::kCopyFailed);
  EXPECT_EQ(cmn::CopyHostFile(path("a"), path("sub"), false), cmn::kCopyFailed);
  expectOnly({"a", "sub"});
  EXPECT_TRUE(fs::is_empty(path("sub")));
}

// Runs a copy in a child with a private mount namespace, where a small or
// read-only file system can be mounted on `folder` without touching the
// machine's. The copy's result, or nothing when the child could not set
// itself up (no right to mount here).
std::optional<int32_t> copyOnOwnMount(const std::string& folder, unsigned long flags,
                                      const std::string& options, const std::string& source) {
  int channel[2];
  if (pipe(channel) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    // Means "no mount" to the parent, so it must stay different from the copy results.
    int32_t result = 1;
    // Making the mounts private keeps the new one from spreading to the parent's namespace. It
    // disappears when the child ends, so nothing is unmounted.
    if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount("tmpfs", folder.c_str(), "tmpfs", flags, options.c_str()) == 0) {
      result = cmn::CopyHostFile(source, folder + "/b", false);
    }
    if (write(channel[1], &result, sizeof result) != sizeof result) _exit(2);
    // _exit leaves without running the exit handlers and stream flushes inherited from the test
    // program.
    _exit(0);
  }
  // With its own write end open, the parent would wait in read forever if the child died without
  // writing.
  close(channel[1]);
  int32_t result = 1;
  const bool got = read(channel[0], &result, sizeof result) == sizeof result;
  close(channel[0]);
  waitpid(child, nullptr, 0);
  if (!got || result == 1) return std::nullopt;
  return result;
}

TEST_F(FileCopyTest, DiskFullAndWriteProtected) {
  write(path("a"), std::string(256 * 1024, 'x'));
  fs::create_directory(path("mnt"));
  // 256 KiB cannot fit into 64 KiB, so a write fails partway with ENOSPC. The source lies outside
  // the mount and stays readable.
  const std::optional<int32_t> full = copyOnOwnMount(path("mnt"), 0, "size=64k", path("a"));
  if (!full) GTEST_SKIP() << "no right to mount a file system here";
  EXPECT_EQ(*full, cmn::kCopyDiskFull);
  // Here creating the temporary already fails, with EROFS.
  EXPECT_EQ(copyOnOwnMount(path("mnt"), MS_RDONLY, "", path("a")), cmn::kCopyWriteProtected);
  EXPECT_TRUE(fs::is_empty(path("mnt")));
}

}  // namespace
