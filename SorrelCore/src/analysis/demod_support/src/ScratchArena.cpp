#include "ScratchArena.h"

#include <atomic>

#include "DemodErrorLog.h"

namespace Sorrel {

namespace {

// The memory of the last arena destroyed, for the next one made. It is freed
// when the library ends; an arena that ends after that frees its own.
struct SpareMemory {
  std::atomic<unsigned char*> memory{nullptr};
  std::atomic<bool> closed{false};
  ~SpareMemory() {
    closed = true;
    delete[] memory.exchange(nullptr);
  }
};
SpareMemory spare;

unsigned char* TakeMemory() {
  unsigned char* memory = spare.memory.exchange(nullptr);
  return memory != nullptr ? memory : new unsigned char[ScratchArena::kBytes];
}

}  // namespace

ScratchArena::ScratchArena() : m_memory(TakeMemory()) {}

ScratchArena::~ScratchArena() {
  unsigned char* memory = m_memory.release();
  delete[] (spare.closed ? memory : spare.memory.exchange(memory));
}

void* ScratchArena::Allocate(long long bytes) {
  // Whole doubles, so that every block starts aligned for the doubles that
  // most stages keep in it (the memory itself is aligned for any type).
  constexpr long long kGrain = alignof(double);
  const long long size = (bytes + kGrain - 1) / kGrain * kGrain;
  if (bytes < 0 || m_used + size > kBytes) {
    WriteDemodError("Stack buffer overflow");
    return nullptr;
  }
  if (m_blockCount >= kMaxBlocks) {
    WriteDemodError("Too many stack buffers");
    return nullptr;
  }
  void* block = m_memory.get() + m_used;
  m_used += static_cast<int>(size);
  m_blockSizes[m_blockCount++] = static_cast<int>(size);
  if (m_used > m_highWater) m_highWater = m_used;
  return block;
}

void ScratchArena::Release(int k) {
  for (; k > 0 && m_blockCount > 0; --k) {
    const int size = m_blockSizes[m_blockCount - 1];
    if (m_used - size < 0) return;
    --m_blockCount;
    m_used -= size;
  }
}

void ScratchArena::Reset() {
  m_blockCount = 0;
  m_used = 0;
}

}  // namespace Sorrel
