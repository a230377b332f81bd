#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vond {

// A set of integers held as a short list of closed ranges in a fixed number
// of slots. Used slots come first and keep the order in which their ranges
// were first added; ranges that overlap or touch an existing slot merge into
// it.
class IntSet {
 public:
  struct Range {
    int32_t low;
    int32_t high;
  };

  explicit IntSet(int32_t capacity);
  virtual ~IntSet() = default;

  // Every slot free.
  virtual void Clear();
  virtual bool Contains(int32_t value) const;
  // Adds [a, b] (ends swapped when b < a). False only when the set is full
  // and the range merges into no slot; the set is then unchanged.
  virtual bool AddRange(int32_t a, int32_t b);
  virtual bool Add(int32_t value) { return AddRange(value, value); }
  // The numeric-list form: "low" or "low:high" per used slot, joined by ",".
  virtual std::string Print() const;
  virtual void CheckInvariants() const;

  // Clears this set and copies the used slots of source in order. This set's
  // capacity must be at least the source's.
  void Assign(const IntSet& source);

  int32_t Capacity() const { return static_cast<int32_t>(slots_.size()); }
  int32_t UsedCount() const;
  Range Slot(int32_t index) const;  // a used slot

 private:
  struct SlotEntry {
    bool used = false;
    int32_t low = 0;
    int32_t high = 0;
  };

  static bool Merge(SlotEntry& slot, int32_t a, int32_t b);
  void CompactFrom(std::size_t k);

  std::vector<SlotEntry> slots_;
};

}  // namespace vond
