// The radix-2 transform (bit-reverse reordering, then the butterflies) on
// every layout of its two arrays: separate allocations, the imaginary parts
// a multiple of 4 KiB after the real parts (as two NumPy arrays of one
// power-of-two size often are), and the two in one block with an odd gap;
// sizes from 2 to 1M points, tables of the size itself and of a larger one.
// Expected values: the forward transform of a sum of two tones is their
// amplitudes in the two bins (closed form, forward scaled by 1/N) and zero
// elsewhere; a random signal against a long-double DFT (up to 1M points);
// the unscaled inverse of the forward is the signal; every layout gives
// the same bits as separate arrays; the reordering against the bit
// reversal computed bit by bit, and a table that is not the bit reversal
// applied as given.

#include "conditioning/radix2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace radix2_layouts_test {

enum class Layout { kSeparate, kAliased4K, kOddGap };

// Real and imaginary arrays of n doubles in the layout; owns the memory.
struct Arrays {
  double* re = nullptr;
  double* im = nullptr;
  std::vector<void*> blocks;
  Arrays(int32_t n, Layout layout) {
    const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(n);
    if (layout == Layout::kSeparate) {
      re = Block(bytes + 4096 + 64) + 8;  // a cache line past a 4 KiB boundary
      im = Block(bytes + 4096 + 64) + 200;
    } else {
      const std::size_t gap = layout == Layout::kAliased4K ? 4096 : 4096 + 3 * sizeof(double);
      re = Block(bytes + gap + bytes + 4096);
      // 4 KiB-aliased: the imaginary parts start the next multiple of 4 KiB
      // after the real parts end.
      im = re + (bytes + gap) / sizeof(double) - (layout == Layout::kAliased4K ? (bytes % 4096) / sizeof(double) : 0);
    }
  }
  double* Block(std::size_t bytes) {
    void* p = std::aligned_alloc(4096, (bytes + 4095) / 4096 * 4096);
    blocks.push_back(p);
    return static_cast<double*>(p);
  }
  ~Arrays() {
    for (void* p : blocks) std::free(p);
  }
  Arrays(const Arrays&) = delete;
  Arrays& operator=(const Arrays&) = delete;
};

struct Tables {
  std::vector<double> sine;
  std::vector<int32_t> bitReverse;
  int32_t shift;
  Tables(int32_t n, int32_t shift) : sine((n << shift) + (n << shift) / 4), bitReverse(n), shift(shift) {
    fspMakeSinTable(n << shift, sine.data());
    fspMakeBitRevTable(n, bitReverse.data());
  }
};

void Transform(const Tables& t, int32_t n, double* re, double* im, bool inverse) {
  fspBitReverseSwap(n, re, im, t.bitReverse.data());
  fspFftSlotButterflies(n, re, im, inverse, t.sine.data(), t.shift);
}

const Layout kLayouts[] = {Layout::kSeparate, Layout::kAliased4K, Layout::kOddGap};

TEST(Radix2Layouts, TwoTonesLandInTheirBinsInEveryLayout) {
  struct Case {
    int32_t n, shift, bin1, bin2;
  };
  const Case cases[] = {{2, 0, 1, 0}, {8, 2, 3, 6}, {256, 0, 5, 200}, {4096, 1, 1, 4095},
                        {65536, 0, 1234, 60000}, {1 << 20, 0, 77, 1 << 19}};
  const std::complex<double> a1(0.75, -0.5), a2(-1.25, 0.3);
  for (const Case& c : cases)
    for (Layout layout : kLayouts) {
      const Tables tables(c.n, c.shift);
      Arrays x(c.n, layout);
      for (int32_t m = 0; m < c.n; ++m) {
        const double p1 = 2 * M_PI * ((int64_t(c.bin1) * m) % c.n) / c.n;
        const double p2 = 2 * M_PI * ((int64_t(c.bin2) * m) % c.n) / c.n;
        const std::complex<double> v = a1 * std::polar(1.0, p1) + a2 * std::polar(1.0, p2);
        x.re[m] = v.real();
        x.im[m] = v.imag();
      }
      Transform(tables, c.n, x.re, x.im, false);
      const double tol = 1e-13 * std::log2(double(c.n)) + 1e-15;
      int32_t wrong = 0;
      for (int32_t k = 0; k < c.n; ++k) {
        std::complex<double> want = 0.0;
        if (k == c.bin1) want += a1;
        if (k == c.bin2) want += a2;
        if (std::abs(std::complex<double>(x.re[k], x.im[k]) - want) > tol) ++wrong;
      }
      EXPECT_EQ(wrong, 0) << "n=" << c.n << " layout=" << int(layout);
    }
}

TEST(Radix2Layouts, RandomSignalMatchesALongDoubleDftAndComesBack) {
  std::mt19937 random(148);
  std::normal_distribution<double> normal;
  for (int32_t n : {16, 512, 2048})
    for (Layout layout : kLayouts) {
      const Tables tables(n, 0);
      Arrays x(n, layout);
      std::vector<std::complex<double>> signal(n);
      for (auto& v : signal) v = {normal(random), normal(random)};
      for (int32_t m = 0; m < n; ++m) x.re[m] = signal[m].real(), x.im[m] = signal[m].imag();
      Transform(tables, n, x.re, x.im, false);
      for (int32_t k = 0; k < n; k += (k < 8 ? 1 : 37)) {
        std::complex<long double> sum = 0;
        for (int32_t m = 0; m < n; ++m) {
          const long double a = -2.0L * 3.14159265358979323846264338L * ((int64_t(k) * m) % n) / n;
          sum += std::complex<long double>(signal[m].real(), signal[m].imag()) *
                 std::complex<long double>(std::cos(a), std::sin(a));
        }
        ASSERT_NEAR(x.re[k], double(sum.real() / n), 1e-14) << "n=" << n << " k=" << k << " layout=" << int(layout);
        ASSERT_NEAR(x.im[k], double(sum.imag() / n), 1e-14) << "n=" << n << " k=" << k << " layout=" << int(layout);
      }
      Transform(tables, n, x.re, x.im, true);
      for (int32_t m = 0; m < n; ++m) {
        ASSERT_NEAR(x.re[m], signal[m].real(), 1e-12) << "n=" << n << " m=" << m << " layout=" << int(layout);
        ASSERT_NEAR(x.im[m], signal[m].imag(), 1e-12) << "n=" << n << " m=" << m << " layout=" << int(layout);
      }
    }
}

// Random normal real and imaginary parts.
void FillRandom(std::mt19937& random, int32_t n, double* re, double* im) {
  std::normal_distribution<double> normal;
  for (int32_t m = 0; m < n; ++m) re[m] = normal(random), im[m] = normal(random);
}

TEST(Radix2Layouts, EveryLayoutGivesTheBitsOfSeparateArrays) {
  struct Case {
    int32_t n, shift;
  };
  const Case cases[] = {{256, 0}, {1024, 1}, {4096, 0}, {16384, 2}, {65536, 0}, {1 << 20, 0}};
  std::mt19937 random(9);
  for (const Case& c : cases)
    for (bool inverse : {false, true}) {
      const Tables tables(c.n, c.shift);
      Arrays separate(c.n, Layout::kSeparate);
      FillRandom(random, c.n, separate.re, separate.im);
      const std::vector<double> re(separate.re, separate.re + c.n), im(separate.im, separate.im + c.n);
      Transform(tables, c.n, separate.re, separate.im, inverse);
      for (Layout layout : {Layout::kAliased4K, Layout::kOddGap}) {
        Arrays x(c.n, layout);
        std::copy(re.begin(), re.end(), x.re);
        std::copy(im.begin(), im.end(), x.im);
        Transform(tables, c.n, x.re, x.im, inverse);
        EXPECT_EQ(std::memcmp(x.re, separate.re, sizeof(double) * c.n), 0)
            << "n=" << c.n << " inverse=" << inverse << " layout=" << int(layout);
        EXPECT_EQ(std::memcmp(x.im, separate.im, sizeof(double) * c.n), 0)
            << "n=" << c.n << " inverse=" << inverse << " layout=" << int(layout);
      }
    }
}

TEST(Radix2Layouts, MillionPointsMatchALongDoubleDftAtSomeBins) {
  const int32_t n = 1 << 20;
  std::mt19937 random(21);
  Arrays x(n, Layout::kAliased4K);
  FillRandom(random, n, x.re, x.im);
  const std::vector<double> re(x.re, x.re + n), im(x.im, x.im + n);
  // e^(-j 2 pi q / n) for every q, in long double.
  std::vector<std::complex<long double>> roots(n);
  for (int32_t q = 0; q < n; ++q) {
    const long double a = -2.0L * 3.14159265358979323846264338L * q / n;
    roots[q] = {std::cos(a), std::sin(a)};
  }
  const Tables tables(n, 0);
  Transform(tables, n, x.re, x.im, false);
  for (int32_t k : {0, 1, 3, 4097, 77777, n / 2, n / 2 + 1, n - 1}) {
    std::complex<long double> sum = 0;
    for (int32_t m = 0; m < n; ++m)
      sum += std::complex<long double>(re[m], im[m]) * roots[(int64_t(k) * m) % n];
    // Bins of about 1e-3 (the forward transform divides by n); rounding
    // leaves a few 1e-17.
    EXPECT_NEAR(x.re[k], double(sum.real() / n), 2e-16) << "k=" << k;
    EXPECT_NEAR(x.im[k], double(sum.imag() / n), 2e-16) << "k=" << k;
  }
}

// Twiddles made once for a size, table and shift give the bits of the
// transform that copies them out of the table itself, in every layout, in
// both directions and on every transform they serve.
TEST(Radix2Layouts, TwiddlesMadeOnceGiveTheBitsOfTheTable) {
  struct Case {
    int32_t n, shift;
  };
  const Case cases[] = {{2, 0}, {8, 2}, {64, 0}, {64, 6}, {2048, 1}, {4096, 0}, {16384, 2}, {1 << 20, 0}};
  std::mt19937 random(31);
  for (const Case& c : cases) {
    const Tables tables(c.n, c.shift);
    FspButterflyTwiddles* twiddles = fspMakeButterflyTwiddles(c.n, tables.sine.data(), c.shift);
    ASSERT_NE(twiddles, nullptr) << "n=" << c.n;
    for (int round = 0; round < 2; ++round)
      for (bool inverse : {false, true})
        for (Layout layout : kLayouts) {
          Arrays want(c.n, layout), got(c.n, layout);
          FillRandom(random, c.n, want.re, want.im);
          std::copy(want.re, want.re + c.n, got.re);
          std::copy(want.im, want.im + c.n, got.im);
          fspFftSlotButterflies(c.n, want.re, want.im, inverse, tables.sine.data(), c.shift);
          fspFftSlotButterfliesWith(*twiddles, got.re, got.im, inverse);
          EXPECT_EQ(std::memcmp(got.re, want.re, sizeof(double) * c.n), 0)
              << "n=" << c.n << " inverse=" << inverse << " layout=" << int(layout);
          EXPECT_EQ(std::memcmp(got.im, want.im, sizeof(double) * c.n), 0)
              << "n=" << c.n << " inverse=" << inverse << " layout=" << int(layout);
        }
    fspFreeButterflyTwiddles(twiddles);
  }
  // Sizes that are no power of two of at least 2, no table, a shift out of range.
  const Tables tables(64, 0);
  for (int32_t n : {0, 1, 3, 48, -64}) EXPECT_EQ(fspMakeButterflyTwiddles(n, tables.sine.data(), 0), nullptr) << n;
  EXPECT_EQ(fspMakeButterflyTwiddles(64, nullptr, 0), nullptr);
  EXPECT_EQ(fspMakeButterflyTwiddles(64, tables.sine.data(), -1), nullptr);
  EXPECT_EQ(fspMakeButterflyTwiddles(64, tables.sine.data(), 31), nullptr);
}

// i with its `bits` low bits reversed, bit by bit.
int32_t Reversed(int32_t i, int bits) {
  int32_t r = 0;
  for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
  return r;
}

TEST(Radix2Layouts, ReorderingPutsEveryPointAtItsReversedIndex) {
  for (int bits : {1, 3, 4, 5, 6, 7, 10, 13, 20})
    for (Layout layout : kLayouts) {
      const int32_t n = 1 << bits;
      const Tables tables(n, 0);
      Arrays x(n, layout);
      for (int32_t i = 0; i < n; ++i) x.re[i] = i, x.im[i] = -i - 0.5;
      fspBitReverseSwap(n, x.re, x.im, tables.bitReverse.data());
      int32_t wrong = 0;
      for (int32_t i = 0; i < n; ++i)
        if (x.re[i] != Reversed(i, bits) || x.im[i] != -Reversed(i, bits) - 0.5) ++wrong;
      EXPECT_EQ(wrong, 0) << "n=" << n << " layout=" << int(layout);
    }
}

TEST(Radix2Layouts, ATableThatIsNotTheBitReversalIsAppliedAsGiven) {
  // The reversal of the whole order: i and n - 1 - i trade places.
  for (int32_t n : {16, 64, 4096}) {
    std::vector<int32_t> mirror(n);
    for (int32_t i = 0; i < n; ++i) mirror[i] = n - 1 - i;
    Arrays x(n, Layout::kSeparate);
    for (int32_t i = 0; i < n; ++i) x.re[i] = i, x.im[i] = 2 * i;
    fspBitReverseSwap(n, x.re, x.im, mirror.data());
    int32_t wrong = 0;
    for (int32_t i = 0; i < n; ++i)
      if (x.re[i] != n - 1 - i || x.im[i] != 2 * (n - 1 - i)) ++wrong;
    EXPECT_EQ(wrong, 0) << "n=" << n;
  }
}

}  // namespace radix2_layouts_test
