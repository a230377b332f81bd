#pragma once

// Waiting on 32-bit words in memory shared between processes.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <span>

namespace win::detail {

// An absolute time on the monotonic clock, or none for no limit.
struct Deadline {
  static Deadline After(uint32_t milliseconds);  // INFINITE gives no limit
  bool unlimited = true;
  timespec at{};
  bool Passed() const;
  // Milliseconds left, rounded up and at most INT_MAX; -1 for no limit.
  int RemainingMs() const;
};

// Waits until one of the words no longer holds its expected value, a wake
// arrives, or the deadline passes. May return early; callers re-check.
void WaitOnWords(std::span<std::atomic<uint32_t>* const> words, std::span<const uint32_t> expected,
                 const Deadline& deadline);

// Wakes every waiter on the word in every process.
void WakeAll(std::atomic<uint32_t>* word);

}  // namespace win::detail
