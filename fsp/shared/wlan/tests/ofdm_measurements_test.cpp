// The OFDM linearity curve on synthetic time signals whose powers are known:
// the 6400-pair threshold, the bin sizes and the bin means.

#include "fsp/shared/wlan/ofdm_measurements.h"

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ofdm_measurements_test {

using fsp::wlan::OfdmLinearity;
using fsp::wlan::WlanSegment;

// Data segments whose time signals have M samples; sample k of segment j has
// ideal power p = next value of a running counter (so the sorted ideal
// powers are 1, 2, 3, ...) and measured power 4 p (amplitude 2).
struct Fixture {
  std::vector<WlanSegment> segments;
  std::vector<std::vector<double>> arrays;
  std::vector<const WlanSegment*> pointers;

  explicit Fixture(const std::vector<int32_t>& lengths) {
    segments.resize(lengths.size());
    arrays.resize(4 * lengths.size());
    double counter = 0;
    for (size_t j = 0; j < lengths.size(); ++j) {
      const int32_t M = lengths[j];
      WlanSegment& s = segments[j];
      s = WlanSegment{};
      s.signalType = 16;
      s.secondCount = M;
      for (size_t a = 0; a < 4; ++a) arrays[4 * j + a].assign(size_t(M), 0.0);
      // Only the samples from M / 10 to M - M / 10 count.
      for (int32_t k = M / 10; k < M - M / 10; ++k) {
        counter += 1;
        arrays[4 * j + 2][size_t(k)] = std::sqrt(counter);
        arrays[4 * j + 0][size_t(k)] = 2 * std::sqrt(counter);
      }
      s.chipMeasuredI = arrays[4 * j].data(), s.chipMeasuredQ = arrays[4 * j + 1].data();
      s.chipIdealI = arrays[4 * j + 2].data(), s.chipIdealQ = arrays[4 * j + 3].data();
      pointers.push_back(&s);
    }
  }
};

TEST(OfdmLinearityTest, ThresholdOf6400Pairs) {
  // 80 samples give 64 pairs, 77 give 63.
  std::vector<int32_t> exact(100, 80), short_(99, 80);
  short_.push_back(77);
  Fixture few(short_), enough(exact);
  std::string message;
  EXPECT_EQ(OfdmLinearity(few.pointers.data(), 100, 1 << 20, true, nullptr, nullptr, message), -1);
  EXPECT_EQ(message, "Too few OFDM symbols");
  message.clear();
  EXPECT_EQ(OfdmLinearity(enough.pointers.data(), 100, 1 << 20, true, nullptr, nullptr, message), 51);
  // A capacity below 6400 pairs stops the collection early.
  EXPECT_EQ(OfdmLinearity(enough.pointers.data(), 100, 6399, true, nullptr, nullptr, message), -1);
  // Short-training periods do not count.
  for (auto& s : enough.segments) s.signalType = 3;
  EXPECT_EQ(OfdmLinearity(enough.pointers.data(), 100, 1 << 20, true, nullptr, nullptr, message), -1);
}

TEST(OfdmLinearityTest, TenThousandPairsGiveSeventyNinePoints) {
  // 156 x 64 + 16 = 10,000 pairs: bin size max(10000 / 256, 128) = 128, 78 bins and the zero point.
  std::vector<int32_t> lengths(156, 80);
  lengths.push_back(20);
  Fixture f(lengths);
  std::string message;
  EXPECT_EQ(OfdmLinearity(f.pointers.data(), 157, 150'000, true, nullptr, nullptr, message), 79);
}

TEST(OfdmLinearityTest, BinMeansOfSortedPairs) {
  // 8000 pairs: bin size 8000 / 256 = 31 -> at least 128; 62 bins, the
  // first holding 8000 - 61 x 128 = 192 pairs.
  Fixture f(std::vector<int32_t>(125, 80));
  std::vector<double> ref(64), meas(64);
  std::string message;
  ASSERT_EQ(OfdmLinearity(f.pointers.data(), 125, 1 << 20, false, ref.data(), meas.data(), message), 63);
  EXPECT_EQ(ref[0], 0);
  EXPECT_EQ(meas[0], 0);
  // Bin 1 holds the powers 1..192, bin b > 1 the 128 powers after it.
  double lo = 1;
  for (int b = 1; b <= 62; ++b) {
    const double size = b == 1 ? 192 : 128;
    const double mean = lo + (size - 1) / 2;
    EXPECT_NEAR(ref[size_t(b)], 0.01 * mean, 1e-9) << b;
    EXPECT_NEAR(meas[size_t(b)], 0.04 * mean, 1e-9) << b;
    lo += size;
  }
}

}  // namespace ofdm_measurements_test
