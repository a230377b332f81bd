/*
 * Tests how many amplitude rings a constellation gets and how magnitudes are sorted into them. The
 * count is checked against levels per axis and number of symbols, the sorting against ideal 16QAM
 * points and against inputs that must collapse to one ring.
 */
#include "fsp/amplitude_rings.h"

#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

namespace fsp {
namespace {

TEST(AmplitudeRingsTest, RingCountFollowsTheLevelsAndTheSymbols) {
  struct Case {
    int levels, symbols, sixLevelRings, rings;
  };
  // With six levels the third argument sets the count, so 1 and 15 come back as given, until 40
  // symbols cap 15 at 40 / 8 + 1 = 6. With one level the same 15 has no effect.
  for (const Case& c : {Case{2, 400, 1, 3}, Case{3, 400, 1, 5}, Case{4, 400, 1, 9}, Case{8, 400, 1, 27},
                        Case{6, 400, 1, 1}, Case{6, 400, 15, 15}, Case{1, 400, 15, 1},
                        // at most n / 8 + 1 rings, so a ring holds eight symbols on average
                        Case{8, 100, 1, 13}, Case{6, 40, 15, 6}, Case{4, 7, 1, 1}}) {
    EXPECT_EQ(fspAmplitudeRingCount(c.levels, c.symbols, c.sixLevelRings), c.rings) << c.levels << " " << c.symbols;
  }
}

TEST(AmplitudeRingsTest, SixteenQamMagnitudesFallInRingsOfTheirOwn) {
  // Every point of 16QAM (levels +-1, +-3): magnitudes sqrt 2, sqrt 10 and
  // sqrt 18, each point twice.
  std::vector<double> magnitudes;
  for (int twice = 0; twice < 2; ++twice)
    for (int i = -3; i <= 3; i += 2)
      for (int q = -3; q <= 3; q += 2) magnitudes.push_back(std::abs(std::complex<double>(i, q)));
  const int n = static_cast<int>(magnitudes.size());
  // The fill of -1 is no valid ring, so an entry left unwritten fails the comparison.
  std::vector<int> ringOf(n, -1);
  ASSERT_EQ(fspClassifyAmplitudeRings(magnitudes.data(), n, 9, ringOf.data()), 9);
  // Equal-width rings from sqrt 2 to sqrt 18: sqrt 10 lies 0.618 of the way.
  const int middle = static_cast<int>(9 * (std::sqrt(10.0) - std::sqrt(2.0)) / (std::sqrt(18.0) - std::sqrt(2.0)));
  for (int k = 0; k < n; ++k) {
    const double m2 = magnitudes[k] * magnitudes[k];
    // The largest magnitude would scale to 9, one past the end, and is expected in the last ring,
    // 8.
    const int expected = std::abs(m2 - 2.0) < 1e-9 ? 0 : std::abs(m2 - 18.0) < 1e-9 ? 8 : middle;
    EXPECT_EQ(ringOf[k], expected) << magnitudes[k];
  }
}

TEST(AmplitudeRingsTest, EqualMagnitudesOrNoRingsGiveOneRing) {
  const std::vector<double> flat(16, 0.7);
  std::vector<int> ringOf(16, -1);
  EXPECT_EQ(fspClassifyAmplitudeRings(flat.data(), 16, 9, ringOf.data()), 1);
  for (int r : ringOf) EXPECT_EQ(r, 0);
  const std::vector<double> spread = {0.1, 0.5, 0.9};
  std::vector<int> single(3, -1);
  EXPECT_EQ(fspClassifyAmplitudeRings(spread.data(), 3, 1, single.data()), 1);
  for (int r : single) EXPECT_EQ(r, 0);
  EXPECT_EQ(fspClassifyAmplitudeRings(spread.data(), 0, 9, single.data()), 1);
}

}  // namespace
}  // namespace fsp
