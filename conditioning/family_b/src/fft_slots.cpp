// The multi-size radix-2 transform: one sine table for the largest size and
// one bit-reverse table per size, built together on first use.

#include "conditioning/fft_radix2.h"
#include "conditioning/radix2.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#ifndef FSP_SLOT_FFT_LARGEST
#error "FSP_SLOT_FFT_LARGEST must be set by the library that carries the transform"
#endif

namespace fsp {

namespace {

#ifndef FSP_SLOT_FFT_COUNT
#define FSP_SLOT_FFT_COUNT 8
#endif

constexpr int32_t kLargest = FSP_SLOT_FFT_LARGEST;
constexpr int kSlotCount = FSP_SLOT_FFT_COUNT;
static_assert(kSlotCount >= 1 && kSlotCount <= 30 && (kLargest & (kLargest - 1)) == 0 &&
                  (kLargest >> (kSlotCount - 1)) >= 8,
              "the largest size is a power of two whose last size is 8 or more");

// The bit-reverse tables one after the other: largest + largest/2 + ... for every size.
constexpr int32_t BitReverseEntries() {
  int32_t total = 0;
  for (int i = 0; i < kSlotCount; ++i) total += kLargest >> i;
  return total;
}

struct SlotTables {
  double sine[kLargest + kLargest / 4];
  int32_t bitReverse[BitReverseEntries()];
  FspFftSlot slots[kSlotCount];
};

SlotTables tables;
std::once_flag built;
std::atomic<const FspFftSlot*> current{nullptr};

void Build() {
  fspMakeSinTable(kLargest, tables.sine);
  int32_t* next = tables.bitReverse;
  for (int i = 0; i < kSlotCount; ++i) {
    const int32_t size = kLargest >> i;
    fspMakeBitRevTable(size, next);
    tables.slots[i] = FspFftSlot{size, next, i};
    next += size;
  }
  current.store(&tables.slots[0], std::memory_order_release);
}

// |n| without overflow; 0 for the one value that has no absolute value.
int32_t SizeOf(int32_t n) { return n == INT32_MIN ? 0 : std::abs(n); }

// Whether an input array of size points overlaps an output array.
bool Overlapping(int32_t size, const double* reIn, const double* imIn, const double* reOut, const double* imOut) {
  for (const double* in : {reIn, imIn})
    for (const double* out : {reOut, imOut})
      if (in < out + size && out < in + size) return true;
  return false;
}

// Each slot's butterfly twiddles, copied out of the sine table on the
// slot's first transform rather than on every one.
struct SlotTwiddles {
  std::atomic<FspButterflyTwiddles*> of[kSlotCount] = {};
  ~SlotTwiddles() {
    for (std::atomic<FspButterflyTwiddles*>& t : of) fspFreeButterflyTwiddles(t.load());
  }
};

SlotTwiddles slotTwiddles;

// The butterfly passes of a slot, with its twiddles made once (the same
// results as copying them out for this transform, which is the way left
// when there is no memory for them).
void SlotButterflies(const FspFftSlot& slot, double* re, double* im, bool inverse) {
  std::atomic<FspButterflyTwiddles*>& entry = slotTwiddles.of[slot.shift];
  FspButterflyTwiddles* twiddles = entry.load(std::memory_order_acquire);
  if (twiddles == nullptr) {
    FspButterflyTwiddles* made = fspMakeButterflyTwiddles(slot.size, tables.sine, slot.shift);
    if (made != nullptr && !entry.compare_exchange_strong(twiddles, made, std::memory_order_acq_rel)) {
      fspFreeButterflyTwiddles(made);  // another thread's are in place: twiddles holds them
    } else {
      twiddles = made;
    }
  }
  if (twiddles != nullptr)
    fspFftSlotButterfliesWith(*twiddles, re, im, inverse);
  else
    fspFftSlotButterflies(slot.size, re, im, inverse, tables.sine, slot.shift);
}

}  // namespace

const FspFftSlot* fspFftSlotFind(int32_t size) {
  std::call_once(built, Build);
  const FspFftSlot* last = current.load(std::memory_order_acquire);
  if (last != nullptr && last->size == size) return last;
  for (const FspFftSlot& slot : tables.slots) {
    if (slot.size == size) {
      current.store(&slot, std::memory_order_release);
      return &slot;
    }
  }
  return nullptr;
}

int32_t fspFftSlotInPlace(int32_t n, double* re, double* im) {
  const FspFftSlot* slot = fspFftSlotFind(SizeOf(n));
  if (slot == nullptr || re == nullptr || im == nullptr) return -1;
  fspBitReverseSwap(slot->size, re, im, slot->bitReverse);
  SlotButterflies(*slot, re, im, n < 0);
  return 0;
}

int32_t fspFftSlotOrder(int32_t n, const double* reIn, const double* imIn, double* reOut, double* imOut) {
  const FspFftSlot* slot = fspFftSlotFind(SizeOf(n));
  if (slot == nullptr || reIn == nullptr || imIn == nullptr || reOut == nullptr || imOut == nullptr) return -1;
  if (Overlapping(slot->size, reIn, imIn, reOut, imOut)) return -1;
  fspBitReverseCopy(slot->size, reIn, imIn, reOut, imOut, slot->bitReverse);
  return 0;
}

int32_t fspFftSlotOrderedInPlace(int32_t n, double* re, double* im) {
  const FspFftSlot* slot = fspFftSlotFind(SizeOf(n));
  if (slot == nullptr || re == nullptr || im == nullptr) return -1;
  SlotButterflies(*slot, re, im, n < 0);
  return 0;
}

int32_t fspFftSlotCopy(int32_t n, const double* reIn, const double* imIn, double* reOut, double* imOut) {
  const FspFftSlot* slot = fspFftSlotFind(SizeOf(n));
  if (slot == nullptr || reIn == nullptr || imIn == nullptr || reOut == nullptr || imOut == nullptr) return -1;
  if (reOut == reIn && imOut == imIn) return fspFftSlotInPlace(n, reOut, imOut);
  if (Overlapping(slot->size, reIn, imIn, reOut, imOut)) return -1;  // overlapping otherwise: refused
  fspBitReverseCopy(slot->size, reIn, imIn, reOut, imOut, slot->bitReverse);
  SlotButterflies(*slot, reOut, imOut, n < 0);
  return 0;
}

}  // namespace fsp
