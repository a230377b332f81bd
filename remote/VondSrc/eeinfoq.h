#pragma once

#include <cstdint>
#include <vector>

#include "eeinfo.h"

namespace vond {

// The error/event queue: a preallocated ring of record copies. When full, the
// newest entry is replaced by -350 "Queue overflow" and further records are
// dropped, so the oldest capacity - 1 entries survive.
class EeInfoQueue {
 public:
  static constexpr int32_t kOverflowCode = -350;

  explicit EeInfoQueue(int32_t capacity);

  void Push(const EeRecord& record);
  // The oldest entry, or the no-error record (code 0) when the queue is empty.
  void Pop(EeRecord& out);
  void Clear();
  int32_t Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  int32_t Capacity() const { return capacity_; }
  void CheckInvariants() const;

 private:
  std::vector<EeRecord> ring_;
  int32_t capacity_;
  int32_t count_ = 0;
  int32_t head_ = 0;
  int32_t tail_ = 0;
};

}  // namespace vond
