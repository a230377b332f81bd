#include "sorrel/CWSignalAmplitudeEstimator.h"
#include "sorrel/DitherSignalDetector.h"
#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Sorrel {
namespace {

TEST(CWSignalAmplitudeEstimator, ComplexToneInsideTheWindow) {
  VecCplx32 tone(4096);
  for (int k = 0; k < 4096; ++k)
    tone[k] = {static_cast<float>(10 * std::cos(5.969026 * k)), static_cast<float>(10 * std::sin(5.969026 * k))};
  CWSignalAmplitudeEstimator estimator;
  float amplitude = 0;
  estimator.Apply(amplitude, tone, 0.1f, 0.8f);
  EXPECT_NEAR(amplitude, 10, 0.005);
  // The tone at -0.05 fs lies in bin 1843 of 4096 (most negative first);
  // a window of 0.5 .. 0.9 misses it.
  estimator.Apply(amplitude, tone, 0.5f, 0.4f);
  EXPECT_LT(amplitude, 0.01);
}

TEST(CWSignalAmplitudeEstimator, RealToneAndLongerInput) {
  VecReal32 tone(5000);
  for (int k = 0; k < 5000; ++k) tone[k] = static_cast<float>(10 * std::sin(1.6022123 * k));
  tone[4500] = 1e6f;  // beyond the first 4096: never read
  CWSignalAmplitudeEstimator estimator;
  float amplitude = 0;
  estimator.Apply(amplitude, tone, 0.2f, 0.8f);
  EXPECT_NEAR(amplitude, 10, 0.005);
  EXPECT_THROW(estimator.Apply(amplitude, tone, 0.5f, 0.6f), SorrelException);
  const CWSignalAmplitudeEstimator copy(estimator);
  CWSignalAmplitudeEstimator second(copy);
  second.Apply(amplitude, tone, 0.2f, 0.8f);
  EXPECT_NEAR(amplitude, 10, 0.005);
}

struct DitherCase {
  float amplitude;
  int zone;
  bool detected;
  float expectedFrequency;
};

class DitherCases : public ::testing::TestWithParam<DitherCase> {};

TEST_P(DitherCases, LevelFrequencyAndBand) {
  const DitherCase& c = GetParam();
  VecReal32 in(4096);
  for (int k = 0; k < 4096; ++k) in[k] = static_cast<float>(c.amplitude * std::sin(5.969026 * k) + 0.2);
  DitherSignalDetector detector(100.0f, c.zone, 0.4f + 0.2f, 10.0f);  // the offset counts in the peak
  bool detected = !c.detected;
  float frequency = 0, bandwidth = 0, peak = 0;
  detector.Apply(detected, frequency, bandwidth, peak, in);
  EXPECT_EQ(detected, c.detected);
  EXPECT_NEAR(peak, c.amplitude + 0.2, 1e-3);
  EXPECT_GT(bandwidth, 0);
  EXPECT_LT(bandwidth, 1);
  EXPECT_NEAR(frequency, c.expectedFrequency, bandwidth);
}

// The line of 0.5 sin(5.969026 k) lies at 0.95 fs, seen at 0.05 fs = 5 Hz.
INSTANTIATE_TEST_SUITE_P(Zones, DitherCases,
                         ::testing::Values(DitherCase{0.5f, 1, true, 95}, DitherCase{0.39f, 1, false, 95},
                                           DitherCase{0.5f, 0, true, 5}, DitherCase{0.5f, 2, true, 105},
                                           DitherCase{0.5f, 3, true, 195}));

TEST(DitherSignalDetector, DefaultsAndShortInput) {
  VecReal32 in(4096);
  for (int k = 0; k < 4096; ++k) in[k] = static_cast<float>(0.39 * std::sin(5.969026 * k));
  DitherSignalDetector detector;
  bool detected = true;
  float frequency = 0, bandwidth = 0, peak = 0;
  detector.Apply(detected, frequency, bandwidth, peak, in);
  EXPECT_FALSE(detected);
  EXPECT_NEAR(frequency, 95, bandwidth);
  EXPECT_THROW(detector.Apply(detected, frequency, bandwidth, peak, VecReal32(3)), SorrelException);
}

}  // namespace
}  // namespace Sorrel
