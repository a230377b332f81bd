/*
 * Tests windows that are no more than a handle, a caption, an optional handler and a share of
 * their thread's message queue. Posts may come from any thread, while PeekMessage, GetMessage and
 * DispatchMessages work on the queue of the thread that calls them. Most tests therefore create
 * the window on the test thread, post to it and then take or dispatch the messages there. The wake
 * callback is set apart from any window, so tests that use it clear it again before they end.
 */
#include "win/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using win::HWND;
using win::MSG;
using win::WM_USER;

// A window that destroys itself at the end of a test.
struct ScopedWindow {
  // Creates the window on the calling thread, which thereby becomes the one that must take its
  // messages.
  explicit ScopedWindow(const std::string& caption, win::WindowProc proc = {})
      : hwnd(win::CreateWindowHandle(caption, std::move(proc))) {}
  ~ScopedWindow() { win::DestroyWindowHandle(hwnd); }
  HWND hwnd;
};

TEST(Window, FoundByExactCaption) {
  ScopedWindow a("Tavik KTV5210 test A");
  ScopedWindow b("Tavik KTV5210 test B");
  EXPECT_NE(a.hwnd, 0);
  EXPECT_NE(a.hwnd, b.hwnd);
  EXPECT_EQ(win::FindWindow("Tavik KTV5210 test B"), b.hwnd);
  // Differs from the caption of b in case alone, so the search must be case-sensitive.
  EXPECT_EQ(win::FindWindow("tavik ktv5210 test b"), 0);
  EXPECT_EQ(win::FindWindow(""), 0);
  ASSERT_TRUE(win::SetWindowText(a.hwnd, "Renamed test A"));
  EXPECT_EQ(win::GetWindowText(a.hwnd), "Renamed test A");
  EXPECT_EQ(win::FindWindow("Renamed test A"), a.hwnd);
  EXPECT_EQ(win::FindWindow("Tavik KTV5210 test A"), 0);
}

TEST(Window, DestroyedWindowRefusesEverything) {
  HWND hwnd = win::CreateWindowHandle("Short-lived window");
  // Leaves a message in the queue on purpose: destroying the window must drop it, as the count and
  // the PeekMessage below show.
  ASSERT_TRUE(win::PostMessage(hwnd, WM_USER, 1, 2));
  ASSERT_TRUE(win::DestroyWindowHandle(hwnd));
  EXPECT_FALSE(win::IsWindow(hwnd));
  EXPECT_FALSE(win::PostMessage(hwnd, WM_USER, 1, 2));
  EXPECT_FALSE(win::SetWindowText(hwnd, "x"));
  EXPECT_EQ(win::GetWindowText(hwnd), "");
  EXPECT_EQ(win::FindWindow("Short-lived window"), 0);
  EXPECT_EQ(win::QueuedMessageCount(hwnd), 0u);
  EXPECT_FALSE(win::DestroyWindowHandle(hwnd));
  MSG msg;
  EXPECT_FALSE(win::PeekMessage(msg));
  // A new window never gets the old handle back.
  ScopedWindow next("Short-lived window");
  EXPECT_NE(next.hwnd, hwnd);
}

TEST(Window, MessagesFromOtherThreadsArriveInPostingOrder) {
  ScopedWindow w("FIFO window");
  constexpr int kCount = 200;
  std::thread poster([&] {
    for (int i = 0; i < kCount; ++i) win::PostMessage(w.hwnd, WM_USER + 1, 12, i);
  });
  std::vector<win::LPARAM> received;
  MSG msg;
  // GetMessage gives false after five seconds without a message, so a lost post ends the loop and
  // shows up in the size check instead of hanging the test.
  while (received.size() < kCount && win::GetMessage(msg, 5000)) {
    EXPECT_EQ(msg.hwnd, w.hwnd);
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_EQ(msg.wParam, 12u);
    received.push_back(msg.lParam);
  }
  poster.join();
  ASSERT_EQ(received.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(received[i], i);
}

TEST(Window, OnlyTheOwningThreadTakesMessages) {
  ScopedWindow w("Owned window");
  ASSERT_TRUE(win::PostMessage(w.hwnd, WM_USER, 2, 3));
  // Starts as true so that the check can pass only if the other thread really ran and got nothing.
  bool otherGotOne = true;
  std::thread([&] {
    MSG msg;
    otherGotOne = win::GetMessage(msg, 0);
  }).join();
  EXPECT_FALSE(otherGotOne);
  MSG msg;
  ASSERT_TRUE(win::PeekMessage(msg));
  EXPECT_EQ(msg.lParam, 3);
  EXPECT_FALSE(win::GetMessage(msg, 0));
}

// Six posts carry the tags 1 to 6. Removing WM_USER + 2 from the main window takes 1 and 5; tag 3
// has the same number but belongs to the other window and stays. What is left, 2, 3, 4 and 6,
// keeps its posting order across both windows.
TEST(Window, RemovalTakesOnlyThatWindowAndNumber) {
  ScopedWindow main("Main window for removal");
  ScopedWindow other("Other window for removal");
  struct Post { HWND hwnd; win::UINT message; win::LPARAM tag; };
  const Post posts[] = {
      {main.hwnd, WM_USER + 2, 1}, {main.hwnd, WM_USER, 2},      {other.hwnd, WM_USER + 2, 3},
      {main.hwnd, WM_USER + 3, 4}, {main.hwnd, WM_USER + 2, 5},  {main.hwnd, WM_USER, 6},
  };
  for (const Post& p : posts) ASSERT_TRUE(win::PostMessage(p.hwnd, p.message, 0, p.tag));

  EXPECT_EQ(win::RemoveMessages(main.hwnd, WM_USER + 2), 2u);
  EXPECT_EQ(win::RemoveMessages(main.hwnd, WM_USER + 2), 0u);
  EXPECT_EQ(win::RemoveMessages(main.hwnd, WM_USER + 5), 0u);
  EXPECT_EQ(win::QueuedMessageCount(main.hwnd), 3u);
  EXPECT_EQ(win::QueuedMessageCount(other.hwnd), 1u);

  std::vector<win::LPARAM> left;
  MSG msg;
  while (win::PeekMessage(msg)) left.push_back(msg.lParam);
  EXPECT_EQ(left, (std::vector<win::LPARAM>{2, 3, 4, 6}));
}

TEST(Window, WakeCallbackLetsTheOwnerDispatchOnItsThread) {
  std::mutex mutex;
  std::condition_variable woken;
  int wakes = 0;
  std::vector<std::pair<win::LPARAM, std::thread::id>> handled;
  ScopedWindow w("Dispatching window", [&](const MSG& msg) {
    handled.emplace_back(msg.lParam, std::this_thread::get_id());
  });
  win::SetWakeCallback([&] {
    std::lock_guard lock(mutex);
    ++wakes;
    woken.notify_all();
  });
  std::thread([&] { win::PostMessage(w.hwnd, WM_USER + 4, 36, 77); }).join();
  {
    std::unique_lock lock(mutex);
    // The predicate is tested before sleeping, so a wake that came before this wait began is not
    // missed.
    ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(5), [&] { return wakes == 1; }));
  }
  EXPECT_EQ(win::DispatchMessages(), 1u);
  win::SetWakeCallback({});
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].first, 77);
  // The post came from a thread that has already ended, so this shows that the handler ran where
  // DispatchMessages was called.
  EXPECT_EQ(handled[0].second, std::this_thread::get_id());
  // Without a callback posting still works; nothing wakes.
  ASSERT_TRUE(win::PostMessage(w.hwnd, WM_USER, 0, 1));
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(win::DispatchMessages(), 1u);
}

TEST(Window, HandlerMayPostAndRemoveWhileDispatching) {
  std::vector<win::LPARAM> handled;
  // The handler needs the handle before it is known, so it captures this variable by reference; it
  // has to be filled in before the first dispatch.
  HWND self = 0;
  ScopedWindow w("Re-posting window", [&](const MSG& msg) {
    handled.push_back(msg.lParam);
    if (msg.lParam < 3) win::PostMessage(self, WM_USER, 0, msg.lParam + 1);
    win::RemoveMessages(self, WM_USER + 1);
  });
  self = w.hwnd;
  win::PostMessage(self, WM_USER, 0, 1);
  // Posted second, so the handler for the first message removes it before its turn. The calls then
  // handle 1, 2 and 3, each posting the next value, and 3 posts nothing more.
  win::PostMessage(self, WM_USER + 1, 0, 100);
  // Each call handles what waited when it began; the removed one never runs.
  EXPECT_EQ(win::DispatchMessages(), 1u);
  EXPECT_EQ(win::DispatchMessages(), 1u);
  EXPECT_EQ(win::DispatchMessages(), 1u);
  EXPECT_EQ(win::DispatchMessages(), 0u);
  EXPECT_EQ(handled, (std::vector<win::LPARAM>{1, 2, 3}));
}

TEST(Window, HandlerThatRepostsItselfForEverStillReturns) {
  int handled = 0;
  int wakes = 0;
  HWND self = 0;
  ScopedWindow w("Self-reposting window", [&](const MSG& msg) {
    ++handled;
    win::PostMessage(self, msg.message, msg.wParam, msg.lParam);
  });
  self = w.hwnd;
  win::SetWakeCallback([&] { ++wakes; });
  for (int i = 0; i < 3; ++i) win::PostMessage(self, WM_USER, 0, i);
  EXPECT_EQ(win::DispatchMessages(), 3u);
  EXPECT_EQ(handled, 3);
  // The re-posts wait for the next call, and each one announced itself.
  EXPECT_EQ(win::QueuedMessageCount(self), 3u);
  // Three posts from the loop and three re-posts from the handler make six wakes.
  EXPECT_EQ(wakes, 6);
  EXPECT_EQ(win::DispatchMessages(), 3u);
  win::SetWakeCallback({});
}

// Fills the queue up to kPostedMessageLimit, where the next post is refused and not stored. Taking
// tag 0 makes room for exactly one more post, so the removal at the end again counts the full
// limit.
TEST(Window, FullQueueRefusesPostsUntilOneIsTaken) {
  ScopedWindow w("Flooded window");
  for (size_t i = 0; i < win::kPostedMessageLimit; ++i) {
    ASSERT_TRUE(win::PostMessage(w.hwnd, WM_USER, 0, static_cast<win::LPARAM>(i))) << i;
  }
  EXPECT_FALSE(win::PostMessage(w.hwnd, WM_USER, 0, -1));
  EXPECT_EQ(win::QueuedMessageCount(w.hwnd), win::kPostedMessageLimit);
  // The limit is per thread: another thread's window still takes posts.
  std::promise<HWND> created;
  std::promise<void> done;
  std::thread other([&] {
    ScopedWindow theirs("Window of another thread");
    created.set_value(theirs.hwnd);
    // Keeps the other thread, and with it its window, alive until the post below has been made.
    done.get_future().wait();
  });
  HWND theirs = created.get_future().get();
  EXPECT_TRUE(win::PostMessage(theirs, WM_USER, 0, 1));
  done.set_value();
  other.join();
  MSG msg;
  ASSERT_TRUE(win::PeekMessage(msg));
  EXPECT_EQ(msg.lParam, 0);
  EXPECT_TRUE(win::PostMessage(w.hwnd, WM_USER, 0, -2));
  EXPECT_EQ(win::RemoveMessages(w.hwnd, WM_USER), win::kPostedMessageLimit);
}

TEST(Window, WindowsOfAnEndedThreadGoWithTheirMessages) {
  std::promise<HWND> created;
  std::promise<void> finish;
  std::thread owner([&] {
    // Never destroyed by its thread, and never drained.
    created.set_value(win::CreateWindowHandle("Window of an ended thread"));
    finish.get_future().wait();
  });
  // This window is created without ScopedWindow so that the end of its thread, and nothing else,
  // has to clean it up.
  HWND orphan = created.get_future().get();
  // 5000 must stay within kPostedMessageLimit, or these posts would be refused.
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(win::PostMessage(orphan, WM_USER, 0, i));
  EXPECT_EQ(win::QueuedMessageCount(orphan), 5000u);
  finish.set_value();
  owner.join();
  EXPECT_FALSE(win::IsWindow(orphan));
  EXPECT_EQ(win::QueuedMessageCount(orphan), 0u);
  EXPECT_FALSE(win::PostMessage(orphan, WM_USER, 0, 1));
  EXPECT_EQ(win::FindWindow("Window of an ended thread"), 0);
  // This thread's queue never held them.
  ScopedWindow mine("Window of a living thread");
  ASSERT_TRUE(win::PostMessage(mine.hwnd, WM_USER, 0, 7));
  MSG msg;
  ASSERT_TRUE(win::PeekMessage(msg));
  EXPECT_EQ(msg.lParam, 7);
  EXPECT_FALSE(win::PeekMessage(msg));
}

TEST(Window, GetMessageWaitsUntilAPostArrives) {
  ScopedWindow w("Waiting window");
  std::atomic<bool> started{false};
  std::thread poster([&] {
    while (!started.load()) std::this_thread::yield();
    win::PostMessage(w.hwnd, WM_USER + 5, 37, 9);
  });
  // Lets the poster go just before the wait. The post may land before or during GetMessage; with
  // no time limit, a missed wake would hang here.
  started = true;
  MSG msg;
  ASSERT_TRUE(win::GetMessage(msg, win::INFINITE));
  EXPECT_EQ(msg.message, WM_USER + 5);
  poster.join();
}

}  // namespace
