#pragma once

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "scripting/shell_services.h"

namespace tavik::testing {

// A floating form (also usable as the menu form) that records what it is asked.
class FakeForm : public MenuFormAccess {
 public:
  void UpdateRelativeBounds() override { ++updates; }
  void Repaint() override { ++repaints; }
  int GetMenuValue(const std::string& name, std::string& value) override {
    auto found = values.find(name);
    if (found == values.end()) return -100;
    value = found->second;
    return 0;
  }
  int SetMenuValue(const std::string& name, const std::string& value) override {
    if (!values.count(name)) return -100;
    values[name] = value;
    return 0;
  }
  void SetPanelLockDisplay(bool locked) override {
    lockDisplay = locked;
    lockDisplayThread = std::this_thread::get_id();
    if (onLockDisplay) onLockDisplay();
  }

  int updates = 0;
  int repaints = 0;
  bool lockDisplay = false;
  std::thread::id lockDisplayThread;
  std::function<void()> onLockDisplay;
  std::map<std::string, std::string> values;
};

// The application shell as the interpreter core sees it. The thread that
// creates it is the GUI thread; work other threads hand over waits in a queue
// until that thread pumps it.
class FakeShell : public ShellServices {
 public:
  // A message posted to the main window wakes PumpUntil.
  FakeShell() { win::SetWakeCallback([this] { Notify(); }); }
  ~FakeShell() override {
    win::SetWakeCallback({});
    win::DestroyWindowHandle(mainWindow_);
  }

  std::string ProgramFolder() const override { return programFolder; }
  std::string RootFolder() const override { return rootFolder; }
  void SetErrorText(const std::string& text) override { Locked([&] { errorText = text; }); }
  void SetMessageText(const std::string& text) override { Locked([&] { messageText = text; }); }
  void SetPanelLock(bool locked) override { Locked([&] { panelLock = locked; }); }
  MainWindowOrigin MainWindowPlacement() const override { return {}; }
  win::HWND MainWindowHandle() const override { return mainWindow_; }
  void ShowMainWindow() override {
    ++mainWindowShown;
    if (onShowMainWindow) onShowMainWindow();
  }
  FloatingForm* StatusLineForm() override { return &statusLine; }
  QList<QRgb> CreateAppPalette() override { return palette; }
  QImage GrabScreen() override { return screen; }
  void WriteScriptOutput(const std::string& line) override { Locked([&] { output.push_back(line); }); }
  void ExecStackTraceHook() override {
    ++hookCalls;
    if (onHook) onHook();
  }
  bool IsGuiThread() const override { return std::this_thread::get_id() == guiThread_; }

  void PostToGuiThread(std::function<void()> work) override {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
    changed_.notify_all();
  }

  // Runs queued work on the GUI thread until the condition holds; false when
  // it still does not hold after the limit.
  bool PumpUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      while (!queue_.empty()) {
        std::function<void()> work = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        work();
        lock.lock();
      }
      uint64_t seen = generation_;
      lock.unlock();
      bool met = condition();
      lock.lock();
      if (met) return true;
      if (!changed_.wait_until(lock, deadline, [&] { return !queue_.empty() || generation_ != seen; })) {
        return false;
      }
    }
  }

  // The events posted to the main window so far, handled on this thread.
  std::vector<std::pair<int, int>> Posted() {
    win::DispatchMessages();
    return posted_;
  }
  void ClearPosted() {
    win::DispatchMessages();
    posted_.clear();
  }

  // A copy of the recorded fields, taken under the lock.
  template <typename T>
  T Read(const T& field) {
    std::lock_guard<std::mutex> lock(mutex_);
    return field;
  }
  // Wakes PumpUntil so it checks its condition again.
  void Notify() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;
    changed_.notify_all();
  }

  std::string programFolder;
  std::string rootFolder;
  std::string errorText;
  std::string messageText;
  bool panelLock = false;
  std::vector<std::string> output;
  int mainWindowShown = 0;
  int hookCalls = 0;
  std::function<void()> onShowMainWindow;
  std::function<void()> onHook;
  FakeForm statusLine;
  QList<QRgb> palette;
  QImage screen;

 private:
  template <typename F>
  void Locked(F&& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change();
    ++generation_;
    changed_.notify_all();
  }

  std::thread::id guiThread_ = std::this_thread::get_id();
  std::vector<std::pair<int, int>> posted_;
  win::HWND mainWindow_ = win::CreateWindowHandle("FakeShell main window", [this](const win::MSG& msg) {
    if (msg.message == win::WM_USER) posted_.emplace_back(int(msg.wParam), int(msg.lParam));
  });
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  uint64_t generation_ = 0;
};

}  // namespace tavik::testing
