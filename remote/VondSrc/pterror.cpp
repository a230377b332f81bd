/*
 * Keeps an error code together with a detail text and joins them into one printable line. The
 * constructors with text and outside callers add detail through AppendText, which keeps text_
 * terminated and within its limit. GetText then puts the code's fixed row of the message table in
 * front of that detail. Code and text are cleared separately, so detail appended after Clear alone
 * lands behind the old text.
 */
#include "pterror.h"

#include <cstring>
#include <initializer_list>

#include "assertfailed.h"
#include "utils.h"

namespace vond {
namespace {

// One row per code, code 1 first; the last row answers every other code.
constexpr const char* kMessages[] = {
    "Conflicting command",
    "This command has a conflicting keyword",
    "This command is conflicting with a promoted keyword",
    "Conflicting default nodes",
    "Illegal keyword definition",
    "Too many keywords in header definition",
    "System not configured for packages",
    "Can not modified a command with a FIXED CCR",
    "Both conflicting commands are specified with an INHERIT CCR rule",
    "Package conflict rule are not compatible",
    "Package ID conflicts - are you trying to load the same package twice?",
    "Too many requests occurred for loading/unloading packages",
    "Illegal command record",
    "Illegal parameter grammar",
    "Unknown parse tree error (call 555-1212)",
};
constexpr int kMessageCount = static_cast<int>(sizeof kMessages / sizeof kMessages[0]);

}  // namespace

PtError::PtError(int32_t code) : code_(code) {}

PtError::PtError(int32_t code, const char* text) : code_(code) {
  VOND_ASSERT(text != nullptr);
  AppendText(text);
}

PtError::PtError(int32_t code, const StringCursor& cursor) : code_(code) {
  char part[kMaxTextLength + 1];
  // One buffer serves both halves because AppendText copies the characters out before the second
  // call overwrites them. A passed part that fills the whole text leaves no room for the caret or
  // the rest.
  AppendText(cursor.CopyPassed(part, sizeof part));
  AppendText("^");
  AppendText(cursor.CopyRest(part, sizeof part));
}

PtError& PtError::operator=(const PtError& other) {
  code_ = other.code_;
  if (other.code_ != kNone) std::memcpy(text_, other.text_, sizeof text_);
  return *this;
}

void PtError::ClearText() { text_[0] = '\0'; }

void PtError::AppendText(const char* text) {
  VOND_ASSERT(text != nullptr);
  const std::size_t length = std::strlen(text_);
  // text_ is terminated within its 100 bytes, so length is at most 99 and the subtraction cannot
  // wrap. With 95 characters held, room is 4 and "abcdef" adds only "abcd".
  const std::size_t room = static_cast<std::size_t>(kMaxTextLength) - length;
  const std::size_t count = strnlen(text, room);
  std::memcpy(text_ + length, text, count);
  text_[length + count] = '\0';
}

const char* PtError::Message(int32_t code) {
  // Codes 1..14 use rows 0..13; 0, negatives and 15 upwards share row 14.
  if (code < 1 || code >= kMessageCount) return kMessages[kMessageCount - 1];
  return kMessages[code - 1];
}

char* PtError::GetText(char* buffer, int size) const {
  VOND_ASSERT(buffer != nullptr && size > 0);
  buffer[0] = '\0';
  std::size_t used = 0;
  // One byte is set aside for the terminating zero, so size 1 gives an empty string. With size 25
  // and code 1, the message takes 19 characters, the detail gets at most 5, and the line feed is
  // the first thing lost.
  const std::size_t limit = static_cast<std::size_t>(size) - 1;
  for (const char* part : {Message(code_), static_cast<const char*>(text_), "\n"}) {
    const std::size_t count = strnlen(part, limit - used);
    std::memcpy(buffer + used, part, count);
    used += count;
  }
  buffer[used] = '\0';
  return buffer;
}

}  // namespace vond
