#include "intset.h"

#include <limits>
#include <utility>

#include "assertfailed.h"

namespace vond {
namespace {
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
}  // namespace

IntSet::IntSet(int32_t capacity) {
  VOND_ASSERT(capacity >= 1);
  slots_.resize(static_cast<std::size_t>(capacity));
}

void IntSet::Clear() {
  for (SlotEntry& slot : slots_) slot = SlotEntry();
  CheckInvariants();
}

bool IntSet::Contains(int32_t value) const {
  for (const SlotEntry& slot : slots_) {
    if (!slot.used) break;
    if (slot.low <= value && value <= slot.high) return true;
  }
  return false;
}

// Merges [a, b] (a <= b) into a used slot. Ranges touching either end of the
// int32 range never merge, so low - 1 and high + 1 below cannot overflow.
bool IntSet::Merge(SlotEntry& slot, int32_t a, int32_t b) {
  if (slot.low == kMin || slot.high == kMax || a == kMin || b == kMax) return false;
  if (slot.low <= a && b <= slot.high) return true;
  if (a <= slot.low && slot.high <= b) {
    slot.low = a;
    slot.high = b;
    return true;
  }
  if (slot.low - 1 <= b && b <= slot.high) {
    slot.low = a;
    return true;
  }
  if (slot.low <= a && a <= slot.high + 1) {
    slot.high = b;
    return true;
  }
  return false;
}

// After slot k grew: every later used slot that now merges into slot k is
// freed; the others move down so that the used slots stay contiguous.
void IntSet::CompactFrom(std::size_t k) {
  std::size_t write = k + 1;
  std::size_t read = k + 1;
  for (; read < slots_.size() && slots_[read].used; ++read) {
    const SlotEntry later = slots_[read];
    if (Merge(slots_[k], later.low, later.high)) continue;
    slots_[write++] = later;
  }
  for (std::size_t i = write; i < read; ++i) slots_[i] = SlotEntry();
}

bool IntSet::AddRange(int32_t a, int32_t b) {
  if (b < a) std::swap(a, b);
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    SlotEntry& slot = slots_[i];
    if (!slot.used) {
      slot = SlotEntry{true, a, b};
      CheckInvariants();
      return true;
    }
    if (Merge(slot, a, b)) {
      CompactFrom(i);
      CheckInvariants();
      return true;
    }
  }
  CheckInvariants();
  return false;
}

std::string IntSet::Print() const {
  std::string text;
  for (const SlotEntry& slot : slots_) {
    if (!slot.used) break;
    if (!text.empty()) text += ',';
    text += std::to_string(slot.low);
    if (slot.low != slot.high) text += ':' + std::to_string(slot.high);
  }
  return text;
}

void IntSet::CheckInvariants() const {
  VOND_ASSERT(!slots_.empty());
  bool seenFree = false;
  for (const SlotEntry& slot : slots_) {
    if (slot.used) {
      VOND_ASSERT(!seenFree);
      VOND_ASSERT(slot.low <= slot.high);
    } else {
      seenFree = true;
    }
  }
}

void IntSet::Assign(const IntSet& source) {
  VOND_ASSERT(Capacity() >= source.Capacity());
  for (SlotEntry& slot : slots_) slot = SlotEntry();
  for (std::size_t i = 0; i < source.slots_.size() && source.slots_[i].used; ++i) {
    slots_[i] = source.slots_[i];
  }
  CheckInvariants();
}

int32_t IntSet::UsedCount() const {
  int32_t n = 0;
  while (n < Capacity() && slots_[static_cast<std::size_t>(n)].used) ++n;
  return n;
}

IntSet::Range IntSet::Slot(int32_t index) const {
  VOND_ASSERT(index >= 0 && index < UsedCount());
  const SlotEntry& slot = slots_[static_cast<std::size_t>(index)];
  return Range{slot.low, slot.high};
}

}  // namespace vond
