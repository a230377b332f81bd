#include "helpbuffer.h"

#include <cstdio>
#include <cstring>

#include "assertfailed.h"

namespace vond {

void HelpBuffer::Clear() {
  length_ = 0;
  overflow_ = 0;
  text_[0] = '\0';
}

void HelpBuffer::AppendChar(char c) { Append(&c, 1); }

void HelpBuffer::AppendText(const char* text) {
  VOND_ASSERT(text != nullptr);
  const std::size_t length = std::strlen(text);
  // Anything longer than the whole buffer cannot fit; keep the count in range.
  Append(text, length > static_cast<std::size_t>(kSize) ? kSize : static_cast<int>(length));
}

void HelpBuffer::AppendInt(int n) {
  char digits[16];
  const int count = std::snprintf(digits, sizeof digits, "%d", n);
  Append(digits, count);
}

bool HelpBuffer::HasRoom(int count) const { return length_ + count + 1 <= kMaxLength + 1; }

void HelpBuffer::CheckInvariants() const {
  VOND_ASSERT(length_ >= 0 && length_ <= kMaxLength);
  VOND_ASSERT(text_[length_] == '\0');
}

void HelpBuffer::Append(const char* text, int count) {
  if (overflow_ != 0) return;
  if (!HasRoom(count)) {
    overflow_ = 1;
    return;
  }
  std::memcpy(text_ + length_, text, static_cast<std::size_t>(count));
  length_ += count;
  text_[length_] = '\0';
}

}  // namespace vond
