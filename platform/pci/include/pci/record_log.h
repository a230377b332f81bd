#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pci {

// A record of traffic that keeps only its newest entries and counts the ones
// it dropped, so that a long run stays flat in memory. Not locked: its owner
// guards it.
template <typename T>
class RecordLog {
 public:
  explicit RecordLog(size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

  void Push(const T& entry) {
    if (entries_.size() < capacity_) {
      entries_.push_back(entry);
      return;
    }
    entries_[next_] = entry;
    next_ = (next_ + 1) % capacity_;
    ++dropped_;
  }

  // The kept entries, oldest first.
  std::vector<T> Entries() const {
    std::vector<T> out;
    out.reserve(entries_.size());
    out.insert(out.end(), entries_.begin() + static_cast<ptrdiff_t>(next_), entries_.end());
    out.insert(out.end(), entries_.begin(), entries_.begin() + static_cast<ptrdiff_t>(next_));
    return out;
  }

  uint64_t Dropped() const { return dropped_; }
  size_t Capacity() const { return capacity_; }

  void Clear() {
    entries_.clear();
    next_ = 0;
    dropped_ = 0;
  }

 private:
  size_t capacity_;
  std::vector<T> entries_;
  size_t next_ = 0;  // the oldest entry once the log is full
  uint64_t dropped_ = 0;
};

}  // namespace pci
