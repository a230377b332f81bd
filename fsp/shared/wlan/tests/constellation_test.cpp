// Ideal constellations by signal type and the display scale, against their
// closed forms.

#include "fsp/shared/wlan/constellation.h"

#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

namespace constellation_test {

using fsp::wlan::ConstellationScale;
using fsp::wlan::IdealConstellation;
using fsp::wlan::WlanSegment;

std::vector<std::complex<double>> Ideal(int32_t type, int32_t mode, double amplitude) {
  WlanSegment s{};
  s.signalType = type;
  s.packetMode = mode;
  double I[64], Q[64];
  const int32_t n = IdealConstellation(s, amplitude, I, Q);
  std::vector<std::complex<double>> out;
  for (int32_t k = 0; k < n; ++k) out.emplace_back(I[k], Q[k]);
  return out;
}

struct UnitCase {
  int32_t type, mode;
  std::vector<double> degrees;  // points on a circle of radius sqrt(P)
  double radius;
};

TEST(IdealConstellationTest, PointsOnTheCircleByType) {
  const double r2 = std::sqrt(2.0);
  const std::vector<UnitCase> cases = {
      {8, 0, {45, 225}, r2},                    // DBPSK
      {9, 0, {45, 135, 225, 315}, r2},          // DQPSK
      {4, 0, {0, 180}, 1},                      // legacy long training
      {16, 0, {0, 180}, 1},                     // BPSK data
      {16, 1, {0, 180, 90, 270}, 1},            // BPSK in a duplicate mode: turned pair added
      {27, 0, {0, 180, 90, 270}, 1},            // HT-SIG: BPSK and QBPSK
      {28, 4, {0, 180, 90, 270}, 1},
      {14, 0, {0, 45, 90, 135, 180, 225, 270, 315}, 1},  // 8PSK
  };
  for (const UnitCase& c : cases) {
    const auto points = Ideal(c.type, c.mode, c.radius);
    ASSERT_EQ(points.size(), c.degrees.size()) << "type " << c.type;
    for (size_t k = 0; k < points.size(); ++k) {
      const auto want = std::polar(c.radius, c.degrees[k] * M_PI / 180);
      EXPECT_NEAR(std::abs(points[k] - want), 0.0, 1e-12) << "type " << c.type << " point " << k;
    }
  }
}

TEST(IdealConstellationTest, QamGridsAndAmplitude) {
  // 64QAM at sqrt(42): the odd grid -7..7, I outer and Q inner.
  const auto q64 = Ideal(22, 0, std::sqrt(42.0));
  ASSERT_EQ(q64.size(), 64u);
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b) {
      EXPECT_NEAR(q64[size_t(8 * a + b)].real(), 2 * a - 7, 1e-12);
      EXPECT_NEAR(q64[size_t(8 * a + b)].imag(), 2 * b - 7, 1e-12);
    }
  // 16QAM at unit RMS: the grid -3..3 divided by sqrt(10).
  const auto q16 = Ideal(21, 0, 1.0);
  ASSERT_EQ(q16.size(), 16u);
  EXPECT_NEAR(q16[0].real(), -3 / std::sqrt(10.0), 1e-12);
  EXPECT_NEAR(q16[15].imag(), 3 / std::sqrt(10.0), 1e-12);
  // A type without ideal points.
  EXPECT_EQ(Ideal(0, 0, 1.0).size(), 0u);
}

TEST(ConstellationScaleTest, RoundedAboveTheLargestValue) {
  struct Case {
    double m, scale;
  };
  // m = r 10^e: step 0.2 below r = 2, 1.0 from 2 on; k = floor((r + 1.5 s) / s).
  const Case cases[] = {{1.0, 1.2}, {3.0, 4.0}, {0.0123, 0.014}, {1.95, 2.2}, {7.0, 8.0}, {250.0, 400.0}};
  for (const Case& c : cases) EXPECT_NEAR(ConstellationScale(c.m), c.scale, 1e-12 * c.scale) << c.m;
  EXPECT_EQ(ConstellationScale(0.0), -1);
  EXPECT_EQ(ConstellationScale(-2.0), -1);
}

}  // namespace constellation_test
