/*
 * Hands out uninitialised, 64-byte aligned arrays for several element types and takes them back
 * through one free function. The typed allocators share one template, which answers failure with a
 * null pointer; a process-wide flag lets tests force that failure.
 */
#include "ipp/ipps.h"
#include "ipp/testing.h"

#include <atomic>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::size_t kAlignment = 64;
std::atomic<bool> failAllocations{false};

template <typename T>
T* AlignedBlock(int len) {
  if (len < 1 || failAllocations.load(std::memory_order_relaxed)) return nullptr;
  std::size_t count = static_cast<std::size_t>(len);
  // Keeps the byte count from wrapping, which would yield a block smaller than asked for.
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) return nullptr;
  void* block = nullptr;
  if (posix_memalign(&block, kAlignment, count * sizeof(T)) != 0) return nullptr;
  return static_cast<T*>(block);
}

}  // namespace

namespace ipp_testing {
// Holds for all threads until called again with false; blocks already handed out are unaffected.
void FailAllocations(bool fail) { failAllocations.store(fail); }
}  // namespace ipp_testing

Ipp8u* ippsMalloc_8u(int len) { return AlignedBlock<Ipp8u>(len); }
Ipp8s* ippsMalloc_8s(int len) { return AlignedBlock<Ipp8s>(len); }
Ipp16s* ippsMalloc_16s(int len) { return AlignedBlock<Ipp16s>(len); }
Ipp32s* ippsMalloc_32s(int len) { return AlignedBlock<Ipp32s>(len); }
Ipp32f* ippsMalloc_32f(int len) { return AlignedBlock<Ipp32f>(len); }
Ipp64f* ippsMalloc_64f(int len) { return AlignedBlock<Ipp64f>(len); }
Ipp32fc* ippsMalloc_32fc(int len) { return AlignedBlock<Ipp32fc>(len); }
Ipp64fc* ippsMalloc_64fc(int len) { return AlignedBlock<Ipp64fc>(len); }

// Blocks from posix_memalign are released by plain free, which ignores null.
void ippsFree(void* ptr) { std::free(ptr); }
