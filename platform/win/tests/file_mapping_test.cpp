#include "win/file_mapping.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "child_process.h"
#include "win/event.h"
#include "win/named_objects.h"

namespace {

using wintest::HostObjectExists;
using wintest::UniqueName;

TEST(FileMapping, CreatorFixesSizeAndOpenersShareTheBytes) {
  const std::string name = UniqueName("block");
  bool existed = true;
  auto first = win::FileMapping::Create(name, 100, &existed);
  ASSERT_NE(first, nullptr) << win::LastObjectError();
  EXPECT_FALSE(existed);
  EXPECT_EQ(first->Size(), 100u);
  const auto* bytes = static_cast<const unsigned char*>(first->Data());
  for (size_t i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0) << i;

  auto second = win::FileMapping::Create(name, 5000, &existed);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(existed);
  EXPECT_EQ(second->Size(), 100u);
  std::memcpy(second->Data(), "shared", 6);
  EXPECT_EQ(std::memcmp(first->Data(), "shared", 6), 0);

  auto opened = win::FileMapping::Open(name);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->Size(), 100u);
}

TEST(FileMapping, MissingOrSizelessIsRefusedWithAReason) {
  const std::string name = UniqueName("missing");
  EXPECT_EQ(win::FileMapping::Open(name), nullptr);
  EXPECT_NE(win::LastObjectError().find(name), std::string::npos);
  EXPECT_EQ(win::FileMapping::Create(name, 0), nullptr);
  EXPECT_FALSE(HostObjectExists(win::HostObjectName(name)));
  EXPECT_EQ(win::FileMapping::Create(std::string(300, 'x'), 10), nullptr);
}

TEST(FileMapping, AnotherKindUnderTheNameIsRefused) {
  const std::string name = UniqueName("kind");
  auto mapping = win::FileMapping::Create(name, 64);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(win::NamedEvent::Create(name, false, false), nullptr);
  EXPECT_NE(win::LastObjectError().find("another kind"), std::string::npos);
}

TEST(FileMapping, LivesInAPrivateHostObjectUntilTheLastHolderCloses) {
  const std::string name = UniqueName("life");
  const std::string host = win::HostObjectName(name);
  EXPECT_EQ(host.rfind("/tavik-" + std::to_string(getuid()) + "-", 0), 0u) << host;
  auto a = win::FileMapping::Create(name, 16);
  auto b = win::FileMapping::Open(name);
  ASSERT_NE(b, nullptr);
  mode_t mode = 0;
  ASSERT_TRUE(HostObjectExists(host, &mode));
  EXPECT_EQ(mode, 0600u);
  a.reset();
  EXPECT_TRUE(HostObjectExists(host));
  b.reset();
  EXPECT_FALSE(HostObjectExists(host));
}

TEST(FileMapping, HostNamesCarryThePrefixAndEscapeOtherCharacters) {
  const char* old = std::getenv(win::kObjectPrefixVariable);
  std::string saved = old ? old : "";
  setenv(win::kObjectPrefixVariable, "ci7_", 1);
  std::string host = win::HostObjectName("Global\\a/b c");
  if (old) {
    setenv(win::kObjectPrefixVariable, saved.c_str(), 1);
  } else {
    unsetenv(win::kObjectPrefixVariable);
  }
  EXPECT_EQ(host, "/tavik-" + std::to_string(getuid()) + "-ci7_Global%5Ca%2Fb%20c");
  EXPECT_EQ(win::HostObjectName(""), "");
}

TEST(FileMapping, BytesCrossToAnotherProcessWhichKeepsTheObjectAlive) {
  const std::string name = UniqueName("cross");
  wintest::Pipe toParent, toChild;
  pid_t child = wintest::StartChild([&] {
    auto mine = win::FileMapping::Create(name, 32);
    if (!mine) return 1;
    std::memcpy(mine->Data(), "from child", 10);
    toParent.Send('w');
    if (toChild.Receive() != 'c') return 2;  // the parent closed its handle
    return std::memcmp(mine->Data(), "from parent", 11) == 0 ? 0 : 3;
  });
  ASSERT_EQ(toParent.Receive(), 'w');
  {
    bool existed = false;
    auto theirs = win::FileMapping::Create(name, 8, &existed);
    ASSERT_NE(theirs, nullptr);
    EXPECT_TRUE(existed);
    EXPECT_EQ(theirs->Size(), 32u);
    EXPECT_EQ(std::memcmp(theirs->Data(), "from child", 10), 0);
    std::memcpy(theirs->Data(), "from parent", 11);
  }
  EXPECT_TRUE(HostObjectExists(win::HostObjectName(name)));
  toChild.Send('c');
  EXPECT_EQ(wintest::WaitChild(child), 0);
  EXPECT_FALSE(HostObjectExists(win::HostObjectName(name)));
}

TEST(FileMapping, ObjectLeftByAKilledProcessStartsAfresh) {
  const std::string name = UniqueName("crash");
  int status = wintest::RunInChild([&] {
    auto mine = win::FileMapping::Create(name, 32);
    if (!mine) return 1;
    std::memcpy(mine->Data(), "stale", 5);
    wintest::KillSelf();
  });
  ASSERT_EQ(status, 128 + SIGKILL);
  // The object stays behind until an opener or a process loading the layer
  // (another test, perhaps) clears it; either way the next create starts afresh.
  bool existed = true;
  auto fresh = win::FileMapping::Create(name, 64, &existed);
  ASSERT_NE(fresh, nullptr) << win::LastObjectError();
  EXPECT_FALSE(existed);
  EXPECT_EQ(fresh->Size(), 64u);
  EXPECT_EQ(static_cast<const char*>(fresh->Data())[0], 0);
  // Nobody holds it any more, so a plain open finds nothing.
  fresh.reset();
  EXPECT_EQ(wintest::RunInChild([&] {
              auto mine = win::FileMapping::Create(name, 8);
              if (!mine) return 1;
              wintest::KillSelf();
            }),
            128 + SIGKILL);
  EXPECT_EQ(win::FileMapping::Open(name), nullptr);
  EXPECT_FALSE(HostObjectExists(win::HostObjectName(name)));
}

}  // namespace
