/*
 * Checks shared blocks through two handles in one process and looks at the host's shared-memory
 * directory to see when a block really appears and vanishes. The cases cover creation against
 * reopening, shared contents, release of an older handle and a refused size.
 */
#include "tavik/shared_block.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "win/named_objects.h"

namespace {

// The process id keeps test runs that overlap from meeting each other's blocks.
std::string BlockName() { return "SharedBlockTest" + std::to_string(getpid()); }

bool HostObjectExists(const std::string& name) {
  struct stat st{};
  return stat(("/dev/shm" + win::HostObjectName(name)).c_str(), &st) == 0;
}

TEST(SharedBlock, OpensUnderTheTavikPrefixAndReportsCreation) {
  tavik::SharedBlockHandle first, second;
  bool created = false;
  void* a = tavik::OpenSharedBlock(created, first, 128, BlockName());
  ASSERT_NE(a, nullptr) << win::LastObjectError();
  EXPECT_TRUE(created);
  EXPECT_TRUE(HostObjectExists("Tavik_" + BlockName()));
  void* b = tavik::OpenSharedBlock(created, second, 4096, BlockName());
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(created);
  // Asking for 4096 bytes does not enlarge the block made with 128.
  EXPECT_EQ(second->Size(), 128u);
  std::memcpy(a, "block", 5);
  EXPECT_EQ(std::memcmp(b, "block", 5), 0);

  tavik::CloseSharedBlock(first, a);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(a, nullptr);
  tavik::CloseSharedBlock(first, a);  // closing nothing is fine
  tavik::CloseSharedBlock(second, b);
  // The name goes once the second and last handle is closed.
  EXPECT_FALSE(HostObjectExists("Tavik_" + BlockName()));
}

TEST(SharedBlock, ReopeningReleasesTheOldHandleAndFailureLeavesNone) {
  tavik::SharedBlockHandle handle;
  bool created = false;
  ASSERT_NE(tavik::OpenSharedBlock(created, handle, 16, BlockName() + "a"), nullptr);
  ASSERT_NE(tavik::OpenSharedBlock(created, handle, 16, BlockName() + "b"), nullptr);
  EXPECT_FALSE(HostObjectExists("Tavik_" + BlockName() + "a"));
  // A size of 0 is refused, yet block b is already released by then.
  EXPECT_EQ(tavik::OpenSharedBlock(created, handle, 0, BlockName() + "c"), nullptr);
  EXPECT_FALSE(created);
  EXPECT_EQ(handle, nullptr);
  EXPECT_FALSE(HostObjectExists("Tavik_" + BlockName() + "b"));
}

}  // namespace
