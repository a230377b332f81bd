#include "sorrel/EVMCalculation.h"
#include "sorrel/IQErrorEstimator.h"
#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace Sorrel {
namespace {

// A QPSK-like reference with both I and Q content and no I/Q correlation.
VecCplx32 Reference(int n) {
  VecCplx32 y(n);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i * 0.1237 + 0.3;
    y[i] = {static_cast<float>(std::cos(a) + 0.3 * std::sin(3.1 * i)), static_cast<float>(std::sin(a))};
  }
  return y;
}

struct Summary {
  float evmRms, evmPeak, magRms, magPeak, phaseRms, phasePeak, rho;
  int evmPos, magPos, phasePos;
};

Summary Summarise(EVMCalculation& evm, const VecCplx32& x, const VecCplx32& y, float level) {
  Summary s{};
  evm.Apply(s.evmRms, s.evmPeak, s.evmPos, s.magRms, s.magPeak, s.magPos, s.phaseRms, s.phasePeak, s.phasePos, s.rho,
            x, y, level);
  return s;
}

TEST(EVMCalculation, PerfectSignalHasNoErrorAndRhoOne) {
  const VecCplx32 y = Reference(500);
  EVMCalculation evm;
  const Summary s = Summarise(evm, y, y, 1.0f);
  EXPECT_EQ(s.evmRms, 0);
  EXPECT_EQ(s.evmPeak, 0);
  EXPECT_EQ(s.magRms, 0);
  EXPECT_EQ(s.phasePeak, 0);
  EXPECT_NEAR(s.rho, 1, 1e-6);
  VecReal32 e, m, p;
  evm.Apply(e, m, p, y, y, 1.0f);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(e[i] + m[i] + p[i], 0) << i;
}

TEST(EVMCalculation, CommonRotationGivesConstantPhaseErrorAndRhoOne) {
  const VecCplx32 y = Reference(300);
  VecCplx32 x(300);
  for (int i = 0; i < 300; ++i) x[i] = {y[i].re - 0.1f * y[i].im, y[i].im + 0.1f * y[i].re};  // y (1 + 0.1j)
  EVMCalculation evm;
  float s[7];
  int pos[3];
  VecReal32 e, m, p;
  evm.Apply(s[0], s[1], pos[0], s[2], s[3], pos[1], s[4], s[5], pos[2], s[6], e, m, p, x, y, 1.0f);
  const double expected = std::atan(0.1) * 180 / M_PI;  // 5.7106
  EXPECT_NEAR(s[4], expected, 1e-4);
  EXPECT_NEAR(s[5], expected, 1e-4);
  EXPECT_NEAR(s[6], 1, 1e-6);
  ASSERT_EQ(p.GetSize(), 300);
  for (int i = 0; i < 300; ++i) EXPECT_NEAR(p[i], expected, 1e-3) << i;
  // |e| = 0.1 |y| and | |x| - |y| | = (sqrt(1.01) - 1) |y|, in percent of the level.
  for (int i = 0; i < 300; ++i) {
    const double mag = std::hypot(y[i].re, y[i].im);
    EXPECT_NEAR(e[i], 10 * mag, 1e-3) << i;
    EXPECT_NEAR(m[i], 100 * (std::sqrt(1.01) - 1) * mag, 1e-3) << i;
  }
}

TEST(EVMCalculation, NoiseOfKnownPowerGivesItsRmsAndThePeakPositions) {
  const int n = 20000;
  VecCplx32 y(n), x(n);
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 0.05f);  // per part: |e|^2 has mean 0.005
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * (i % 4) / 4 + M_PI / 4;
    y[i] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    x[i] = {y[i].re + noise(rng), y[i].im + noise(rng)};
  }
  x[1234] = {y[1234].re + 0.6f, y[1234].im};  // the largest error by far
  EVMCalculation evm;
  const Summary s = Summarise(evm, x, y, 1.0f);
  EXPECT_NEAR(s.evmRms, 100 * std::sqrt(0.005), 0.2);
  EXPECT_EQ(s.evmPos, 1234);
  EXPECT_NEAR(s.evmPeak, 60, 1e-3);
  EXPECT_EQ(s.magPos, 1234);
  EXPECT_EQ(s.phasePos, 1234);
  const double cross = 1 / (1 + 0.005);  // rho of a unit signal with independent noise
  EXPECT_NEAR(s.rho, cross, 2e-3);
  // The reference level scales the percentages.
  const Summary half = Summarise(evm, x, y, 0.5f);
  EXPECT_NEAR(half.evmRms, 2 * s.evmRms, 1e-4);
  EXPECT_NEAR(half.phaseRms, s.phaseRms, 1e-6);
}

TEST(EVMCalculation, UnequalOrEmptySignalsAreRefused) {
  EVMCalculation evm;
  IQErrorEstimator estimator;
  VecReal32 e, m, p;
  VecCplx32 shorter = Reference(9), empty;
  float g = 0, q = 0;
  EXPECT_THROW(evm.Apply(e, m, p, shorter, Reference(10), 1.0f), SorrelException);
  EXPECT_THROW(evm.Apply(e, m, p, empty, empty, 1.0f), SorrelException);
  EXPECT_THROW(estimator.Apply(g, q, shorter, Reference(10), true), SorrelException);
  EXPECT_THROW(estimator.Apply(g, q, empty, empty, false), SorrelException);
}

struct IQCase {
  const char* name;
  float a11, a12, a21, a22;
  double gainImbalance, quadratureError;
};

class IQErrorCases : public ::testing::TestWithParam<IQCase> {};

TEST_P(IQErrorCases, FitsTheDistortionAndCorrectsIt) {
  const IQCase& c = GetParam();
  const VecCplx32 y = Reference(1000);
  VecCplx32 x(1000);
  for (int i = 0; i < 1000; ++i)
    x[i] = {c.a11 * y[i].re + c.a12 * y[i].im, c.a21 * y[i].re + c.a22 * y[i].im};
  IQErrorEstimator estimator;
  float gain = 0, quadrature = 0;
  VecCplx32 kept(x);
  estimator.Apply(gain, quadrature, kept, y, false);
  EXPECT_NEAR(gain, c.gainImbalance, 1e-4);
  EXPECT_NEAR(quadrature, c.quadratureError, 1e-4);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(kept[i].re, x[i].re);
  estimator.Apply(gain, quadrature, x, y, true);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_NEAR(x[i].re, y[i].re, 1e-5) << i;
    EXPECT_NEAR(x[i].im, y[i].im, 1e-5) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IQErrorCases,
    ::testing::Values(IQCase{"None", 1, 0, 0, 1, 0, 0},
                      IQCase{"QDoubled", 1, 0, 0, 2, 10 * std::log10(4.0), 0},
                      IQCase{"QPicksUpI", 1, 0, 0.1f, 1, 10 * std::log10(1 / 1.01), std::atan(0.1) * 180 / M_PI},
                      IQCase{"IPicksUpQ", 1, -0.2f, 0, 1, 10 * std::log10(1.04), -std::atan(0.2) * 180 / M_PI}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Sorrel
