/*
 * Checks the sine and bit-reversal tables against values computed independently, then checks that
 * ordering followed by the in-place slot transform reproduces the one-call copy form. Table
 * buffers carry one extra element with a known value, so a write past the end shows up as a
 * change.
 */
#include "conditioning/radix2.h"
#include "conditioning/fft_radix2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace fsp;

namespace {

TEST(FftTables, SineTableOfEight) {
  const double r = std::sqrt(0.5);
  // Ten values for N = 8: the full period plus N/4 = 2 more, which repeat the start, so entry k +
  // 2 is also the cosine at k.
  const std::vector<double> expected = {0, r, 1, r, 0, -r, -1, -r, 0, r};
  std::vector<double> table(10, 99.0);
  fspMakeSinTable(8, table.data());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(table[k], expected[k], 1e-15) << k;
}

TEST(FftTables, SineTableMatchesSineForEverySize) {
  for (int32_t n : {1, 2, 4, 16, 64, 1024, 65536}) {
    // The integer division gives no extra entries for N = 1 and 2, so those tables hold just N
    // values.
    const size_t size = size_t(n) + n / 4;
    std::vector<double> table(size + 1, 99.0);
    fspMakeSinTable(n, table.data());
    for (size_t k = 0; k < size; ++k) {
      ASSERT_NEAR(table[k], std::sin(2 * M_PI * double(k) / n), 1e-12) << "N=" << n << " k=" << k;
    }
    EXPECT_EQ(table[size], 99.0) << "wrote past N + N/4 for N=" << n;
  }
}

TEST(FftTables, BitReverseTable) {
  std::vector<int32_t> eight(8);
  fspMakeBitRevTable(8, eight.data());
  EXPECT_EQ(eight, (std::vector<int32_t>{0, 4, 2, 6, 1, 5, 3, 7}));

  for (int bits : {0, 1, 5, 12}) {
    const int32_t n = 1 << bits;
    std::vector<int32_t> table(size_t(n) + 1, -1);
    fspMakeBitRevTable(n, table.data());
    for (int32_t i = 0; i < n; ++i) {
      int32_t reversed = 0;
      // Bit b moves to position bits - 1 - b: with 5 bits, i = 3 gives 16 + 8 = 24.
      for (int b = 0; b < bits; ++b) reversed |= ((i >> b) & 1) << (bits - 1 - b);
      ASSERT_EQ(table[size_t(i)], reversed) << "N=" << n << " i=" << i;
    }
    EXPECT_EQ(table[size_t(n)], -1);
  }
}

// The slot transform in its two steps (bit-reversed order, then the
// transform of the ordered array in place) gives the bits of the copy form,
// forward and inverse; sizes without a slot and overlapping arrays refused.
TEST(FftSlots, TwoStepsGiveTheBitsOfTheCopyForm) {
  std::mt19937 random(5);
  std::normal_distribution<double> normal;
  for (int32_t n : {64, 256, 2048, 8192})
    for (int32_t sign : {1, -1}) {
      std::vector<double> re(n), im(n), wantRe(n), wantIm(n), gotRe(n), gotIm(n);
      for (int32_t k = 0; k < n; ++k) re[k] = normal(random), im[k] = normal(random);
      ASSERT_EQ(fspFftSlotCopy(sign * n, re.data(), im.data(), wantRe.data(), wantIm.data()), 0);
      // The ordering must come first, since the in-place step expects its input already in
      // bit-reversed order. The sign of the size selects the direction.
      ASSERT_EQ(fspFftSlotOrder(sign * n, re.data(), im.data(), gotRe.data(), gotIm.data()), 0);
      ASSERT_EQ(fspFftSlotOrderedInPlace(sign * n, gotRe.data(), gotIm.data()), 0);
      // Comparing bytes is stricter than comparing values: it also tells 0.0 from -0.0.
      EXPECT_EQ(std::memcmp(gotRe.data(), wantRe.data(), sizeof(double) * n), 0) << n << " " << sign;
      EXPECT_EQ(std::memcmp(gotIm.data(), wantIm.data(), sizeof(double) * n), 0) << n << " " << sign;
    }
  std::vector<double> a(32768, 1.0), b(32768, 2.0);
  // Being a power of two is not enough: 32 and 16384 are refused as well.
  for (int32_t n : {3, 32, 16384, 0}) {
    EXPECT_EQ(fspFftSlotOrder(n, a.data(), a.data(), b.data(), b.data() + 16384), -1) << n;
    EXPECT_EQ(fspFftSlotOrderedInPlace(n, a.data(), b.data()), -1) << n;
  }
  EXPECT_EQ(fspFftSlotOrder(64, a.data(), a.data() + 64, a.data() + 100, b.data()), -1);  // output over an input
  EXPECT_EQ(fspFftSlotOrder(64, a.data(), a.data() + 64, b.data(), nullptr), -1);
  EXPECT_EQ(b[0], 2.0);  // refused: nothing written
}

}  // namespace
