#pragma once

// Waiting on 32-bit words in memory shared between processes.

#include <atomic>
#include <cstdint>
#include <span>

#include "deadline.h"

namespace win::detail {

// Waits until one of the words no longer holds its expected value, a wake
// arrives, or the deadline passes; under a stand-in clock it only lets a
// slice of that clock's time pass. May return early; callers re-check.
void WaitOnWords(std::span<std::atomic<uint32_t>* const> words, std::span<const uint32_t> expected,
                 const Deadline& deadline);

// Wakes every waiter on the word in every process.
void WakeAll(std::atomic<uint32_t>* word);

}  // namespace win::detail
