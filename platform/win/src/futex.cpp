/*
 * Puts threads to sleep on shared 32-bit words and wakes them through raw futex system calls. A
 * return promises nothing about the words, so callers loop and check again.
 */
#include "futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "win/types.h"

namespace win::detail {
namespace {

// The timeout is an absolute CLOCK_MONOTONIC time, as MonotonicTime gives it; null waits without
// limit.
long FutexWaitv(futex_waitv* waiters, unsigned count, const timespec* timeout) {
  return syscall(SYS_futex_waitv, waiters, count, 0u, timeout, CLOCK_MONOTONIC);
}

}  // namespace

void WaitOnWords(std::span<std::atomic<uint32_t>* const> words, std::span<const uint32_t> expected,
                 const Deadline& deadline) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  if (!deadline.KernelTimed()) {
    deadline.PassSlice();
    return;
  }
  std::vector<futex_waitv> waiters(words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    waiters[i] = futex_waitv{};
    waiters[i].val = expected[i];
    waiters[i].uaddr = reinterpret_cast<uintptr_t>(words[i]);
    // Not private: the words live in memory shared with other processes.
    waiters[i].flags = FUTEX_32;
  }
  timespec at{};
  if (!deadline.Unlimited()) at = deadline.MonotonicTime();
  // A wake, a word that already changed, a time-out and a signal all end the wait here; only a
  // missing system call goes on.
  if (FutexWaitv(waiters.data(), static_cast<unsigned>(waiters.size()),
                 deadline.Unlimited() ? nullptr : &at) == 0 ||
      errno != ENOSYS) {
    return;
  }
  // Kernels without the vector wait: wait on the first word in short slices.
  timespec slice{0, 1000000L};
  // This call takes a relative time, 1 ms. A change of another word is noticed when the slice ends
  // and the caller looks again.
  syscall(SYS_futex, words[0], FUTEX_WAIT, expected[0], &slice, nullptr, 0);
}

void WakeAll(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace win::detail
