#include "aclr_plan_access.h"
#include "aclr_signals.h"

#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

using namespace aclr_test;

namespace {

constexpr float kMaxBandwidth = 250000;
const double kCentres[] = {-150000, 0, 150000};
const double kAmplitudes[] = {0.05, 0.4, 0.1};

Table Channels() { return Table{{-150000, 100000, 1000}, {0, 100000, 1000, 1}, {150000, 100000, 1000}}; }

// What the analyzer acquires tuned to the given frequency: the tones its
// acquisition band passes, moved by the tuning.
VecCplx32 Acquisition(int n, double tuning) {
  VecCplx32 block(n);
  block.SetZero();
  for (int i = 0; i < 3; ++i)
    if (std::abs(kCentres[i] - tuning) < 300000) block.Add(Tone(n, kFs, kCentres[i] - tuning, kAmplitudes[i]));
  return block;
}

struct Stitched {
  ACLR m;
  VecReal32 tunings;
  VecInt32 points;
  int n = 0;
  Stitched() { n = Channels().Plan(m, tunings, points, kInterval, kMaxBandwidth, -350000, 350000, 201, 1); }
  void Acquire(int step) {
    bool done = false;
    ASSERT_EQ(m.AddData(done, Acquisition(n, tunings[step]), step), RETURN_STATE_FINISHED);
    EXPECT_TRUE(done);
  }
};

std::vector<int> ChannelsPerStep() {
  std::list<TuningInfoTag> tunings;
  std::list<BandInfoTag> bands;
  const Table t = Channels();
  ACLRPlanAccess::Plan(tunings, bands, t.offsets, t.bandwidths, t.rbws, t.types, kMaxBandwidth, -350000, 350000,
                       201);
  std::vector<int> counts;
  for (const TuningInfoTag& tuning : tunings) counts.push_back(tuning.nofChannels);
  return counts;
}

}  // namespace

TEST(ACLRStitched, PowersInTableOrderAndTheWholeTrace) {
  Stitched s;
  ASSERT_EQ(s.tunings.GetSize(), 5);
  for (int k = 0; k < 5; ++k) s.Acquire(k);
  VecReal32 power, spectrum;
  s.m.GetPower(power, spectrum);
  ASSERT_EQ(power.GetSize(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(dB(power[i] / (kAmplitudes[i] * kAmplitudes[i] / 100)), 0.0, 0.05) << i;
  ASSERT_EQ(spectrum.GetSize(), 201);
  // Trace point 100 is the carrier: 0.4^2 / 100 W is 2.04 dBm.
  EXPECT_NEAR(spectrum[100], 10 * std::log10(0.4 * 0.4 / 100 * 1000), 1.0);
  VecReal32 alone, whole;
  s.m.GetPower(alone);
  s.m.GetSpectrum(whole);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(alone[i], power[i]);
  EXPECT_EQ(whole.GetSize(), 201);
}

TEST(ACLRStitched, TraceStopsAtTheFirstStepWithoutAcquisition) {
  Stitched s;
  s.Acquire(0);
  s.Acquire(1);
  VecReal32 spectrum, stepTrace;
  s.m.GetSpectrum(spectrum);
  EXPECT_EQ(spectrum.GetSize(), s.points[0] + s.points[1]);
  s.m.GetSpectrum(stepTrace, 1);
  ASSERT_EQ(stepTrace.GetSize(), s.points[1]);
  EXPECT_EQ(stepTrace[0], spectrum[s.points[0]]);
}

TEST(ACLRStitched, PowersWithTheTraceCutWhereAStepWithoutChannelsHasNoTrace) {
  const std::vector<int> channels = ChannelsPerStep();
  int gapStep = -1;
  for (int k = 0; k < static_cast<int>(channels.size()) && gapStep < 0; ++k)
    if (channels[k] == 0) gapStep = k;
  ASSERT_GE(gapStep, 0);
  Stitched s;
  int before = 0;
  for (int k = 0; k < s.tunings.GetSize(); ++k) {
    if (k != gapStep) s.Acquire(k);
    if (k < gapStep) before += s.points[k];
  }
  VecReal32 power, spectrum;
  s.m.GetPower(power, spectrum);
  ASSERT_EQ(power.GetSize(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(dB(power[i] / (kAmplitudes[i] * kAmplitudes[i] / 100)), 0.0, 0.05);
  EXPECT_EQ(spectrum.GetSize(), before);
}

TEST(ACLRStitched, StepWithChannelsAndNoAcquisitionDividesByZero) {
  Stitched s;
  s.Acquire(0);
  VecReal32 power;
  try {
    s.m.GetPower(power);
    FAIL() << "no exception";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_DIVIDE_BY_ZERO);
  }
}

TEST(ACLRStitched, StepsOutsideThePlanAreBadInput) {
  Stitched s;
  bool done = false;
  EXPECT_EQ(s.m.AddData(done, Acquisition(s.n, 0), 5), RETURN_STATE_BAD_INPUT);
  EXPECT_EQ(s.m.AddData(done, Acquisition(s.n, 0), -1), RETURN_STATE_BAD_INPUT);
  EXPECT_EQ(s.m.SetNoiseVector(Noise(s.n, 1.0, 1), 7), RETURN_STATE_BAD_INPUT);
  EXPECT_EQ(s.m.AddData(done, Acquisition(s.n - 1, 0), 0), RETURN_STATE_BAD_INPUT);
  VecReal32 spectrum;
  EXPECT_THROW(s.m.GetSpectrum(spectrum, 5), SorrelException);
}

TEST(ACLRStitched, AveragesAndNoiseReachEveryStep) {
  Stitched s;
  s.m.SetNofAverages(2);
  bool done = true;
  s.m.AddData(done, Acquisition(s.n, s.tunings[2]), 2);
  EXPECT_FALSE(done);
  s.m.AddData(done, Acquisition(s.n, s.tunings[2]), 2);
  EXPECT_TRUE(done);
  s.m.ClearAveragedResults();
  VecReal32 stepTrace;
  s.m.GetSpectrum(stepTrace, 2);
  EXPECT_EQ(stepTrace.GetSize(), 0);
  EXPECT_EQ(s.m.SetNoiseVector(Noise(2 * s.n, 0.001, 1), 2), RETURN_STATE_FINISHED);
}

TEST(ACLRStitched, CopiesOwnTheirSteps) {
  Stitched reference;
  for (int k = 0; k < 5; ++k) reference.Acquire(k);
  ACLR copy;
  {
    Stitched original;
    for (int k = 0; k < 3; ++k) original.Acquire(k);
    copy = original.m;
  }
  bool done = false;
  for (int k = 3; k < 5; ++k) copy.AddData(done, Acquisition(reference.n, reference.tunings[k]), k);
  VecReal32 a, b;
  reference.m.GetPower(a);
  copy.GetPower(b);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], b[i]);
}
