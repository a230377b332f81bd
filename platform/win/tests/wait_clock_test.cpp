// Bounded waits of every kind measure their time-out on the replaceable clock.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "child_process.h"
#include "manual_clock.h"
#include "win/event.h"
#include "win/mutex.h"
#include "win/named_objects.h"
#include "win/named_pipe.h"
#include "win/process.h"
#include "win/window.h"

namespace {

using win::DWORD;
using wintest::ManualClock;
using wintest::ScopedClock;
using wintest::UniqueName;

// A start other than zero shows that waits count from the current time: ten seconds must end at
// 1000 + 10000 = 11000.
constexpr uint64_t kStart = 1000;
constexpr DWORD kTenSeconds = 10000;

// A mutex that another thread holds until the test ends.
class MutexHeldElsewhere {
 public:
  // Returns once the holder thread has the mutex, so a wait that follows is sure to find it taken.
  // Taking and releasing both happen on that thread, because a mutex belongs to the thread that
  // took it.
  explicit MutexHeldElsewhere(const std::string& name) : mutex_(win::NamedMutex::Create(name)) {
    std::promise<void> taken;
    holder_ = std::thread([this, &taken] {
      mutex_->Wait(win::INFINITE);
      taken.set_value();
      release_.get_future().wait();
      mutex_->Release();
    });
    taken.get_future().wait();
  }
  // The signal must come before the join: the holder sleeps until release_ is set, so joining
  // first would never return.
  ~MutexHeldElsewhere() {
    release_.set_value();
    holder_.join();
  }
  win::NamedMutex& mutex() { return *mutex_; }

 private:
  std::unique_ptr<win::NamedMutex> mutex_;
  std::promise<void> release_;
  std::thread holder_;
};

TEST(WaitClock, TenSecondTimeOutsPassAtOnceOnTheStandInClock) {
  struct Case {
    const char* what;
    std::function<bool(DWORD)> timedOut;  // waits with the time-out
  };
  auto event = win::NamedEvent::Create(UniqueName("clock-event"), false, false);
  auto other = win::NamedEvent::Create(UniqueName("clock-other"), true, false);
  MutexHeldElsewhere held(UniqueName("clock-mutex"));
  win::HWND window = win::CreateWindowHandle("clock window");
  auto pipeServer = win::NamedPipeServer::Create("\\\\.\\pipe\\" + UniqueName("clockpipe"));
  ASSERT_NE(pipeServer, nullptr);
  // The child must outlive the wait on it; a sleep of 60 real seconds leaves ample room, as the
  // ten seconds pass on the manual clock alone.
  auto sleeper = win::Process::Start("/bin/sleep", {"60"});
  ASSERT_NE(sleeper, nullptr) << win::LastProcessError();
  const Case cases[] = {
      {"event", [&](DWORD t) { return event->Wait(t) == win::WAIT_TIMEOUT; }},
      {"several events",
       [&](DWORD t) {
         win::NamedEvent* list[] = {event.get(), other.get()};
         return win::WaitForEvents(list, t) == win::WAIT_TIMEOUT;
       }},
      {"mutex", [&](DWORD t) { return held.mutex().Wait(t) == win::WAIT_TIMEOUT; }},
      {"message",
       [&](DWORD t) {
         win::MSG msg;
         return !win::GetMessage(msg, t);
       }},
      {"process", [&](DWORD t) { return sleeper->Wait(t) == win::WAIT_TIMEOUT; }},
      {"pipe client", [&](DWORD t) { return pipeServer->Accept(t) == nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new clock for each case keeps the expected end at 11000 whatever ran before. The
    // ScopedClock is declared after it and so is gone before the clock it was given.
    ManualClock clock(kStart);
    ScopedClock installed(clock);
    EXPECT_TRUE(c.timedOut(kTenSeconds));
    // The whole time-out passed on the stand-in clock, not a millisecond more.
    EXPECT_EQ(clock.now, kStart + kTenSeconds);
  }
  sleeper->Kill();
  win::DestroyWindowHandle(window);
}

TEST(WaitClock, ASignalDuringStandInTimeEndsTheWaitThen) {
  auto event = win::NamedEvent::Create(UniqueName("clock-alarm"), false, false);
  {
    ManualClock clock(kStart);
    ScopedClock installed(clock);
    // The alarm fires at 7000, before the time-out at 11000, so the wait must report the event and
    // leave the clock at 7000.
    clock.SetAlarm(kStart + 6000, [&] { event->Set(); });
    EXPECT_EQ(event->Wait(kTenSeconds), win::WAIT_OBJECT_0);
    EXPECT_EQ(clock.now, kStart + 6000);
  }
  // The window is made on the thread that calls GetMessage, since a thread receives messages for
  // its own windows.
  win::HWND window = win::CreateWindowHandle("clock alarm window");
  {
    ManualClock clock(kStart);
    ScopedClock installed(clock);
    clock.SetAlarm(kStart + 2500, [&] { win::PostMessage(window, win::WM_USER, 0, 42); });
    win::MSG msg;
    ASSERT_TRUE(win::GetMessage(msg, kTenSeconds));
    EXPECT_EQ(msg.lParam, 42);
    EXPECT_EQ(clock.now, kStart + 2500);
  }
  win::DestroyWindowHandle(window);
}

TEST(WaitClock, WaitsWithoutLimitNeverTouchTheClock) {
  auto event = win::NamedEvent::Create(UniqueName("clock-infinite"), false, false);
  ManualClock clock(kStart);
  ScopedClock installed(clock);
  // The event may be set before or after the wait begins; it stays set until a wait takes it, so
  // both orders end the wait.
  std::thread setter([&] { event->Set(); });
  EXPECT_EQ(event->Wait(win::INFINITE), win::WAIT_OBJECT_0);
  setter.join();
  EXPECT_EQ(clock.sleeps, 0);
  EXPECT_EQ(clock.now, kStart);
}

}  // namespace
