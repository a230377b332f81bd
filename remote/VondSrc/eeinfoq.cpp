/*
 * Stores error and event records in a ring allocated once, so pushing does not enlarge it. Push
 * writes at tail_, Pop reads at head_, and count_ tells a full ring from an empty one when the two
 * meet.
 */
#include "eeinfoq.h"

#include "assertfailed.h"

namespace vond {

EeInfoQueue::EeInfoQueue(int32_t capacity) : capacity_(capacity) {
  VOND_ASSERT(capacity > 0);
  ring_.resize(static_cast<std::size_t>(capacity));
}

void EeInfoQueue::Push(const EeRecord& record) {
  if (count_ == capacity_) {
    // Take back the newest entry; its slot receives the overflow record.
    count_ -= 1;
    // Steps back one slot; adding capacity_ keeps the operand from going negative. With capacity 4
    // and tail_ 0 this gives slot 3, and tail_ returns to 0 below.
    tail_ = (tail_ + capacity_ - 1) % capacity_;
    EeRecord overflow;
    overflow.SetError(kOverflowCode);
    ring_[static_cast<std::size_t>(tail_)] = overflow;
  } else {
    ring_[static_cast<std::size_t>(tail_)] = record;
  }
  tail_ = (tail_ + 1) % capacity_;
  count_ += 1;
}

void EeInfoQueue::Pop(EeRecord& out) {
  if (count_ == 0) {
    out.SetError(0);
    return;
  }
  out = ring_[static_cast<std::size_t>(head_)];
  count_ -= 1;
  head_ = (head_ + 1) % capacity_;
}

void EeInfoQueue::Clear() {
  // Old records stay in the ring but are out of reach while count_ is 0.
  head_ = 0;
  tail_ = 0;
  count_ = 0;
}

void EeInfoQueue::CheckInvariants() const {
  VOND_ASSERT(capacity_ > 0);
  VOND_ASSERT(static_cast<std::size_t>(capacity_) == ring_.size());
  VOND_ASSERT(head_ >= 0 && head_ < capacity_);
  VOND_ASSERT(tail_ >= 0 && tail_ < capacity_);
  VOND_ASSERT(count_ >= 0 && count_ <= capacity_);
  if (head_ == tail_) {
    VOND_ASSERT(count_ == 0 || count_ == capacity_);
  } else if (head_ < tail_) {
    VOND_ASSERT(count_ == tail_ - head_);
  } else {
    // The entries wrap: capacity 10, head_ 8 and tail_ 3 give 10 - 5 = 5, in slots 8, 9, 0, 1 and
    // 2.
    VOND_ASSERT(count_ == capacity_ - (head_ - tail_));
  }
}

}  // namespace vond
