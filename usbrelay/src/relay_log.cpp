/*
 * Carries log lines from the logging thread to the window's thread as heap strings inside posted
 * messages, and formats texts, cutting them at 511 characters.
 */
#include "relay_log.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace tarnwick {

void RelayLog::Line(int level, const std::string& text) const {
  if (observer_) observer_(level, text);
  if (level < kLogShown || !visible_) return;
  auto copy = std::make_unique<std::string>(text);
  // Ownership passes to the message only if posting succeeds; otherwise the unique_ptr frees the
  // copy.
  if (win::PostMessage(window_, WM_LOGLINE, 0, reinterpret_cast<win::LPARAM>(copy.get()))) copy.release();
}

std::string TakeLogText(win::LPARAM lParam) {
  std::unique_ptr<std::string> copy(reinterpret_cast<std::string*>(lParam));
  return copy ? *copy : std::string();
}

std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

}  // namespace tarnwick
