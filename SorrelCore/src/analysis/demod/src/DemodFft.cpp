#include "DemodFft.h"

#include <cmath>
#include <cstdlib>

#include "DemodConstants.h"

namespace Sorrel {

namespace {

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

int Log2(int n) {
  int bits = 0;
  while ((1 << bits) < n) ++bits;
  return bits;
}

// cos and sin of 2πk/size for k < size/2: the rotation recurrence with
// s = 2 sin²(π/size) up to size/8, the rest by symmetry.
void BuildSineTable(int size, double* cosTable, double* sinTable) {
  const double s = 2.0 * std::sin(kPi / size) * std::sin(kPi / size);
  const double step = std::sin(2.0 * kPi / size);
  cosTable[0] = 1.0;
  sinTable[0] = 0.0;
  for (int k = 1; k <= size / 8; ++k) {
    const double c = cosTable[k - 1];
    const double t = sinTable[k - 1];
    cosTable[k] = c - (s * c + step * t);
    sinTable[k] = t + (step * c - s * t);
  }
  for (int k = size / 8 + 1; k <= size / 4 && k < size / 2; ++k) {
    cosTable[k] = sinTable[size / 4 - k];
    sinTable[k] = cosTable[size / 4 - k];
  }
  for (int k = size / 4 + 1; k < size / 2; ++k) {
    cosTable[k] = -cosTable[size / 2 - k];
    sinTable[k] = sinTable[size / 2 - k];
  }
}

void BuildBitReverse(int size, int* table) {
  const int bits = Log2(size);
  for (int i = 0; i < size; ++i) {
    int r = 0;
    for (int b = 0; b < bits; ++b)
      if (i & (1 << b)) r |= 1 << (bits - 1 - b);
    table[i] = r;
  }
}

// One radix-2 butterfly on the pair a, b with the twiddle wr + j wi.
inline void Butterfly(double* re, double* im, int a, int b, double wr, double wi) {
  const double tr = re[b] * wr - im[b] * wi;
  const double ti = re[b] * wi + im[b] * wr;
  re[b] = re[a] - tr;
  im[b] = im[a] - ti;
  re[a] += tr;
  im[a] += ti;
}

// Radix-2 butterflies on bit-reversed data; the twiddle of angle 2πk/len is
// entry k × (tableSize / len) of a sine table for tableSize points.
void Butterflies(int n, double* re, double* im, const double* cosTable, const double* sinTable,
                 int tableSize, bool inverse) {
  const double sign = inverse ? 1.0 : -1.0;
  for (int len = 2; len <= n; len <<= 1) {
    const int half = len / 2;
    const int stride = tableSize / len;
    for (int start = 0; start < n; start += len) {
      for (int k = 0; k < half; ++k) {
        Butterfly(re, im, start + k, start + k + half, cosTable[k * stride],
                  sign * sinTable[k * stride]);
      }
    }
  }
}

void Scale(int n, double* re, double* im, double factor) {
  for (int k = 0; k < n; ++k) {
    re[k] *= factor;
    im[k] *= factor;
  }
}

// Reorders in place by a bit-reversal table.
void Permute(int n, const int* reverse, double* re, double* im) {
  for (int i = 0; i < n; ++i) {
    const int j = reverse[i];
    if (j > i) {
      const double tr = re[i];
      re[i] = re[j];
      re[j] = tr;
      const double ti = im[i];
      im[i] = im[j];
      im[j] = ti;
    }
  }
}

}  // namespace

DemodFft::DemodFft() {
  BuildSineTable(kPlanLargest, m_cos, m_sin);
  int* table = m_reverseTables;
  int level = 0;
  for (int size = kPlanLargest; size >= kPlanSmallest; size /= 2, ++level) {
    BuildBitReverse(size, table);
    m_plans[level] = Plan{size, level, table};
    table += size;
  }
}

const DemodFft::Plan* DemodFft::FindPlan(int size) const {
  for (const Plan& plan : m_plans)
    if (plan.size == size) return &plan;
  return nullptr;
}

int DemodFft::Fft(int size, double* re, double* im) {
  const Plan* plan = FindPlan(std::abs(size));
  if (plan == nullptr) return -1;
  Permute(plan->size, plan->bitReverse, re, im);
  Butterflies(plan->size, re, im, m_cos, m_sin, kPlanLargest, size < 0);
  if (size > 0) Scale(size, re, im, 1.0 / size);
  return 0;
}

int DemodFft::FftFromArrays(int size, const double* srcRe, const double* srcIm, double* re,
                            double* im) {
  const Plan* plan = FindPlan(std::abs(size));
  if (plan == nullptr) return -1;
  for (int k = 0; k < plan->size; ++k) {
    re[k] = srcRe[plan->bitReverse[k]];
    im[k] = srcIm[plan->bitReverse[k]];
  }
  Butterflies(plan->size, re, im, m_cos, m_sin, kPlanLargest, size < 0);
  if (size > 0) Scale(size, re, im, 1.0 / size);
  return 0;
}

void DemodFft::RebuildRadix2(int size) {
  if (size == m_radix2Size) return;
  BuildSineTable(size, m_radix2Cos, m_radix2Sin);
  BuildBitReverse(size, m_radix2Reverse);
  m_radix2Size = size;
}

int DemodFft::FftRadix2(int size, double* re, double* im) {
  const int n = std::abs(size);
  if (n < 2 || n > kLargest || !IsPowerOfTwo(n)) return -1;
  RebuildRadix2(n);
  Permute(n, m_radix2Reverse, re, im);
  Butterflies(n, re, im, m_radix2Cos, m_radix2Sin, n, size < 0);
  if (size > 0) Scale(n, re, im, 1.0 / n);
  return 0;
}

int DemodFft::FftLarge(int size, double* re, double* im) {
  constexpr int kBlock = 1024;
  const int n = std::abs(size);
  if (n <= kBlock || n > kLargest || !IsPowerOfTwo(n)) return -1;
  const int blocks = n / kBlock;
  const int blockBits = Log2(blocks);
  // Block b holds the inputs b, b + blocks, b + 2 blocks, ... and stands at
  // the bit-reversed position of b.
  for (int b = 0; b < blocks; ++b) {
    int position = 0;
    for (int bit = 0; bit < blockBits; ++bit)
      if (b & (1 << bit)) position |= 1 << (blockBits - 1 - bit);
    double* blockRe = m_largeRe + position * kBlock;
    double* blockIm = m_largeIm + position * kBlock;
    for (int m = 0; m < kBlock; ++m) {
      blockRe[m] = re[b + blocks * m];
      blockIm[m] = im[b + blocks * m];
    }
    Fft(size > 0 ? kBlock : -kBlock, blockRe, blockIm);
  }
  // Radix-2 stages joining pairs of transforms of span points: twiddle
  // e^(∓jπk/span).
  const double sign = size < 0 ? 1.0 : -1.0;
  for (int span = kBlock; span < n; span *= 2) {
    for (int start = 0; start < n; start += 2 * span) {
      for (int k = 0; k < span; ++k) {
        const double angle = kPi * k / span;
        Butterfly(m_largeRe, m_largeIm, start + k, start + k + span, std::cos(angle),
                  sign * std::sin(angle));
      }
    }
  }
  const double scale = size > 0 ? 1.0 / blocks : 1.0;
  for (int k = 0; k < n; ++k) {
    re[k] = m_largeRe[k] * scale;
    im[k] = m_largeIm[k] * scale;
  }
  return 0;
}

int DemodFft::RealFft(int n, const double* values, double* re, double* im) {
  const int half = n / 2;
  if (n < 4 || half > kLargest || !IsPowerOfTwo(n)) return -1;
  // z[m] = x[2m] + j x[2m+1]; Z from one complex FFT of n/2 points (scaled
  // by 2/n), then X[k] = (Z[k] + conj Z[h-k]) / 2 - j e^(-j2πk/n) (Z[k] - conj Z[h-k]) / 2.
  for (int m = 0; m < half; ++m) {
    m_largeRe[m] = values[2 * m];
    m_largeIm[m] = values[2 * m + 1];
  }
  FftRadix2(half, m_largeRe, m_largeIm);
  for (int k = 0; k <= half; ++k) {
    const int a = k % half;
    const int b = (half - k) % half;
    const double evenRe = 0.5 * (m_largeRe[a] + m_largeRe[b]);
    const double evenIm = 0.5 * (m_largeIm[a] - m_largeIm[b]);
    const double oddRe = 0.5 * (m_largeIm[a] + m_largeIm[b]);
    const double oddIm = -0.5 * (m_largeRe[a] - m_largeRe[b]);
    const double angle = -2.0 * kPi * k / n;
    const double wr = std::cos(angle);
    const double wi = std::sin(angle);
    // Both halves were scaled by 2/n; the result is divided by n.
    re[k] = 0.5 * (evenRe + wr * oddRe - wi * oddIm);
    im[k] = 0.5 * (evenIm + wr * oddIm + wi * oddRe);
  }
  return 0;
}

}  // namespace Sorrel
