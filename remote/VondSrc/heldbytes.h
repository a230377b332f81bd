#pragma once

#include <cstdint>

namespace vond {

// The byte buffer of a string, block or arbitrary-ASCII value: either its
// own (allocated with new[], freed on destruction) or one it refers to,
// freed by it only when it was handed over as owned (then it must come from
// new char[]). A buffer taken without copy is written by the owner's parse
// and by a copying Assign, so it must be writable then.
class HeldBytes {
 public:
  HeldBytes() = default;
  HeldBytes(const HeldBytes&) = delete;
  HeldBytes& operator=(const HeldBytes&) = delete;
  ~HeldBytes() { Free(); }

  // A buffer of its own of capacity bytes, zero-filled, length 0.
  void Allocate(int32_t capacity);
  // The constructor rule of the value types: without copy the given data is
  // taken as it is (capacity and length := length); with copy, or without
  // data, a buffer of length bytes is allocated and the data copied.
  void Init(const char* data, int32_t length, bool copy, bool owns);
  // The SetData rule: a length of -1 means the length of the zero-terminated
  // text. With copy the data goes into the present buffer, which must be
  // large enough; without copy the data is taken as it is.
  void Assign(const char* data, int32_t length, bool copy, bool owns);

  char* Data() { return data_; }
  const char* Data() const { return data_; }
  int32_t Capacity() const { return capacity_; }
  int32_t Length() const { return length_; }
  // 0 <= length <= capacity.
  void SetLength(int32_t length);

  // The data exists and 0 <= length <= capacity.
  void CheckInvariants() const;

 private:
  void Free();
  void Take(const char* data, int32_t length, bool owns);

  char* data_ = nullptr;
  int32_t capacity_ = 0;
  int32_t length_ = 0;
  bool owns_ = false;
};

}  // namespace vond
