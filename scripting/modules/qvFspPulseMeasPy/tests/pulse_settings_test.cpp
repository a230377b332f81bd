#include "pulse_settings.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "conditioning/family_a.h"
#include "conditioning/testing.h"

using namespace fsp;
using namespace pulse_meas;

namespace {

struct Table {
  std::vector<double> re = std::vector<double>(kFspAGridLarge), im = std::vector<double>(kFspAGridLarge);
  int32_t valid = 0;
};

Table FilterTable() {
  Table t;
  t.valid = fspCopyFilterTable(t.re.data(), t.im.data());
  return t;
}

TEST(PulseShapes, GaussianIsThreeDecibelsDownAtItsParameter) {
  struct Case {
    double x, b, expected;
  };
  const Case cases[] = {
      {0.0, 0.5, 1.0},  {0.5, 0.5, std::sqrt(0.5)}, {-0.5, 0.5, std::sqrt(0.5)}, {1.0, 0.5, 0.25},
      {2.0, -2.0, std::sqrt(0.5)}, {0.0, 0.0, 0.0}, {0.3, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    double re = -1, im = -1;
    fspShapeGaussian(c.x, c.b, &re, &im);
    EXPECT_NEAR(re, c.expected, 1e-15) << "x " << c.x << " B " << c.b;
    EXPECT_EQ(im, 0.0);
  }
}

TEST(PulseShapes, TableNamesAreExact) {
  EXPECT_EQ(fspFindShape(kPulseFilterShapes, "nyquist")->shape, &fspShapeNyquist);
  EXPECT_EQ(fspFindShape(kPulseFilterShapes, "gaussian")->shape, &fspShapeGaussian);
  for (const char* name : {"gauss", "root nyquist", "Gaussian", ""}) {
    EXPECT_EQ(fspFindShape(kPulseFilterShapes, name), nullptr) << name;
  }
}

TEST(PulseSettings, SettersRefuseBadValuesAndKeepTheOldOnes) {
  EXPECT_EQ(fspSetSymbolRate(2e6), 0);
  EXPECT_DOUBLE_EQ(pulseSettings().symbolPeriod, 0.5e-6);
  for (double bad : {0.0, -1.0, double(NAN)}) {
    EXPECT_EQ(fspSetSymbolRate(bad), -1);
    EXPECT_DOUBLE_EQ(pulseSettings().symbolPeriod, 0.5e-6);
  }
  EXPECT_EQ(fspSetBins(801), 0);
  EXPECT_EQ(fspSetBins(-1), -1);
  EXPECT_EQ(pulseSettings().bins, 801);
  EXPECT_EQ(fspSetBins(0), 0);
  // Any sampling interval is stored.
  EXPECT_EQ(fspSetSamplingInterval(-3.0), 0);
  EXPECT_EQ(pulseSettings().samplingInterval, -3.0);
}

TEST(PulseSettings, MeasurementFilterOnTheGridAndItsRefusals) {
  const double ts = 1e-6, rate = 250e3;  // 4 samples a symbol
  ASSERT_EQ(fspSetSamplingInterval(ts), 0);
  ASSERT_EQ(fspSetSymbolRate(rate), 0);
  ASSERT_EQ(fspSetMeasurementFilter("gaussian", 0.3), 0);
  ASSERT_EQ(fspGridSize(), kFspAGridLarge);  // none was set
  Table built = FilterTable();
  ASSERT_EQ(built.valid, 1);
  const int n = kFspAGridLarge;
  const double step = (1 / rate / ts) / n;
  for (int k = 0; k < n; ++k) {
    const double x = (k < n / 2 ? k : k - n) * step;
    EXPECT_NEAR(built.re[k], std::exp(-std::log(2.0) / 2 * (x / 0.3) * (x / 0.3)), 1e-15) << k;
    EXPECT_EQ(built.im[k], 0.0);
  }
  // Same settings again: nothing to do.
  EXPECT_EQ(fspSetMeasurementFilter("gaussian", 0.3), 0);

  // No sampling interval (or a NaN parameter): refused, the filter kept.
  ASSERT_EQ(fspSetSamplingInterval(0.0), 0);
  EXPECT_EQ(fspSetMeasurementFilter("nyquist", 0.35), -1);
  ASSERT_EQ(fspSetSamplingInterval(ts), 0);
  EXPECT_EQ(fspSetMeasurementFilter("nyquist", NAN), -1);
  Table kept = FilterTable();
  EXPECT_EQ(kept.valid, 1);
  EXPECT_EQ(kept.re, built.re);

  // A name not in the table: refused and the filter is off.
  EXPECT_EQ(fspSetMeasurementFilter("Gaussian", 0.3), -1);
  EXPECT_EQ(FilterTable().valid, 0);
}

TEST(PulseSettings, CorrectionTableSizes) {
  std::vector<double> gain(1024, 6.0), phase(1024, 90.0);
  EXPECT_EQ(fspSetCorrectionTable(gain.data(), phase.data(), 512), -1);
  EXPECT_EQ(fspSetCorrectionTable(gain.data(), phase.data(), 256), 0);
  EXPECT_EQ(fspGridSize(), kFspAGridSmall);
  std::vector<double> re(kFspAGridLarge), im(kFspAGridLarge);
  ASSERT_EQ(fspCopyCorrectionTable(re.data(), im.data()), 1);
  EXPECT_NEAR(re[3], 0.0, 1e-15);
  EXPECT_NEAR(im[3], -std::pow(10.0, -6.0 / 20), 1e-15);  // amplitude 10^(-g/20), angle -phi
  EXPECT_EQ(fspSetCorrectionTable(nullptr, nullptr, 1024), 0);
  EXPECT_EQ(fspGridSize(), kFspAGridLarge);
}

TEST(PulseSettings, FftWindowByExactName) {
  EXPECT_EQ(pulseSettings().windowCode, kFftWindowRect);  // as loaded
  EXPECT_EQ(pulseSettings().windowParameter, 0.2);
  ASSERT_EQ(fspSetFFTWindow("blackmanharris 4b", 0.2), 0);
  std::vector<double> w(64, -1.0);
  double mean = 0, enbw = 0;
  ASSERT_EQ(fspWindowBuild(w.data(), 64, 63, &mean, &enbw), 0);
  EXPECT_NEAR(w[31], 1.0, 1e-15);  // the centre, floor(63/2)
  EXPECT_EQ(w[63], 0.0);

  // "hanning" with parameter 0 is accepted and builds the rectangle.
  ASSERT_EQ(fspSetFFTWindow("hanning", 0.0), 0);
  EXPECT_EQ(fspSetFFTWindow("Hanning", 0.5), -1);
  EXPECT_EQ(pulseSettings().windowCode, 12006);
  EXPECT_EQ(pulseSettings().windowParameter, 0.0);
  ASSERT_EQ(fspWindowBuild(w.data(), 64, 48, &mean, &enbw), 0);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(w[k], k < 48 ? 1.0 : 0.0) << k;
  EXPECT_DOUBLE_EQ(mean, 48.0 / 64);
  EXPECT_DOUBLE_EQ(enbw, 64.0 / 48);
  // The module's limit: 16384 points.
  std::vector<double> big(32768);
  EXPECT_EQ(fspWindowBuild(big.data(), 16384, 16384, &mean, &enbw), 0);
  EXPECT_EQ(fspWindowBuild(big.data(), 32768, 100, &mean, &enbw), -1);
}

// A reset returns the family-A copy to its state at load: no grid, and
// neither table valid.
TEST(PulseSettings, FamilyAResetForgetsGridAndTables) {
  std::vector<double> gain(256, 6.0);
  ASSERT_EQ(fspSetCorrectionTable(gain.data(), nullptr, 256), 0);
  ASSERT_EQ(fspGridSize(), kFspAGridSmall);
  fspResetFamilyA();
  EXPECT_EQ(fspGridSize(), 0);
  std::vector<double> re(kFspAGridLarge, -7.0), im(kFspAGridLarge, -7.0);
  EXPECT_EQ(fspCopyCorrectionTable(re.data(), im.data()), 0);
  EXPECT_EQ(fspCopyFilterTable(re.data(), im.data()), 0);
  EXPECT_EQ(re[0], -7.0);  // no grid: nothing copied
}

}  // namespace
