#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "front_panel_probe.h"
#include "win/serial.h"
#include "win/window.h"

namespace {

// A front panel on the other end of a pseudo terminal that stands for COM1.
// It answers "?" with a full 256-byte greeting (so the probe need not wait
// that read out) and the n-th "B" with the n-th answer (none when the list
// ends); it keeps every byte it received.
class PanelPeer {
 public:
  explicit PanelPeer(std::vector<std::string> answers) : answers_(std::move(answers)) {
    char name[256] = {};
    EXPECT_EQ(openpty(&master_, &device_, name, nullptr, nullptr), 0);
    setenv(win::kComPortsVariable, ("COM1=" + std::string(name)).c_str(), 1);
    thread_ = std::thread([this] { Run(); });
  }
  ~PanelPeer() {
    stop_ = true;
    thread_.join();
    unsetenv(win::kComPortsVariable);
    close(master_);
    close(device_);
  }
  // Everything received, after the probe has ended.
  std::string Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  void Run() {
    size_t round = 0;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char byte = 0;
      if (read(master_, &byte, 1) != 1) continue;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        received_ += byte;
      }
      std::string reply;
      if (byte == '?') reply.assign(256, 'x');
      if (byte == 'B' && round < answers_.size()) reply = answers_[round++];
      if (!reply.empty()) (void)!write(master_, reply.data(), reply.size());
    }
  }

  std::vector<std::string> answers_;
  int master_ = -1;
  int device_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

struct ProbeCase {
  const char* what;
  std::vector<std::string> answers;
  bool answered;
  const char* received;
};

TEST(FrontPanelProbe, AnswersByTheReplyToB) {
  const ProbeCase cases[] = {
      {"first round", {"a"}, true, "?Bq"},
      {"third round", {"x", "b", "a"}, true, "?BBBq"},
      {"more than the letter", {"ab"}, true, "?Bq"},
      {"wrong letter thrice", {"x", "A", "b"}, false, "?BBB"},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string received;
    {
      PanelPeer peer(c.answers);
      EXPECT_EQ(front::FrontPanelProbe({2000, 1}), c.answered);
      // The peer may still be reading the last byte; wait for the expected count.
      for (int i = 0; i < 250 && peer.Received().size() < std::string(c.received).size(); ++i) {
        poll(nullptr, 0, 20);
      }
      received = peer.Received();
    }
    EXPECT_EQ(received, c.received);
  }
}

TEST(FrontPanelProbe, SilentPanelDoesNotAnswer) {
  PanelPeer peer({});
  EXPECT_FALSE(front::FrontPanelProbe({20, 1}));
}

TEST(FrontPanelProbe, NoPortOrBusyPortDoesNotAnswer) {
  unsetenv(win::kComPortsVariable);
  EXPECT_FALSE(front::FrontPanelProbe({20, 1}));
  PanelPeer peer({"a"});
  auto holder = win::SerialPort::Open("COM1");
  ASSERT_NE(holder, nullptr);
  EXPECT_FALSE(front::FrontPanelProbe({2000, 1}));
  EXPECT_EQ(peer.Received(), "");
}

TEST(FrontPanelProbe, AsksTheFakePanelWindowToClose) {
  const win::HWND fake = win::CreateWindowHandle("Mzr400aFake");
  unsetenv(win::kComPortsVariable);
  EXPECT_FALSE(front::FrontPanelProbe());
  win::MSG msg;
  ASSERT_TRUE(win::PeekMessage(msg));
  EXPECT_EQ(msg.hwnd, fake);
  EXPECT_EQ(msg.message, win::WM_CLOSE);
  win::DestroyWindowHandle(fake);
}

}  // namespace
