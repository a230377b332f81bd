#include "sorrel/InstantVectorMeas.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Sorrel;

namespace {

// Unit-magnitude samples at the given phases (degrees).
VecCplx32 Phasors(std::initializer_list<double> degrees, float magnitude = 1) {
  VecCplx32 v(static_cast<int>(degrees.size()));
  int i = 0;
  for (double d : degrees) {
    const double r = d * M_PI / 180;
    v[i++] = {static_cast<float>(magnitude * std::cos(r)), static_cast<float>(magnitude * std::sin(r))};
  }
  return v;
}

}  // namespace

TEST(InstantVectorMeas, AmplitudeIsAnRmsVoltageIn50Ohms) {
  InstantVectorMeas m;
  VecReal32 out;
  m.Amplitude(out, Phasors({0, 90}, 1));
  EXPECT_NEAR(out[0], 13.0103f, 2e-4f);
  m.Amplitude(out, Phasors({30}, 0.1f));
  EXPECT_NEAR(out[0], -6.9897f, 2e-4f);
}

TEST(InstantVectorMeas, QuarterRateTonesAreExact) {
  InstantVectorMeas m;
  VecReal32 out;
  const float fs = 1e6f;
  m.Frequency(out, Phasors({0, 90, 180, 270, 360}), fs);
  ASSERT_EQ(out.GetSize(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], fs / 4) << i;
  m.FrequencyFiltered(out, Phasors({0, -90, -180, -270}), fs);
  ASSERT_EQ(out.GetSize(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(out[i], -fs / 4) << i;
}

TEST(InstantVectorMeas, WrapIsAStepOfTwoDegrees) {
  InstantVectorMeas m;
  VecReal32 out;
  const VecCplx32 iq = Phasors({177, 179, -179, -177});
  m.Frequency(out, iq, 360);  // degrees per sample
  ASSERT_EQ(out.GetSize(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], 2, 1e-3) << i;
  m.Phase(out, iq);
  EXPECT_NEAR(out[1], 179, 1e-3);
  EXPECT_NEAR(out[2], -179, 1e-3);
  m.PhaseUnwrapped(out, iq);
  const float expected[] = {177, 179, 181, 183};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], expected[i], 1e-3) << i;
}

TEST(InstantVectorMeas, FewerThanTwoSamplesGiveNoFrequency) {
  InstantVectorMeas m;
  VecReal32 out(5);
  m.Frequency(out, Phasors({10}), 1);
  EXPECT_EQ(out.GetSize(), 0);
  out.Resize(5);
  m.Frequency(out, VecCplx32(), 1);
  EXPECT_EQ(out.GetSize(), 0);
}
