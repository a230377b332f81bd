#pragma once

#include "assertfailed.h"

namespace vond {

// A read position over a text that it does not own. Reading past either end
// is an internal error.
class StringCursor {
 public:
  StringCursor() = default;
  StringCursor(const char* text, int length) { Init(text, length); }
  explicit StringCursor(const char* text) { Init(text); }

  // text: never null; length: not negative.
  void Init(const char* text, int length);
  // A NUL-terminated text.
  void Init(const char* text);

  bool AtEnd() const { return position_ >= length_; }
  // The character under the cursor.
  char Peek() const {
    VOND_ASSERT(!AtEnd());
    return start_[position_];
  }
  // The character under the cursor; the cursor advances.
  char Next() {
    VOND_ASSERT(!AtEnd());
    return start_[position_++];
  }
  // One character back.
  void Back() {
    VOND_ASSERT(position_ > 0);
    --position_;
  }

  int Position() const { return position_; }
  int Length() const { return length_; }

  // The text already passed, or the rest, as at most size - 1 characters and
  // a terminating zero; size must be positive. Returns buffer.
  char* CopyPassed(char* buffer, int size) const;
  char* CopyRest(char* buffer, int size) const;

 private:
  const char* start_ = "";
  int position_ = 0;
  int length_ = 0;
};

}  // namespace vond
