/*
 * Holds response values in a ring, oldest at head_, until their response number is released. Push
 * drops idle values and queues busy ones; the release methods all go through Pop, which frees the
 * slot before it touches the value. Count_ is needed beside the two indexes, because head_ equals
 * tail_ both when the ring is empty and when it is full.
 */
#include "dtoqueue.h"

#include "assertfailed.h"
#include "basedto.h"

namespace vond {

DtoQueue::DtoQueue() = default;

void DtoQueue::Push(BaseDto* value, int32_t tag) {
  VOND_ASSERT(value != nullptr);
  if (!value->IsBusy()) {
    value->Release();
    return;
  }
  // Must precede the modulo below: before the first value the capacity is 0.
  if (count_ == Capacity()) Grow();
  ring_[static_cast<std::size_t>(tail_)] = Entry{tag, value};
  tail_ = (tail_ + 1) % Capacity();
  ++count_;
}

// Doubles the ring, keeping the entries in order from slot 0.
void DtoQueue::Grow() {
  std::vector<Entry> larger(ring_.empty() ? static_cast<std::size_t>(kInitialCapacity) : ring_.size() * 2);
  for (int32_t i = 0; i < count_; ++i) {
    // Unrolls the ring, since the old wrap point is wrong for the new size. With 100 entries and
    // head_ 3, slots 3 to 99 move to 0 to 96 and slots 0 to 2 to 97 to 99; tail_ becomes 100.
    larger[static_cast<std::size_t>(i)] = ring_[static_cast<std::size_t>((head_ + i) % Capacity())];
  }
  ring_.swap(larger);
  head_ = 0;
  tail_ = count_;
}

void DtoQueue::Pop(bool release) {
  VOND_ASSERT(count_ > 0);
  Entry& entry = ring_[static_cast<std::size_t>(head_)];
  // Copied out first, because entry refers to the slot that the next line blanks.
  BaseDto* value = entry.value;
  entry = Entry();
  --count_;
  head_ = (head_ + 1) % Capacity();
  if (release) {
    value->Release();
  } else {
    value->ClearBusy();
  }
}

void DtoQueue::ReleaseTag(int32_t tag, const BaseDto* keep) {
  while (count_ > 0) {
    const Entry& entry = ring_[static_cast<std::size_t>(head_)];
    if (entry.tag != tag) break;
    Pop(entry.value != keep);
  }
}

void DtoQueue::ReleaseAllEntries() {
  while (count_ > 0) Pop(true);
}

void DtoQueue::Reset() {
  for (Entry& entry : ring_) entry = Entry();
  count_ = 0;
  head_ = 0;
  tail_ = 0;
}

void DtoQueue::CheckInvariants() const {
  const int32_t capacity = Capacity();
  if (capacity == 0) {
    VOND_ASSERT(count_ == 0 && head_ == 0 && tail_ == 0);
    return;
  }
  VOND_ASSERT(capacity >= kInitialCapacity);
  VOND_ASSERT(head_ >= 0 && head_ < capacity);
  VOND_ASSERT(tail_ >= 0 && tail_ < capacity);
  VOND_ASSERT(count_ >= 0 && count_ <= capacity);
  VOND_ASSERT((head_ + count_) % capacity == tail_);
  for (int32_t i = 0; i < count_; ++i) {
    VOND_ASSERT(ring_[static_cast<std::size_t>((head_ + i) % capacity)].value != nullptr);
  }
}

}  // namespace vond
