#include "driver/recv_thread.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <cstdlib>
#include <deque>
#include <vector>

#include "pty_panel.h"
#include "win/keystroke.h"

namespace driver {
namespace {

using testing::PtyPanel;
using testing::WaitUntil;

// Hands out the tick counts it was given, in order, then the last one again.
class ScriptedClock final : public Clock {
 public:
  explicit ScriptedClock(std::deque<uint32_t> ticks = {1000}) : ticks_(std::move(ticks)) {}
  uint32_t NowMs() override {
    std::lock_guard lock(mutex_);
    const uint32_t now = ticks_.front();
    if (ticks_.size() > 1) ticks_.pop_front();
    return now;
  }
  void SleepMs(uint32_t) override {}

 private:
  std::mutex mutex_;
  std::deque<uint32_t> ticks_;
};

constexpr const char* kCaption = "KTV5210B";

// The reply to "Q": 74 bytes, the six lines after a first line break.
std::string IdentityReply(const std::string& product, const std::string& serial) {
  auto line = [](const std::string& text) { return (text + std::string(10, ' ')).substr(0, 10) + "\r\n"; };
  return "\r\n" + line(product) + line(product) + line(product) + line(serial) + line(serial) + line(serial);
}

class RecvThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv(win::kComPortsVariable, ("COM1=" + panel.Device()).c_str(), 1);
    window = win::CreateWindowHandle(kCaption);
    link->mainWindowCaption = kCaption;
  }
  void TearDown() override {
    win::DestroyWindowHandle(window);
    unsetenv(win::kComPortsVariable);
    win::SetKeystrokeSink({});
  }

  // A panel that knows its identity.
  void AnswerLikeAPanel() {
    panel.Answer("B", "a");
    panel.Answer("Q", IdentityReply("KTV5210B", "SN0001"));
  }

  // No identity reads at creation and a short wait for text answers, unless
  // told. A command answer is waited for long enough that a loaded machine
  // cannot turn a late answer into the answer of the next exchange.
  static TRecvThread::Policy Quick() {
    TRecvThread::Policy policy;
    policy.identityReads = 0;
    policy.commandTimeoutMs = 1000;
    policy.textTimeoutMs = 20;
    return policy;
  }

  std::unique_ptr<TRecvThread> Make(TRecvThread::Policy policy = Quick()) {
    auto thread = std::make_unique<TRecvThread>(clock, link, policy);
    thread->Start();
    return thread;
  }

  // The next posted message, or one with message 0 when none came in time.
  win::MSG Next() {
    win::MSG msg;
    if (!win::GetMessage(msg, 5000)) return {};
    return msg;
  }

  bool NothingQueued() { return win::QueuedMessageCount(window) == 0; }

  PtyPanel panel;
  ScriptedClock clock;
  std::shared_ptr<PanelLink> link = std::make_shared<PanelLink>();
  win::HWND window = 0;
};

TEST_F(RecvThreadTest, PortIsSetUpRawAt9600And8N1AndTheIdentityIsRead) {
  AnswerLikeAPanel();
  auto thread = Make(TRecvThread::Policy{});
  ASSERT_TRUE(thread->HasLink());
  termios t{};
  ASSERT_EQ(tcgetattr(panel.Master(), &t), 0);
  // The serial layer's own tests cover the raw 8N1 line in full.
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
  EXPECT_EQ(t.c_lflag & ICANON, 0u);
  std::lock_guard lock(link->textMutex);
  EXPECT_EQ(link->product, "KTV5210B");
  EXPECT_EQ(link->serial, "SN0001");
  EXPECT_EQ(link->memoryTexts[3], "SN0001    ");
  EXPECT_TRUE(WaitUntil([&] { return panel.Received() == "BQq"; })) << panel.Received();
}

TEST_F(RecvThreadTest, WithoutThePortThereIsNoLink) {
  setenv(win::kComPortsVariable, "COM2=/dev/null", 1);
  auto thread = Make();
  EXPECT_FALSE(thread->HasLink());
}

TEST_F(RecvThreadTest, TheProductIsAskedForUpToThreeTimes) {
  panel.Answer("B", "a");
  panel.Answer("Q", IdentityReply("", ""));
  TRecvThread::Policy policy;
  policy.identityReads = 3;
  auto thread = Make(policy);
  EXPECT_TRUE(WaitUntil([&] { return panel.Received() == "BQqBQqBQq"; })) << panel.Received();
}

TEST_F(RecvThreadTest, AListeningLinkNeverWritesToThePanel) {
  AnswerLikeAPanel();
  TRecvThread::Policy policy;  // identity reads as a talking link would make them
  policy.listenOnly = true;
  auto thread = Make(policy);
  ASSERT_TRUE(thread->HasLink());
  link->request = 3;
  panel.Send("A");
  EXPECT_EQ(Next().lParam, 264);
  EXPECT_EQ(panel.Received(), "");
  EXPECT_EQ(link->request, 3);  // requests are left alone
  std::lock_guard lock(link->textMutex);
  EXPECT_EQ(link->product, "");
}

TEST_F(RecvThreadTest, KeyThenKnobGiveOneKeyAndOneSlowStep) {
  auto thread = Make();
  panel.Send("?{512}");
  win::MSG key = Next();
  EXPECT_EQ(key.message, win::WM_USER);
  EXPECT_EQ(key.wParam, 12);
  EXPECT_EQ(key.lParam, 121);
  panel.Send("{520}");
  win::MSG knob = Next();
  EXPECT_EQ(knob.message, win::WM_USER + 1);
  EXPECT_EQ(knob.wParam, 12);
  EXPECT_EQ(knob.lParam, (1 << 16) | 222);
}

TEST_F(RecvThreadTest, KnobPositionsInAnyOrderAcrossReads) {
  auto thread = Make();
  // The first position only records; a standstill gives nothing and the step
  // after it starts slowly; a text split over two reads is one position.
  panel.Send("{1020}{3}{1020}{500}{500}{5");
  EXPECT_EQ(Next().lParam, (1 << 16) | 222);
  EXPECT_EQ(Next().lParam, (1 << 16) | 212);
  EXPECT_EQ(Next().lParam, (1 << 16) | 212);  // 1020 -> 500
  panel.Send("10}{12");
  EXPECT_EQ(Next().lParam, (1 << 16) | 222);  // 500 -> 510
  panel.Send("3}");
  EXPECT_EQ(Next().lParam & 0xFFFF, 212);  // 510 -> 123
  EXPECT_TRUE(NothingQueued());
}

TEST_F(RecvThreadTest, QuickStepsAccelerate) {
  struct Case {
    std::deque<uint32_t> ticks;
    int32_t acceleration;
  };
  for (Case c : {Case{{1000, 1015, 1025}, 5}, Case{{1000, 1100, 1200}, 1}}) {
    ScriptedClock scripted(c.ticks);
    auto thread = std::make_unique<TRecvThread>(scripted, link, Quick());
    thread->Start();
    panel.Send("{500}{510}{520}");
    EXPECT_EQ(Next().lParam, (1 << 16) | 222);
    EXPECT_EQ(Next().lParam, (c.acceleration << 16) | 222);
  }
}

TEST_F(RecvThreadTest, AnEndlessKnobTextIsDropped) {
  auto thread = Make();
  // Sixteen characters without "}" are given up; what follows counts again.
  panel.Send("{0123456789ABCDE?");
  win::MSG key = Next();
  EXPECT_EQ(key.message, win::WM_USER);
  EXPECT_EQ(key.lParam, 121);
  panel.Send("{512}{520}");
  EXPECT_EQ(Next().lParam, (1 << 16) | 222);
  EXPECT_TRUE(NothingQueued());
}

TEST_F(RecvThreadTest, ASilentPanelEndsARequestAfterThreeTries) {
  auto thread = Make();
  link->request = 3;
  ASSERT_TRUE(WaitUntil([&] { return link->request == 0; }));
  EXPECT_TRUE(WaitUntil([&] { return panel.Received() == "BBB"; })) << panel.Received();
}

TEST_F(RecvThreadTest, AWrittenNameIsReadBack) {
  panel.Answer("B", "a");
  panel.Answer("N0000", "g");
  panel.Answer("\r", "g");
  panel.Answer("Q", IdentityReply("KTV5210C", "SN0002"));
  auto thread = Make();
  {
    std::lock_guard lock(link->textMutex);
    link->productToWrite = "KTV5210C";
  }
  link->request = 1;
  ASSERT_TRUE(WaitUntil([&] { return link->request == 0; }));
  EXPECT_TRUE(WaitUntil([&] { return panel.Received() == "BN0000KTV5210C\rQq"; })) << panel.Received();
  std::lock_guard lock(link->textMutex);
  EXPECT_EQ(link->product, "KTV5210C");
  EXPECT_EQ(link->serial, "SN0002");
}

TEST_F(RecvThreadTest, AFailedWriteReadsNothingBack) {
  panel.Answer("B", "a");
  panel.Answer("S0000", "g");
  auto thread = Make();
  link->request = 2;
  ASSERT_TRUE(WaitUntil([&] { return link->request == 0; }));
  // Three rounds of the command and the text without "g", then "q".
  const std::string round = "S0000\r";
  const std::string expected = "B" + round + round + round + "q";
  EXPECT_TRUE(WaitUntil([&] { return panel.Received() == expected; })) << panel.Received();
}

TEST_F(RecvThreadTest, WithoutAMainWindowKeysBecomeKeystrokes) {
  std::vector<win::Keystroke> pressed;
  std::mutex mutex;
  win::SetKeystrokeSink([&](const win::Keystroke& k) {
    std::lock_guard lock(mutex);
    pressed.push_back(k);
    return true;
  });
  win::DestroyWindowHandle(window);
  window = 0;
  auto thread = Make();
  panel.Send("1{300}{310}");
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(mutex);
    return pressed.size() == 2;
  }));
  EXPECT_EQ(pressed[0].virtualKey, win::VK_RETURN);
  EXPECT_EQ(pressed[1].virtualKey, win::VK_UP);
  EXPECT_TRUE(pressed[1].extended);
}

TEST_F(RecvThreadTest, StoppingFreesThePort) {
  auto thread = Make();
  EXPECT_FALSE(win::SerialPort::Open("COM1"));
  thread.reset();
  EXPECT_TRUE(win::SerialPort::Open("COM1"));
}

}  // namespace
}  // namespace driver
