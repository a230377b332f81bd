#pragma once

#include <cstddef>
#include <memory>

namespace Sorrel {

// The demodulation engine's scratch memory: a LIFO stack of at most 100
// blocks inside 40,000,000 bytes. Every stage allocates its blocks at its
// start and releases exactly those before it returns, so stages nest; the
// engine resets the whole stack after each analysis.
class ScratchArena {
 public:
  static constexpr int kBytes = 40000000;
  static constexpr int kMaxBlocks = 100;

  // The memory of the arena last destroyed is taken over when there is one
  // (its pages already mapped: an owner that makes an engine per analysis
  // does not touch 40 MB of fresh pages each time); the contents are
  // scratch either way.
  ScratchArena();
  ~ScratchArena();
  ScratchArena(const ScratchArena&) = delete;
  ScratchArena& operator=(const ScratchArena&) = delete;

  // A block of at least `bytes` bytes (rounded up to a multiple of 8, so
  // that every block is aligned for doubles), uninitialised; null, with "Stack buffer overflow" or "Too many stack
  // buffers" in the error log, when it does not fit. A negative request is
  // refused as an overflow.
  void* Allocate(long long bytes);
  double* AllocateDoubles(long long count) {
    return static_cast<double*>(Allocate(count * static_cast<long long>(sizeof(double))));
  }
  // Frees the last k blocks, newest first; stops at an empty stack.
  void Release(int k);
  // Empties the stack.
  void Reset();

  int Used() const { return m_used; }
  int BlockCount() const { return m_blockCount; }
  int HighWater() const { return m_highWater; }

 private:
  std::unique_ptr<unsigned char[]> m_memory;
  int m_used = 0;
  int m_blockCount = 0;
  int m_highWater = 0;
  int m_blockSizes[kMaxBlocks] = {};
};

}  // namespace Sorrel
