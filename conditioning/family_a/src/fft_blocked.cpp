// The blocked FFT: transforms above 1024 points made of 1024-point radix-2
// transforms of the carrier (whose capacity may be no more than 1024) and
// the remaining decimation-in-time stages.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "conditioning/family_a.h"
#include "conditioning/fft_radix2.h"

namespace fsp {

namespace {

constexpr int32_t kBlock = 1024;
constexpr int32_t kLargest = 1 << 24;
constexpr int32_t kTwiddleRefresh = 32;

bool IsPowerOfTwo(int32_t m) { return m > 0 && (m & (m - 1)) == 0; }

// Swaps elements offset + i and offset + rev(i) for i < rev(i), rev(i) being
// i with its log2(size) bits reversed, kept as a reversed counter.
void ReverseOver(int32_t size, int32_t offset, double* re, double* im) {
  int32_t r = 0;  // i reversed
  for (int32_t i = 0; i < size; ++i) {
    if (i < r) {
      std::swap(re[offset + i], re[offset + r]);
      std::swap(im[offset + i], im[offset + r]);
    }
    // Adds 1 to the reversed counter: from the top bit down, clears ones
    // until it sets a zero.
    int32_t bit = size >> 1;
    while (bit > 0 && (r & bit) != 0) {
      r ^= bit;
      bit >>= 1;
    }
    r |= bit;
  }
}

}  // namespace

void fspBitRevBlocks(int32_t M, int32_t B, double* re, double* im) {
  if (B >= M || !IsPowerOfTwo(M) || !IsPowerOfTwo(B)) return;
  ReverseOver(M, 0, re, im);
  for (int32_t offset = 0; offset < M; offset += B) ReverseOver(B, offset, re, im);
}

int32_t fspFftBlocked(int32_t n, double* re, double* im) {
  const int32_t M = n == INT32_MIN ? 0 : std::abs(n);
  if (!IsPowerOfTwo(M) || M > kLargest || re == nullptr || im == nullptr) return -1;
  if (M / kBlock <= 1) return fspFftRadix2(n, re, im);
  const bool inverse = n < 0;
  fspBitRevBlocks(M, kBlock, re, im);
  const int32_t blockSize = inverse ? -kBlock : kBlock;
  for (int32_t offset = 0; offset < M; offset += kBlock) {
    fspFftRadix2(blockSize, re + offset, im + offset);  // takes 1024 points in every carrier
  }
  // The remaining stages, block by block so that the data is read in order
  // (a loop over the twiddles outside would stride by a power of two and
  // thrash the cache).
  for (int32_t g = kBlock; g < M; g *= 2) {
    const double step = (inverse ? M_PI : -M_PI) / g;
    const double stepCos = std::cos(step);
    const double stepSin = std::sin(step);
    for (int32_t base = 0; base < M; base += 2 * g) {
      double wr = 1.0;
      double wi = 0.0;
      for (int32_t i = 0; i < g; ++i) {
        // The twiddle e^(j i step): exact every kTwiddleRefresh steps,
        // turned by one step in between (the rounding stays near 1e-15).
        if (i % kTwiddleRefresh == 0) {
          wr = std::cos(i * step);
          wi = std::sin(i * step);
        } else {
          const double turned = wr * stepCos - wi * stepSin;
          wi = wr * stepSin + wi * stepCos;
          wr = turned;
        }
        const int32_t o = base + i;
        const double tr = wr * re[o + g] - wi * im[o + g];
        const double ti = wr * im[o + g] + wi * re[o + g];
        re[o + g] = re[o] - tr;
        im[o + g] = im[o] - ti;
        re[o] += tr;
        im[o] += ti;
      }
    }
  }
  if (!inverse) {
    const double scale = 1.0 / (M / kBlock);
    for (int32_t k = 0; k < M; ++k) {
      re[k] *= scale;
      im[k] *= scale;
    }
  }
  return inverse ? 1 : 0;
}

}  // namespace fsp
