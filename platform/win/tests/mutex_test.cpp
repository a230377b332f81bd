#include "win/mutex.h"

#include <gtest/gtest.h>

#include <thread>

#include "child_process.h"
#include "win/named_objects.h"

namespace {

using win::WAIT_ABANDONED;
using win::WAIT_OBJECT_0;
using win::WAIT_TIMEOUT;
using wintest::UniqueName;

win::DWORD WaitFromOtherThread(win::NamedMutex& m, win::DWORD timeoutMs, bool release = true) {
  win::DWORD result = win::WAIT_FAILED;
  std::thread([&] {
    result = m.Wait(timeoutMs);
    if (release && (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)) m.Release();
  }).join();
  return result;
}

TEST(NamedMutex, RecursiveWithinAThreadAndExclusiveAcrossThreads) {
  auto m = win::NamedMutex::Create(UniqueName("recursive"));
  ASSERT_NE(m, nullptr) << win::LastObjectError();
  EXPECT_EQ(m->Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(m->Wait(win::INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitFromOtherThread(*m, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitFromOtherThread(*m, 20), WAIT_TIMEOUT);
  EXPECT_TRUE(m->Release());
  EXPECT_EQ(WaitFromOtherThread(*m, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(m->Release());
  EXPECT_FALSE(m->Release());
  EXPECT_EQ(WaitFromOtherThread(*m, 0), WAIT_OBJECT_0);
}

TEST(NamedMutex, OnlyTheOwnerReleases) {
  auto m = win::NamedMutex::Create(UniqueName("owner"));
  ASSERT_EQ(m->Wait(0), WAIT_OBJECT_0);
  bool released = true;
  std::thread([&] { released = m->Release(); }).join();
  EXPECT_FALSE(released);
  EXPECT_TRUE(m->Release());
}

TEST(NamedMutex, InitialOwnerOnlyForTheCreator) {
  const std::string name = UniqueName("initial");
  EXPECT_EQ(win::NamedMutex::Open(name), nullptr);
  auto m = win::NamedMutex::Create(name, true);
  EXPECT_EQ(WaitFromOtherThread(*m, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(m->Release());
  bool existed = false;
  std::unique_ptr<win::NamedMutex> second;
  std::thread([&] { second = win::NamedMutex::Create(name, true, &existed); }).join();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(existed);
  EXPECT_EQ(m->Wait(0), WAIT_OBJECT_0);
  m->Release();
}

TEST(NamedMutex, ThreadEndingWhileOwnerAbandonsIt) {
  auto m = win::NamedMutex::Create(UniqueName("thread-abandon"));
  EXPECT_EQ(WaitFromOtherThread(*m, 0, false), WAIT_OBJECT_0);
  EXPECT_EQ(m->Wait(1000), WAIT_ABANDONED);
  EXPECT_TRUE(m->Release());
  EXPECT_EQ(m->Wait(0), WAIT_OBJECT_0);
  EXPECT_TRUE(m->Release());
}

TEST(NamedMutex, ExcludesOtherProcessesAndIsAbandonedByAKilledOne) {
  const std::string name = UniqueName("process");
  auto m = win::NamedMutex::Create(name);
  wintest::Pipe toParent, toChild;
  pid_t child = wintest::StartChild([&] {
    auto theirs = win::NamedMutex::Open(name);
    if (!theirs || theirs->Wait(5000) != WAIT_OBJECT_0) return 1;
    toParent.Send('h');
    if (toChild.Receive() != 'k') return 2;
    wintest::KillSelf();
  });
  ASSERT_EQ(toParent.Receive(), 'h');
  EXPECT_EQ(m->Wait(0), WAIT_TIMEOUT);
  toChild.Send('k');
  EXPECT_EQ(wintest::WaitChild(child), 128 + SIGKILL);
  EXPECT_EQ(m->Wait(5000), WAIT_ABANDONED);
  EXPECT_TRUE(m->Release());
  // Still a working mutex for the processes that follow.
  EXPECT_EQ(wintest::RunInChild([&] {
              auto theirs = win::NamedMutex::Open(name);
              if (!theirs || theirs->Wait(0) != WAIT_OBJECT_0) return 1;
              return theirs->Release() ? 0 : 2;
            }),
            0);
}

TEST(NamedMutex, ClosingWhileOwnedFreesItForOthers) {
  const std::string name = UniqueName("closed");
  auto keeper = win::NamedMutex::Create(name);
  {
    auto m = win::NamedMutex::Open(name);
    ASSERT_EQ(m->Wait(0), WAIT_OBJECT_0);
    ASSERT_EQ(m->Wait(0), WAIT_OBJECT_0);
  }
  EXPECT_EQ(WaitFromOtherThread(*keeper, 0), WAIT_OBJECT_0);
}

}  // namespace
