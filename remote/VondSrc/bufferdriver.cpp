#include "bufferdriver.h"

#include <cstring>

#include "assertfailed.h"

namespace vond {
namespace {

const char* CheckedData(const char* data) {
  VOND_ASSERT(data != nullptr);
  return data;
}

}  // namespace

BufferDriver::BufferDriver(Driver* primary, const char* data, int length, bool raw, bool endOnClear)
    : PseudoDriver(primary, 0, raw, endOnClear),
      data_(CheckedData(data)),
      size_(length < 0 ? static_cast<int>(std::strlen(data)) : length) {}

int BufferDriver::NextByte() {
  if (position_ >= size_) return -1;
  return static_cast<unsigned char>(data_[position_++]);
}

int BufferDriver::SourceInMemory(const uint8_t*& data) {
  data = reinterpret_cast<const uint8_t*>(data_) + position_;
  return size_ - position_;
}

void BufferDriver::SkipSource(int count) {
  VOND_ASSERT(count >= 0 && count <= size_ - position_);
  position_ += count;
}

}  // namespace vond
