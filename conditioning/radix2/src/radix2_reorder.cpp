#include "radix2_reorder.h"

#include "conditioning/radix2_vectors.h"

#include "radix2_layout.h"

#include "cpu/features.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace fsp::radix2 {
namespace {

// Below this size both parts fit in the cache together anyway.
constexpr int32_t kMinSplitSize = 256;
// The smallest size reordered by tiles: four rows of four points.
constexpr int32_t kMinTiledSize = 16;

int Log2(int32_t size) { return __builtin_ctz(static_cast<uint32_t>(size)); }

// True when table[i] is i with its log2(size) bits reversed for every i
// (size a power of two of at least 16). The first eight entries are checked
// one by one; every later entry i must then be the reversal of i / 8 shifted
// down by three bits plus the reversal of i % 8, which by induction makes it
// the reversal of i.
[[gnu::always_inline]] inline bool IsBitReverse(int32_t size, const int32_t* table) {
  typedef int32_t Eight __attribute__((vector_size(32)));
  const int bits = Log2(size);
  for (int32_t c = 0; c < 8; ++c) {
    const int32_t reversed = ((c & 1) << 2) | (c & 2) | (c >> 2);
    if (table[c] != reversed << (bits - 3)) return false;
  }
  Eight low, differ = {};
  __builtin_memcpy(&low, table, sizeof low);
  for (int32_t i = 8; i < size; i += 8) {
    Eight entries;
    __builtin_memcpy(&entries, table + i, sizeof entries);
    differ |= entries ^ (low + (table[i >> 3] >> 3));
  }
  for (int32_t c = 0; c < 8; ++c)
    if (differ[c] != 0) return false;
  return true;
}

// The bit-reverse permutation of one array by tiles. An index is (a, m, c)
// with a its top two bits, c its low two and m the bits between; its
// reversal is (rev c, rev m, rev a). The 16 points of middle m (four rows
// a of four neighbours c) therefore trade places with those of middle
// rev m: point (a, c) of one tile takes point (rev c, rev a) of the other,
// which is a transposition with rows and columns taken in the order 0, 2,
// 1, 3. Each tile pair is loaded once and stored once.
[[gnu::always_inline]] inline void TradeTiles(int32_t row, double* x, int32_t m, int32_t partner) {
  double* p = x + 4 * m;
  double* q = x + 4 * partner;
  Quad a0, a1, a2, a3;
  LoadQuad(a0, p), LoadQuad(a1, p + row), LoadQuad(a2, p + 2 * row), LoadQuad(a3, p + 3 * row);
  Transpose(a0, a2, a1, a3);
  if (partner != m) {
    Quad b0, b1, b2, b3;
    LoadQuad(b0, q), LoadQuad(b1, q + row), LoadQuad(b2, q + 2 * row), LoadQuad(b3, q + 3 * row);
    Transpose(b0, b2, b1, b3);
    StoreQuad(p, b0), StoreQuad(p + row, b1), StoreQuad(p + 2 * row, b2), StoreQuad(p + 3 * row, b3);
  }
  StoreQuad(q, a0), StoreQuad(q + row, a1), StoreQuad(q + 2 * row, a2), StoreQuad(q + 3 * row, a3);
}

// A tile fills half of each cache line it touches; the other half belongs
// to middle m ^ 1, whose partner is rev m with its top bit flipped. The
// tiles therefore go in groups of four, m, m ^ 1, m ^ top and m ^ top ^ 1,
// which trade with another such group (or among themselves): every cache
// line of a group and of its partner group is then used whole, once.
[[gnu::always_inline]] inline void ReverseByTiles(int32_t size, double* x, const int32_t* bitReverse) {
  const int32_t row = size / 4;
  const int32_t middles = size / 16;
  auto reversed = [bitReverse](int32_t m) { return bitReverse[4 * m] >> 2; };
  if (middles < 4) {
    for (int32_t m = 0; m < middles; ++m)
      if (reversed(m) >= m) TradeTiles(row, x, m, reversed(m));
    return;
  }
  const int32_t top = middles / 2;
  for (int32_t m = 0; m < top; m += 2) {
    const int32_t other = reversed(m) & ~(top | 1);
    if (other < m) continue;
    for (const int32_t t : {m, m | 1, m | top, m | top | 1}) {
      const int32_t partner = reversed(t);
      if (other > m || partner >= t) TradeTiles(row, x, t, partner);
    }
  }
}

// When the table is the bit reversal: both arrays reordered by tiles, true.
[[gnu::always_inline]] inline bool ReverseBothByTiles(int32_t size, double* re, double* im,
                                                      const int32_t* bitReverse) {
  if (!IsBitReverse(size, bitReverse)) return false;
  ReverseByTiles(size, re, bitReverse);
  ReverseByTiles(size, im, bitReverse);
  return true;
}

__attribute__((target("avx2"))) bool ReverseBothByTilesAvx2(int32_t size, double* re, double* im,
                                                            const int32_t* bitReverse) {
  return ReverseBothByTiles(size, re, im, bitReverse);
}

// The swaps one by one, as the table gives them, for one array.
void SwapOne(int32_t size, double* x, const int32_t* bitReverse) {
  for (int32_t i = 0; i < size; ++i) {
    const int32_t r = bitReverse[i];
    if (i < r) std::swap(x[i], x[r]);
  }
}

}  // namespace

void BitReverseSwap(int32_t size, double* re, double* im, const int32_t* bitReverse) {
  const bool overlap = Overlap(size, re, im);
  // A table that is the bit reversal has swaps that commute: the
  // permutation is the same whatever order they run in.
  if (size >= kMinTiledSize && (size & (size - 1)) == 0 && !overlap && cpu::HasAvx2() &&
      ReverseBothByTilesAvx2(size, re, im, bitReverse))
    return;
  if (size >= kMinSplitSize && !overlap && Aliased4K(re, im)) {
    SwapOne(size, re, bitReverse);
    SwapOne(size, im, bitReverse);
    return;
  }
  for (int32_t i = 0; i < size; ++i) {
    const int32_t r = bitReverse[i];
    if (i < r) {
      std::swap(re[i], re[r]);
      std::swap(im[i], im[r]);
    }
  }
}

}  // namespace fsp::radix2
