#include "win/event.h"

#include <gtest/gtest.h>

#include <thread>

#include "child_process.h"
#include "win/named_objects.h"

namespace {

using win::WAIT_FAILED;
using win::WAIT_OBJECT_0;
using win::WAIT_TIMEOUT;
using wintest::UniqueName;

TEST(NamedEvent, AutoAndManualResetTable) {
  struct Case {
    bool manual;
    bool initiallySet;
    win::DWORD afterCreate, secondWait, afterSet, afterSetAgain, afterReset;
  };
  const Case cases[] = {
      {false, false, WAIT_TIMEOUT, WAIT_TIMEOUT, WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {false, true, WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {true, false, WAIT_TIMEOUT, WAIT_TIMEOUT, WAIT_OBJECT_0, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {true, true, WAIT_OBJECT_0, WAIT_OBJECT_0, WAIT_OBJECT_0, WAIT_OBJECT_0, WAIT_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manual << " set " << c.initiallySet);
    for (const std::string& name : {UniqueName("table"), std::string()}) {
      auto e = win::NamedEvent::Create(name, c.manual, c.initiallySet);
      ASSERT_NE(e, nullptr) << win::LastObjectError();
      EXPECT_EQ(e->IsManualReset(), c.manual);
      EXPECT_EQ(e->Wait(0), c.afterCreate);
      EXPECT_EQ(e->Wait(0), c.secondWait);
      e->Set();
      EXPECT_EQ(e->Wait(0), c.afterSet);
      EXPECT_EQ(e->Wait(0), c.afterSetAgain);
      e->Set();
      e->Reset();
      EXPECT_EQ(e->Wait(0), c.afterReset);
    }
  }
}

TEST(NamedEvent, OpeningKeepsTheCreatorsKindAndState) {
  const std::string name = UniqueName("keep");
  EXPECT_EQ(win::NamedEvent::Open(name), nullptr);
  auto creator = win::NamedEvent::Create(name, true, true);
  bool existed = false;
  auto second = win::NamedEvent::Create(name, false, false, &existed);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(existed);
  EXPECT_TRUE(second->IsManualReset());
  EXPECT_EQ(second->Wait(0), WAIT_OBJECT_0);
  auto opened = win::NamedEvent::Open(name);
  ASSERT_NE(opened, nullptr);
  opened->Reset();
  EXPECT_EQ(creator->Wait(0), WAIT_TIMEOUT);
}

TEST(NamedEvent, SeveralEventsWaitInListOrderAndTakeOnlyTheWinner) {
  auto a = win::NamedEvent::Create(UniqueName("pa"), false, false);
  auto b = win::NamedEvent::Create(UniqueName("pb"), false, false);
  auto c = win::NamedEvent::Create(UniqueName("pc"), true, false);
  win::NamedEvent* list[] = {a.get(), b.get(), c.get()};
  c->Set();
  a->Set();
  EXPECT_EQ(win::WaitForEvents(list, 0), WAIT_OBJECT_0 + 0);
  EXPECT_EQ(win::WaitForEvents(list, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(win::WaitForEvents(list, 0), WAIT_OBJECT_0 + 2);  // manual: stays set
  c->Reset();
  EXPECT_EQ(win::WaitForEvents(list, 0), WAIT_TIMEOUT);
  EXPECT_EQ(win::WaitForEvents(list, 5), WAIT_TIMEOUT);
  b->Set();
  EXPECT_EQ(win::WaitForEvents(list, win::INFINITE), WAIT_OBJECT_0 + 1);
}

TEST(NamedEvent, BadListsFail) {
  auto a = win::NamedEvent::Create("", false, true);
  win::NamedEvent* withNull[] = {a.get(), nullptr};
  EXPECT_EQ(win::WaitForEvents(withNull, 0), WAIT_FAILED);
  EXPECT_EQ(win::WaitForEvents({}, 0), WAIT_FAILED);
  std::vector<win::NamedEvent*> tooMany(65, a.get());
  EXPECT_EQ(win::WaitForEvents(tooMany, 0), WAIT_FAILED);
  EXPECT_EQ(a->Wait(0), WAIT_OBJECT_0);  // none of the failures took the signal
}

TEST(NamedEvent, BlockedWaitEndsWhenAnotherThreadSets) {
  auto quiet = win::NamedEvent::Create(UniqueName("quiet"), false, false);
  auto e = win::NamedEvent::Create(UniqueName("thread"), false, false);
  win::NamedEvent* list[] = {quiet.get(), e.get()};
  std::thread setter([&] { e->Set(); });
  EXPECT_EQ(win::WaitForEvents(list, 10000), WAIT_OBJECT_0 + 1);
  setter.join();
}

TEST(NamedEvent, BlockedWaitEndsWhenAnotherProcessSets) {
  const std::string name = UniqueName("process");
  auto e = win::NamedEvent::Create(name, false, false);
  wintest::Pipe go;
  pid_t child = wintest::StartChild([&] {
    auto theirs = win::NamedEvent::Open(name);
    if (!theirs) return 1;
    if (go.Receive() != 'g') return 2;
    theirs->Set();
    return 0;
  });
  go.Send('g');
  EXPECT_EQ(e->Wait(10000), WAIT_OBJECT_0);
  EXPECT_EQ(wintest::WaitChild(child), 0);
}

TEST(NamedEvent, SetStateIsGoneWithTheLastHolder) {
  const std::string name = UniqueName("stopping");
  win::NamedEvent::Create(name, true, false)->Set();  // created, set, closed
  bool existed = true;
  auto next = win::NamedEvent::Create(name, true, false, &existed);
  EXPECT_FALSE(existed);
  EXPECT_EQ(next->Wait(0), WAIT_TIMEOUT);
}

TEST(NamedEvent, KilledHolderOrWaiterLeavesTheEventUsable) {
  const std::string name = UniqueName("killed");
  // A holder that set the event and died: the next start finds it fresh.
  ASSERT_EQ(wintest::RunInChild([&]() -> int {
              win::NamedEvent::Create(name, true, true).release();
              wintest::KillSelf();
            }),
            128 + SIGKILL);
  bool existed = true;
  auto e = win::NamedEvent::Create(name, false, false, &existed);
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(existed);
  EXPECT_EQ(e->Wait(0), WAIT_TIMEOUT);
  // A waiter killed in the middle of its wait takes nothing with it.
  wintest::Pipe waiting;
  pid_t child = wintest::StartChild([&] {
    auto theirs = win::NamedEvent::Open(name);
    if (!theirs) return 1;
    waiting.Send('w');
    theirs->Wait(win::INFINITE);
    return 2;
  });
  ASSERT_EQ(waiting.Receive(), 'w');
  kill(child, SIGKILL);
  EXPECT_EQ(wintest::WaitChild(child), 128 + SIGKILL);
  e->Set();
  EXPECT_EQ(e->Wait(0), WAIT_OBJECT_0);
}

}  // namespace
