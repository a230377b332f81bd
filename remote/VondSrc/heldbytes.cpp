#include "heldbytes.h"

#include <cstring>

#include "assertfailed.h"

namespace vond {

void HeldBytes::Allocate(int32_t capacity) {
  VOND_ASSERT(capacity >= 0);
  Free();
  // One byte more, so that even an empty buffer exists.
  data_ = new char[static_cast<std::size_t>(capacity) + 1]();
  capacity_ = capacity;
  length_ = 0;
  owns_ = true;
}

void HeldBytes::Init(const char* data, int32_t length, bool copy, bool owns) {
  VOND_ASSERT(length >= 0);
  if (data != nullptr && !copy) {
    Take(data, length, owns);
    return;
  }
  Allocate(length);
  if (data != nullptr) std::memcpy(data_, data, static_cast<std::size_t>(length));
  length_ = length;
}

void HeldBytes::Assign(const char* data, int32_t length, bool copy, bool owns) {
  VOND_ASSERT(data != nullptr);
  if (length == -1) length = static_cast<int32_t>(std::strlen(data));
  VOND_ASSERT(length >= 0);
  if (!copy) {
    Take(data, length, owns);
    return;
  }
  VOND_ASSERT(data_ != nullptr && length <= capacity_);
  std::memmove(data_, data, static_cast<std::size_t>(length));
  length_ = length;
}

void HeldBytes::SetLength(int32_t length) {
  VOND_ASSERT(length >= 0 && length <= capacity_);
  length_ = length;
}

void HeldBytes::CheckInvariants() const {
  VOND_ASSERT(data_ != nullptr);
  VOND_ASSERT(length_ >= 0 && length_ <= capacity_);
}

void HeldBytes::Free() {
  if (owns_) delete[] data_;
  data_ = nullptr;
  capacity_ = length_ = 0;
  owns_ = false;
}

void HeldBytes::Take(const char* data, int32_t length, bool owns) {
  if (data == data_) {
    // The present buffer again: only the length changes.
    VOND_ASSERT(length <= capacity_);
    length_ = length;
    return;
  }
  Free();
  // Taken as it is; written only when the owner later parses into it.
  data_ = const_cast<char*>(data);
  capacity_ = length_ = length;
  owns_ = owns;
}

}  // namespace vond
