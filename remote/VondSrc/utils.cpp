#include "utils.h"

#include <cstring>

#include "assertfailed.h"

namespace vond {
namespace {

char* CopyBounded(const char* text, int length, char* buffer, int size) {
  VOND_ASSERT(buffer != nullptr && size > 0);
  const int n = length < size - 1 ? length : size - 1;
  if (n > 0) std::memcpy(buffer, text, static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return buffer;
}

}  // namespace

void StringCursor::Init(const char* text, int length) {
  VOND_ASSERT(text != nullptr && length >= 0);
  start_ = text;
  position_ = 0;
  length_ = length;
}

void StringCursor::Init(const char* text) {
  VOND_ASSERT(text != nullptr);
  Init(text, static_cast<int>(std::strlen(text)));
}

char* StringCursor::CopyPassed(char* buffer, int size) const {
  return CopyBounded(start_, position_, buffer, size);
}

char* StringCursor::CopyRest(char* buffer, int size) const {
  return CopyBounded(start_ + position_, length_ - position_, buffer, size);
}

}  // namespace vond
