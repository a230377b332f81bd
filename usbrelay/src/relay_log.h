#pragma once

#include <functional>
#include <string>

#include "win/window.h"

namespace tarnwick {

// Levels of the relay's log lines.
inline constexpr int kLogTrace = 5;
inline constexpr int kLogProgress = 10;
inline constexpr int kLogShown = 20;  // the lowest level the window shows

// The message that carries a log line to the main window; its lParam owns
// a heap copy of the text (TakeLogText).
inline constexpr win::UINT WM_LOGLINE = win::WM_USER + 0x101;

// LogLine of the relay: posts lines of the shown levels to the main window
// when the window is visible; keeps nothing else. Safe from every thread.
class RelayLog {
 public:
  explicit RelayLog(bool visible) : visible_(visible) {}

  void SetWindow(win::HWND window) { window_ = window; }
  void Line(int level, const std::string& text) const;

  // Lets tests see every line, of every level, as it is logged.
  using Observer = std::function<void(int level, const std::string& text)>;
  void SetObserver(Observer observer) { observer_ = std::move(observer); }

 private:
  bool visible_;
  win::HWND window_ = 0;
  Observer observer_;
};

// Takes over the text a WM_LOGLINE message carries.
std::string TakeLogText(win::LPARAM lParam);

// printf-style formatting of one log text.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tarnwick
