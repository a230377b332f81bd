#pragma once

// A front panel on the other end of a pseudo terminal: it answers the
// commands it is given answers for, records every byte it got, and sends
// what the test tells it to.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace driver::testing {

class PtyPanel {
 public:
  PtyPanel() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) std::abort();
    device_ = name;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] { Serve(); });
  }
  ~PtyPanel() {
    stop_ = true;
    thread_.join();
    close(master_);
    close(slave_);
  }

  const std::string& Device() const { return device_; }
  int Master() const { return master_; }

  // The reply sent whenever what was received ends with the command.
  void Answer(const std::string& command, std::string reply) {
    std::lock_guard lock(mutex_);
    answers_[command] = std::move(reply);
  }
  void Send(const std::string& bytes) {
    std::lock_guard lock(mutex_);
    ::write(master_, bytes.data(), bytes.size());
  }
  std::string Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  void ClearReceived() {
    std::lock_guard lock(mutex_);
    received_.clear();
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::lock_guard lock(mutex_);
      for (ssize_t i = 0; i < n; ++i) {
        received_ += buffer[i];
        for (const auto& [command, reply] : answers_)
          if (received_.ends_with(command)) ::write(master_, reply.data(), reply.size());
      }
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::string device_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::map<std::string, std::string> answers_;
  std::string received_;
  std::thread thread_;
};

// Waits for a condition a bounded time; true when it came.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace driver::testing
