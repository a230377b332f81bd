// The sliding band sum against its definition: every window's sum added up
// directly and the first extreme one taken. Integer powers keep every sum
// exact, so running and direct sums agree to the last bit.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "fsp/band_search.h"

namespace {

using fsp::BandExtreme;

fsp::BandSum Direct(const std::vector<double>& power, int32_t first, int32_t width, int32_t positions,
                    BandExtreme extreme) {
  const int32_t size = static_cast<int32_t>(power.size());
  fsp::BandSum best{0.0, -1};
  for (int32_t p = 0; p < positions; ++p) {
    double sum = 0.0;
    for (int32_t k = 0; k < width; ++k) sum += power[(((first + p + k) % size) + size) % size];
    const bool better = extreme == BandExtreme::Largest ? sum > best.sum : sum < best.sum;
    if (p == 0 || better) best = {sum, p};
  }
  return best;
}

struct Case {
  int32_t size, first, width, positions;
  BandExtreme extreme;
};

TEST(BandSearch, EveryStartWidthAndReachGivesTheFirstExtremeWindow) {
  const Case cases[] = {
      {64, 32, 9, 64, BandExtreme::Largest},    // from the most negative bin, all the way round
      {64, 32, 27, 38, BandExtreme::Smallest},  // until the entering bin comes back to the start
      {64, 0, 16, 64, BandExtreme::Largest},    // from bin 0
      {64, -4, 9, 65, BandExtreme::Largest},    // centred on bin 0, one window past a full turn
      {7, 3, 7, 7, BandExtreme::Smallest},      // the whole spectrum: every sum equal, the first wins
      {16, 5, 1, 1, BandExtreme::Largest},      // a single window
  };
  std::mt19937 random(11);
  std::uniform_int_distribution<int> value(0, 5);  // few values: ties are common
  for (const Case& c : cases) {
    std::vector<double> power(c.size);
    for (double& p : power) p = value(random);
    const fsp::BandSum got = fsp::fspSlideBand(power.data(), c.size, c.first, c.width, c.positions, c.extreme);
    const fsp::BandSum want = Direct(power, c.first, c.width, c.positions, c.extreme);
    EXPECT_EQ(got.position, want.position) << c.size << " " << c.first << " " << c.width;
    EXPECT_EQ(got.sum, want.sum);
  }
}

TEST(BandSearch, FindsAToneBandAndTheQuietestStretch) {
  // A band of 5 strong bins at 20..24 over a floor of 1, with the floor
  // lowest at 50..57.
  std::vector<double> power(64, 1.0);
  for (int k = 20; k < 25; ++k) power[k] = 100.0;
  for (int k = 50; k < 58; ++k) power[k] = 0.25;
  EXPECT_EQ(fsp::fspSlideBand(power.data(), 64, 32, 5, 64, BandExtreme::Largest).position, (20 - 32 + 64) % 64);
  EXPECT_EQ(fsp::fspSlideBand(power.data(), 64, 0, 8, 64, BandExtreme::Smallest).position, 50);
}

}  // namespace
