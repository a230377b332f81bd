#pragma once

#include <cstdint>
#include <vector>

namespace vond {

class BaseDto;

// The output queue of written response values: each value waits, still
// busy, under the number of its response message until that response has
// left. Takes 100 entries with its first value (a driver that never holds
// one, as most memory drivers, allocates none) and grows when a large
// answer holds more values, so that no controller input can exhaust it.
class DtoQueue {
 public:
  static constexpr int32_t kInitialCapacity = 100;

  DtoQueue();

  // A value that is no longer busy is released at once and not queued.
  void Push(BaseDto* value, int32_t tag);
  // The oldest entry leaves: released, or with release false only its busy
  // flag is cleared. The queue must not be empty.
  void Pop(bool release);
  // Pops every entry at the head with this tag, releasing all but keep,
  // which only loses its busy flag. Stops at the first entry of another tag.
  void ReleaseTag(int32_t tag, const BaseDto* keep);
  // Pops with release until empty.
  void ReleaseAllEntries();
  // Forgets every entry without touching the values.
  void Reset();
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return static_cast<int32_t>(ring_.size()); }
  void CheckInvariants() const;

 private:
  struct Entry {
    int32_t tag = 0;
    BaseDto* value = nullptr;
  };

  void Grow();

  std::vector<Entry> ring_;
  int32_t count_ = 0;
  int32_t head_ = 0;  // next to leave
  int32_t tail_ = 0;  // next free
};

}  // namespace vond
