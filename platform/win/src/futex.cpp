#include "futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "win/types.h"

namespace win::detail {
namespace {

long FutexWaitv(futex_waitv* waiters, unsigned count, const timespec* timeout) {
  return syscall(SYS_futex_waitv, waiters, count, 0u, timeout, CLOCK_MONOTONIC);
}

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

}  // namespace

Deadline Deadline::After(uint32_t milliseconds) {
  Deadline d;
  if (milliseconds == INFINITE) return d;
  d.unlimited = false;
  d.at = Now();
  d.at.tv_sec += milliseconds / 1000;
  d.at.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (d.at.tv_nsec >= 1000000000L) {
    d.at.tv_sec += 1;
    d.at.tv_nsec -= 1000000000L;
  }
  return d;
}

bool Deadline::Passed() const {
  if (unlimited) return false;
  timespec now = Now();
  return now.tv_sec > at.tv_sec || (now.tv_sec == at.tv_sec && now.tv_nsec >= at.tv_nsec);
}

int Deadline::RemainingMs() const {
  if (unlimited) return -1;
  timespec now = Now();
  int64_t ns = (at.tv_sec - now.tv_sec) * 1000000000LL + (at.tv_nsec - now.tv_nsec);
  if (ns <= 0) return 0;
  return static_cast<int>(std::min<int64_t>((ns + 999999) / 1000000, INT_MAX));
}

void WaitOnWords(std::span<std::atomic<uint32_t>* const> words, std::span<const uint32_t> expected,
                 const Deadline& deadline) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  std::vector<futex_waitv> waiters(words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    waiters[i] = futex_waitv{};
    waiters[i].val = expected[i];
    waiters[i].uaddr = reinterpret_cast<uintptr_t>(words[i]);
    // Not private: the words live in memory shared with other processes.
    waiters[i].flags = FUTEX_32;
  }
  if (FutexWaitv(waiters.data(), static_cast<unsigned>(waiters.size()),
                 deadline.unlimited ? nullptr : &deadline.at) == 0 ||
      errno != ENOSYS) {
    return;
  }
  // Kernels without the vector wait: wait on the first word in short slices.
  timespec slice{0, 1000000L};
  syscall(SYS_futex, words[0], FUTEX_WAIT, expected[0], &slice, nullptr, 0);
}

void WakeAll(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace win::detail
