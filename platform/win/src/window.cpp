#include "win/window.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace win {
namespace {

struct Window {
  std::string caption;
  std::thread::id owner;
  WindowProc proc;
};

struct QueuedMessage {
  MSG msg;
  std::thread::id owner;
};

// The process-wide table of windows and the one FIFO of posted messages.
class WindowTable {
 public:
  HWND Create(const std::string& caption, WindowProc proc) {
    std::lock_guard lock(mutex_);
    HWND hwnd = nextHandle_++;
    windows_[hwnd] = Window{caption, std::this_thread::get_id(), std::move(proc)};
    return hwnd;
  }

  bool Destroy(HWND hwnd) {
    std::lock_guard lock(mutex_);
    if (windows_.erase(hwnd) == 0) return false;
    std::erase_if(queue_, [hwnd](const QueuedMessage& q) { return q.msg.hwnd == hwnd; });
    return true;
  }

  bool Exists(HWND hwnd) {
    std::lock_guard lock(mutex_);
    return windows_.contains(hwnd);
  }

  bool SetProc(HWND hwnd, WindowProc proc) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return false;
    it->second.proc = std::move(proc);
    return true;
  }

  bool SetCaption(HWND hwnd, const std::string& caption) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return false;
    it->second.caption = caption;
    return true;
  }

  std::string Caption(HWND hwnd) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? std::string() : it->second.caption;
  }

  HWND Find(const std::string& caption) {
    if (caption.empty()) return 0;
    std::lock_guard lock(mutex_);
    for (const auto& [hwnd, window] : windows_) {
      if (window.caption == caption) return hwnd;
    }
    return 0;
  }

  bool Post(const MSG& msg) {
    WakeCallback wake;
    {
      std::lock_guard lock(mutex_);
      auto it = windows_.find(msg.hwnd);
      if (it == windows_.end()) return false;
      std::thread::id owner = it->second.owner;
      queue_.push_back(QueuedMessage{msg, owner});
      auto w = wakes_.find(owner);
      if (w != wakes_.end()) wake = w->second;
    }
    arrived_.notify_all();
    if (wake) wake();
    return true;
  }

  size_t Remove(HWND hwnd, UINT message) {
    std::lock_guard lock(mutex_);
    return std::erase_if(queue_, [&](const QueuedMessage& q) {
      return q.msg.hwnd == hwnd && q.msg.message == message;
    });
  }

  size_t Count(HWND hwnd) {
    std::lock_guard lock(mutex_);
    return std::count_if(queue_.begin(), queue_.end(),
                         [hwnd](const QueuedMessage& q) { return q.msg.hwnd == hwnd; });
  }

  void SetWake(WakeCallback wake) {
    std::lock_guard lock(mutex_);
    if (wake) {
      wakes_[std::this_thread::get_id()] = std::move(wake);
    } else {
      wakes_.erase(std::this_thread::get_id());
    }
  }

  bool Take(MSG& msg, DWORD timeoutMs) {
    std::unique_lock lock(mutex_);
    auto ready = [&] { return TakeLocked(msg); };
    if (timeoutMs == INFINITE) {
      arrived_.wait(lock, ready);
      return true;
    }
    return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  }

  // The handler of the window, empty when there is none (or no window).
  WindowProc Proc(HWND hwnd) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? WindowProc() : it->second.proc;
  }

 private:
  bool TakeLocked(MSG& msg) {
    std::thread::id self = std::this_thread::get_id();
    auto it = std::find_if(queue_.begin(), queue_.end(),
                           [self](const QueuedMessage& q) { return q.owner == self; });
    if (it == queue_.end()) return false;
    msg = it->msg;
    queue_.erase(it);
    return true;
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::map<HWND, Window> windows_;
  std::deque<QueuedMessage> queue_;
  std::map<std::thread::id, WakeCallback> wakes_;
  HWND nextHandle_ = 0x10000;
};

WindowTable& Table() {
  static WindowTable table;
  return table;
}

}  // namespace

HWND CreateWindowHandle(const std::string& caption, WindowProc proc) {
  return Table().Create(caption, std::move(proc));
}

bool DestroyWindowHandle(HWND hwnd) { return Table().Destroy(hwnd); }

bool IsWindow(HWND hwnd) { return Table().Exists(hwnd); }

bool SetWindowProc(HWND hwnd, WindowProc proc) { return Table().SetProc(hwnd, std::move(proc)); }

bool SetWindowText(HWND hwnd, const std::string& caption) { return Table().SetCaption(hwnd, caption); }

std::string GetWindowText(HWND hwnd) { return Table().Caption(hwnd); }

HWND FindWindow(const std::string& caption) { return Table().Find(caption); }

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return Table().Post(MSG{hwnd, message, wParam, lParam});
}

size_t RemoveMessages(HWND hwnd, UINT message) { return Table().Remove(hwnd, message); }

size_t QueuedMessageCount(HWND hwnd) { return Table().Count(hwnd); }

void SetWakeCallback(WakeCallback wake) { Table().SetWake(std::move(wake)); }

bool PeekMessage(MSG& msg) { return Table().Take(msg, 0); }

bool GetMessage(MSG& msg, DWORD timeoutMs) { return Table().Take(msg, timeoutMs); }

size_t DispatchMessages() {
  size_t handled = 0;
  MSG msg;
  while (PeekMessage(msg)) {
    // The handler runs without the table's lock, so it may post or remove.
    if (WindowProc proc = Table().Proc(msg.hwnd)) proc(msg);
    ++handled;
  }
  return handled;
}

}  // namespace win
