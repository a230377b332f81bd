// In-place radix-2 complex FFT. The tables for one size are built once and
// kept until another size is asked for; a transform takes a reference to
// them under the lock and runs without it, once the caller's arrays have
// been touched.

#include <climits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "conditioning/radix2.h"
#include "qvmath_exports.h"

using fsp::fspBitReverseSwap;
using fsp::fspFftSlotButterflies;
using fsp::fspMakeBitRevTable;
using fsp::fspMakeSinTable;

namespace {

struct FftTables {
  explicit FftTables(int32_t n) : size(n), sine(size_t(n) + n / 4), bitReverse(size_t(n)) {
    fspMakeSinTable(n, sine.data());
    fspMakeBitRevTable(n, bitReverse.data());
  }
  int32_t size;
  std::vector<double> sine;
  std::vector<int32_t> bitReverse;
};

std::mutex cacheLock;
std::shared_ptr<const FftTables> cachedTables;

// The tables for n (> 0), built when the cache holds another size; null when
// they cannot be allocated, which also leaves the cache empty.
std::shared_ptr<const FftTables> tablesFor(int32_t n) {
  std::lock_guard<std::mutex> lock(cacheLock);
  if (cachedTables && cachedTables->size == n) return cachedTables;
  cachedTables.reset();
  try {
    cachedTables = std::make_shared<const FftTables>(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return cachedTables;
}

void releaseTables() {
  std::lock_guard<std::mutex> lock(cacheLock);
  cachedTables.reset();
}

bool isPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// Reads and writes back every value the transform will touch. A caller's
// array that cannot be read or written then faults here, before a reference
// to the tables is taken: a guard that catches the fault leaves by a jump that
// runs no destructor, and a reference held then would keep the tables forever.
void touchArrays(int32_t n, double* x, double* y) {
  for (int32_t i = 0; i < n; ++i) {
    volatile double* vx = x + i;
    volatile double* vy = y + i;
    *vx = *vx;
    *vy = *vy;
  }
}

void transform(const FftTables& tables, bool inverse, double* x, double* y) {
  fspBitReverseSwap(tables.size, x, y, tables.bitReverse.data());
  fspFftSlotButterflies(tables.size, x, y, inverse, tables.sine.data(), 0);
}

}  // namespace

TAVIK_C_EXPORT int32_t fft(int32_t n, double* x, double* y) {
  if (n == 0) {
    releaseTables();
    return 0;
  }
  if (n == INT32_MIN) return 1;
  const int32_t size = n < 0 ? -n : n;
  if (!isPowerOfTwo(size) || !x || !y) return 1;
  touchArrays(size, x, y);
  const std::shared_ptr<const FftTables> tables = tablesFor(size);
  if (!tables) return 1;
  transform(*tables, n < 0, x, y);
  return 0;
}
