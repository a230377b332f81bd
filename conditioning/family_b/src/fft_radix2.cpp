// The single-size radix-2 transform: tables for the size of the last call.

#include "conditioning/fft_radix2.h"
#include "conditioning/radix2.h"

#include <cstdlib>
#include <mutex>

#ifndef FSP_RADIX2_CAPACITY
#error "FSP_RADIX2_CAPACITY must be set by the library that carries the transform"
#endif

namespace fsp {

namespace {

// Transforms in place with one sine and one bit-reverse table, kept from call to call and rebuilt
// only when the size changes. The lock is held through the whole transform, because a call of
// another size would overwrite the tables in use.
constexpr int32_t kCapacity = FSP_RADIX2_CAPACITY;
static_assert(kCapacity >= 2 && (kCapacity & (kCapacity - 1)) == 0, "the capacity is a power of two");

struct Radix2Tables {
  std::mutex lock;
  int32_t size = 0;  // the size both tables are built for; 0 = none
  double sine[kCapacity + kCapacity / 4];
  int32_t bitReverse[kCapacity];
};

Radix2Tables tables;

}  // namespace

int32_t fspFftRadix2(int32_t n, double* re, double* im) {
  // INT32_MIN has no positive counterpart in 32 bits; it becomes 0, which the next check refuses.
  const int32_t size = n == INT32_MIN ? 0 : std::abs(n);
  if (size < 2 || size > kCapacity || (size & (size - 1)) != 0 || re == nullptr || im == nullptr) return -1;
  const bool inverse = n < 0;
  std::lock_guard<std::mutex> guard(tables.lock);
  if (size != tables.size) {
    fspMakeSinTable(size, tables.sine);
    fspMakeBitRevTable(size, tables.bitReverse);
    tables.size = size;
  }
  // The butterflies expect bit-reversed input, so the swap comes first.
  fspBitReverseSwap(size, re, im, tables.bitReverse);
  fspFftSlotButterflies(size, re, im, inverse, tables.sine, 0);
  return inverse ? 1 : 0;
}

}  // namespace fsp
