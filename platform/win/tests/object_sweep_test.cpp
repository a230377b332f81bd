// Objects whose every holder ended are cleared when a process loads the
// layer; objects someone still holds, objects under another name prefix and
// objects that are not plainly ours stay.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_folder.h"
#include "win/event.h"
#include "win/file_mapping.h"
#include "win/named_objects.h"
#include "win/object_seams.h"

namespace {

using wintest::HostObjectExists;

constexpr size_t kSize = 32;

std::string Prefix(const char* what) { return what + std::to_string(getpid()) + "-"; }

void KillAtMarkedDead(win::ObjectStep step) {
  if (step == win::ObjectStep::MarkedDead) wintest::KillSelf();
}

// Starts this test program again, running no test: only what loading the
// layer does happens.
int LoadLayerInFreshProcess() {
  return wintest::RunInChild([] {
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    execl("/proc/self/exe", "layer-load", "--gtest_filter=-*", static_cast<char*>(nullptr));
    return 127;
  });
}

TEST(ObjectSweep, OnlyObjectsWhoseHoldersAllEndedAreCleared) {
  wintest::ScopedEnv prefix(win::kObjectPrefixVariable, Prefix("sweep").c_str());
  const std::string otherPrefix = Prefix("other");

  // A process that died while closing, after marking its object dead.
  const std::string halfClosed = win::HostObjectName("half-closed");
  ASSERT_EQ(wintest::RunInChild([] {
              auto mapping = win::FileMapping::Create("half-closed", kSize);
              if (!mapping) return 1;
              win::SetObjectStepHook(KillAtMarkedDead);
              mapping.reset();
              return 2;
            }),
            128 + SIGKILL);

  // A holder that this process takes as ended while it keeps running, so
  // that no other process clears its objects before this test looks.
  wintest::Pipe ready, finish;
  pid_t holder = wintest::StartChild([&] {
    auto abandoned = win::FileMapping::Create("abandoned", kSize);
    auto event = win::NamedEvent::Create("event", true, false);
    auto shared = win::FileMapping::Create("shared", kSize);
    auto openToOthers = win::FileMapping::Create("open-to-others", kSize);
    setenv(win::kObjectPrefixVariable, otherPrefix.c_str(), 1);
    auto otherPrefixed = win::FileMapping::Create("abandoned", kSize);
    if (!abandoned || !event || !shared || !openToOthers || !otherPrefixed) return 1;
    std::strcpy(static_cast<char*>(abandoned->Data()), "old");
    ready.Send('r');
    return finish.Receive() == 'f' ? 0 : 2;
  });
  ASSERT_EQ(ready.Receive(), 'r');
  auto shared = win::FileMapping::Open("shared");
  ASSERT_NE(shared, nullptr) << win::LastObjectError();
  const std::string openToOthers = win::HostObjectName("open-to-others");
  ASSERT_EQ(chmod(("/dev/shm" + openToOthers).c_str(), 0660), 0);
  std::string otherPrefixed;
  {
    wintest::ScopedEnv other(win::kObjectPrefixVariable, otherPrefix.c_str());
    otherPrefixed = win::HostObjectName("abandoned");
  }

  struct Expectation {
    std::string hostName;
    bool kept;
  };
  const std::vector<Expectation> expectations = {
      {win::HostObjectName("abandoned"), false},
      {win::HostObjectName("event"), false},
      {halfClosed, false},
      {win::HostObjectName("shared"), true},  // this process still holds it
      {openToOthers, true},
      {otherPrefixed, true},
  };
  // The half-closed object may have been cleared already by a process that
  // started meanwhile; the others are held by a running process until now.
  for (const Expectation& e : expectations) {
    if (e.hostName != halfClosed) {
      ASSERT_TRUE(HostObjectExists(e.hostName)) << e.hostName;
    }
  }

  win::SetHolderTakenAsEnded(holder);
  // Seen as a process of another user, nothing here is its to clear.
  win::SetExpectedObjectOwner(geteuid() + 1);
  win::SweepStaleObjects();
  win::SetExpectedObjectOwner(std::nullopt);
  EXPECT_TRUE(HostObjectExists(win::HostObjectName("abandoned")));
  EXPECT_TRUE(HostObjectExists(win::HostObjectName("event")));

  EXPECT_FALSE(win::FileMapping::Open("no such object"));
  const std::string error = win::LastObjectError();
  win::SweepStaleObjects();
  win::SetHolderTakenAsEnded(std::nullopt);
  EXPECT_EQ(win::LastObjectError(), error);
  for (const Expectation& e : expectations) {
    EXPECT_EQ(HostObjectExists(e.hostName), e.kept) << e.hostName;
  }

  // The cleared name starts afresh.
  bool existed = true;
  auto fresh = win::FileMapping::Create("abandoned", kSize, &existed);
  ASSERT_NE(fresh, nullptr) << win::LastObjectError();
  EXPECT_FALSE(existed);
  EXPECT_EQ(static_cast<const char*>(fresh->Data())[0], 0);

  finish.Send('f');
  EXPECT_EQ(wintest::WaitChild(holder), 0);
  // Its end left the successor alone and took its other objects along.
  EXPECT_TRUE(HostObjectExists(win::HostObjectName("abandoned")));
  EXPECT_FALSE(HostObjectExists(openToOthers));
  EXPECT_FALSE(HostObjectExists(otherPrefixed));
}

TEST(ObjectSweep, ProcessLoadingTheLayerClearsAbandonedObjects) {
  wintest::ScopedEnv prefix(win::kObjectPrefixVariable, Prefix("load").c_str());
  const std::string left = win::HostObjectName("left");
  wintest::Pipe created;
  ASSERT_EQ(wintest::RunInChild([&] {
              auto mapping = win::FileMapping::Create("left", kSize);
              if (!mapping) return 1;
              created.Send('c');
              wintest::KillSelf();
            }),
            128 + SIGKILL);
  ASSERT_EQ(created.Receive(), 'c');
  auto live = win::FileMapping::Create("live", kSize);
  ASSERT_NE(live, nullptr) << win::LastObjectError();

  ASSERT_EQ(LoadLayerInFreshProcess(), 0);
  EXPECT_FALSE(HostObjectExists(left));
  EXPECT_TRUE(HostObjectExists(win::HostObjectName("live")));
}

}  // namespace
