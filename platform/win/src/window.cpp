#include "win/window.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "deadline.h"

namespace win {
namespace {

struct QueuedMessage {
  MSG msg;
  uint64_t number;  // posting order within the queue
};

// The messages that wait for the windows of one thread, and how that thread
// is told that one arrived.
struct ThreadQueue {
  std::deque<QueuedMessage> messages;
  uint64_t nextNumber = 0;
  std::condition_variable arrived;
  WakeCallback wake;
};

struct Window {
  std::string caption;
  ThreadQueue* queue;  // of the thread that created the window
  WindowProc proc;
};

// The process-wide table of windows. Each thread's messages sit in that
// thread's own queue, so taking one never scans what waits for others.
class WindowTable {
 public:
  HWND Create(const std::string& caption, WindowProc proc, ThreadQueue* queue) {
    std::lock_guard lock(mutex_);
    HWND hwnd = nextHandle_++;
    windows_[hwnd] = Window{caption, queue, std::move(proc)};
    return hwnd;
  }

  bool Destroy(HWND hwnd) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return false;
    std::erase_if(it->second.queue->messages,
                  [hwnd](const QueuedMessage& q) { return q.msg.hwnd == hwnd; });
    windows_.erase(it);
    return true;
  }

  // The thread that owns the queue has ended: its windows go with it, and
  // so does every message still waiting for them.
  void EndThread(ThreadQueue* queue) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [queue](const auto& entry) { return entry.second.queue == queue; });
    queue->messages.clear();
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
      ThreadQueue* queue = it->second.queue;
      // As on Windows, a full queue refuses the post instead of growing for ever.
      if (queue->messages.size() >= kPostedMessageLimit) return false;
      queue->messages.push_back(QueuedMessage{msg, queue->nextNumber++});
      queue->arrived.notify_all();
      wake = queue->wake;
    }
    if (wake) wake();
    return true;
  }

  size_t Remove(HWND hwnd, UINT message) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return 0;
    return std::erase_if(it->second.queue->messages, [&](const QueuedMessage& q) {
      return q.msg.hwnd == hwnd && q.msg.message == message;
    });
  }

  size_t Count(HWND hwnd) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return 0;
    const auto& messages = it->second.queue->messages;
    return std::count_if(messages.begin(), messages.end(),
                         [hwnd](const QueuedMessage& q) { return q.msg.hwnd == hwnd; });
  }

  void SetWake(ThreadQueue* queue, WakeCallback wake) {
    std::lock_guard lock(mutex_);
    queue->wake = std::move(wake);
  }

  bool Take(ThreadQueue* queue, MSG& msg, DWORD timeoutMs) {
    detail::Deadline deadline = detail::Deadline::After(timeoutMs);
    std::unique_lock lock(mutex_);
    while (true) {
      if (TakeLocked(queue, UINT64_MAX, msg, nullptr)) return true;
      if (timeoutMs == 0 || deadline.Passed()) return false;
      if (deadline.Unlimited()) {
        queue->arrived.wait(lock);
      } else if (deadline.KernelTimed()) {
        queue->arrived.wait_for(lock, std::chrono::milliseconds(deadline.RemainingMs()));
      } else {
        lock.unlock();
        deadline.PassSlice();
        lock.lock();
      }
    }
  }

  // The oldest message numbered below the limit, with its window's handler.
  bool TakeForDispatch(ThreadQueue* queue, uint64_t limit, MSG& msg, WindowProc& proc) {
    std::lock_guard lock(mutex_);
    return TakeLocked(queue, limit, msg, &proc);
  }

  uint64_t NextNumber(ThreadQueue* queue) {
    std::lock_guard lock(mutex_);
    return queue->nextNumber;
  }

 private:
  bool TakeLocked(ThreadQueue* queue, uint64_t limit, MSG& msg, WindowProc* proc) {
    if (queue->messages.empty() || queue->messages.front().number >= limit) return false;
    msg = queue->messages.front().msg;
    queue->messages.pop_front();
    if (proc) {
      // Destroying a window drops its messages, so the window exists.
      auto it = windows_.find(msg.hwnd);
      *proc = it == windows_.end() ? WindowProc() : it->second.proc;
    }
    return true;
  }

  std::mutex mutex_;
  std::map<HWND, Window> windows_;
  HWND nextHandle_ = 0x10000;
};

// Never destroyed: threads that end while the process exits still use it.
WindowTable& Table() {
  static WindowTable* table = new WindowTable;
  return *table;
}

// The calling thread's queue, made on first use and ended with the thread.
class ThreadQueueHolder {
 public:
  ~ThreadQueueHolder() {
    if (queue_) Table().EndThread(queue_.get());
  }
  ThreadQueue* Get() {
    if (!queue_) queue_ = std::make_unique<ThreadQueue>();
    return queue_.get();
  }

 private:
  std::unique_ptr<ThreadQueue> queue_;
};

thread_local ThreadQueueHolder thisThread;

}  // namespace

HWND CreateWindowHandle(const std::string& caption, WindowProc proc) {
  return Table().Create(caption, std::move(proc), thisThread.Get());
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

void SetWakeCallback(WakeCallback wake) { Table().SetWake(thisThread.Get(), std::move(wake)); }

bool PeekMessage(MSG& msg) { return Table().Take(thisThread.Get(), msg, 0); }

bool GetMessage(MSG& msg, DWORD timeoutMs) { return Table().Take(thisThread.Get(), msg, timeoutMs); }

size_t DispatchMessages() {
  ThreadQueue* queue = thisThread.Get();
  // Only what waits now: a handler that posts again cannot keep this call
  // running, and the caller's own event loop gets its turn.
  const uint64_t limit = Table().NextNumber(queue);
  size_t handled = 0;
  MSG msg;
  WindowProc proc;
  while (Table().TakeForDispatch(queue, limit, msg, proc)) {
    // The handler runs without the table's lock, so it may post or remove.
    if (proc) proc(msg);
    ++handled;
  }
  return handled;
}

}  // namespace win
