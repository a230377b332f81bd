/*
 * Runs the pulse analysis on synthetic trapezoid pulses and compares the records with the width,
 * ramp, period, phase and level the signal was made from. Configure prepares a train,
 * AnalyzeIQData fills its records and fragment bookkeeping, and the tests read or preset these
 * members directly. Other tests call single steps on hand-made records or phases, feed a long
 * signal block by block through GetNextParameters, or abort an analysis from a second thread.
 * Sampling interval, filter and window have to be set before a block is analysed.
 */
#include "pulse_test_support.h"
#include "sorrel/PulseTrain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <numbers>

using namespace Sorrel;

namespace {

// One sample is a microsecond, so tolerances such as 0.02 * kInterval are fractions of a sample.
constexpr double kInterval = 1e-6;

// A train set up for the trapezoid signals: magnitude intensity, crossing
// lines, no filter.
void Configure(PulseTrain& t) {
  t.SetSamplingInterval(kInterval);
  t.SetIntensityUnit(PULSE_INTENSITY_MAGNITUDE);
  t.SetTopDrawMode(PULSE_TOP_DRAW_CROSSING_LINES);
  t.SetMeasurementFilter(PULSE_FILTER_NONE, 0);
  t.SetCarrierType(PULSE_CARRIER_CW);
  // The phase point lies 20 samples in, too far for the 4-sample pulses, whose tests set the
  // offset back to 0.
  t.SetPPPTimeOffset(20 * kInterval);
}

// Pulses of 4 samples with edges of 2: the analysis interpolates them.
RFPulseTrain NarrowPulses(int period, int count, int length) {
  RFPulseTrain s;
  s.width = 4;
  s.ramp = 2;
  s.period = period;
  s.count = count;
  // The signal has to start quiet, since the search skips a pulse that is already on at the first
  // sample.
  s.first = 30;
  s.length = length;
  return s;
}

}  // namespace

TEST(PulseAnalysis, TrapezoidTimingPowerAndCarrier) {
  RFPulseTrain s;
  s.frequency = 0.004;  // 1.6 rad from pulse to pulse: the unwrapping follows
  s.phase = 0.3;
  PulseTrain t;
  Configure(t);
  VecCplx32 x = s.Samples();
  ASSERT_EQ(t.AnalyzeIQData(x), RETURN_STATE_FINISHED);
  ASSERT_EQ(t.m_nofPulses, s.count - 1);  // the last rise makes no pulse
  EXPECT_EQ(t.m_cumuNofPulses, s.count - 1);
  EXPECT_EQ(t.m_interpolationFactor, 1);
  EXPECT_EQ(t.m_fragmentCount, 1);
  // A fragment with pulses ends with status 3, one without any with status 1.
  EXPECT_EQ(t.m_fragmentStatus, 3);
  // The frequency is in radians per sample: 0.004 / 1e-6 / 2 pi is about 637 Hz, and the tolerance
  // of 1e-4 radians per sample is about 16 Hz.
  EXPECT_NEAR(t.m_carrierFrequency, s.frequency / kInterval / (2 * std::numbers::pi), 1e-4 / kInterval / 6.283);
  for (int p = 0; p < t.m_nofPulses; ++p) {
    const PulseRecord& r = *t.m_records[p];
    SCOPED_TRACE(p);
    EXPECT_NEAR(r.m_width, s.width * kInterval, 0.02 * kInterval);
    // Rise and fall times run between the default ratios 0.1 and 0.9 of the top, which is 0.8 of a
    // straight ramp: 16 of 20 samples.
    EXPECT_NEAR(r.m_riseTime, 0.8 * s.ramp * kInterval, 0.02 * kInterval);
    EXPECT_NEAR(r.m_fallTime, 0.8 * s.ramp * kInterval, 0.02 * kInterval);
    EXPECT_NEAR(r.m_period, s.period * kInterval, 0.02 * kInterval);
    EXPECT_NEAR(r.m_prf, 1 / (s.period * kInterval), 1.0);
    EXPECT_NEAR(r.m_dutyCycle, static_cast<double>(s.width) / s.period, 1e-4);
    EXPECT_NEAR(r.m_onAmplitude, s.top, 1e-3);
    EXPECT_NEAR(r.m_onPower, s.top * s.top / 100, 1e-5);
    EXPECT_NEAR(r.m_droop, 0, 0.05);
    // Absolute 50 % point of the rise.
    EXPECT_NEAR(r.m_riseIndex + r.m_rise50, s.first + p * s.period + s.ramp / 2.0, 0.02);
  }
}

TEST(PulseAnalysis, PowerByIntensityUnitAndNoise) {
  struct Case {
    PulseIntensityUnitTag unit;
    float noiseDensity;  // per Hz of a 1 MHz filter bandwidth
    float onAmplitude;
    bool averageCleared;
  };
  // The pulses have amplitude 1, so the three units give 1, the square root of 1/2 and 1/100. The
  // on power stays 0.01 whatever the unit.
  const Case cases[] = {
      {PULSE_INTENSITY_MAGNITUDE, 0, 1.0f, false},
      {PULSE_INTENSITY_RMS_MAGNITUDE, 0, std::sqrt(0.5f), false},
      {PULSE_INTENSITY_POWER, 0, 0.01f, false},
      {PULSE_INTENSITY_MAGNITUDE, 1e-6f, 1.0f, true},  // noise power 1: more than the pulses hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    RFPulseTrain s;
    PulseTrain t;
    Configure(t);
    t.SetIntensityUnit(c.unit);
    // No filter runs, but the bandwidth must be stored before SetNoisePowerDensity multiplies by
    // it: 1e-6 times 1e6 gives the noise power 1.
    t.SetMeasurementFilter(PULSE_FILTER_NONE, 1e6f);
    t.SetNoisePowerDensity(c.noiseDensity);
    VecCplx32 x = s.Samples();
    ASSERT_EQ(t.AnalyzeIQData(x), RETURN_STATE_FINISHED);
    const PulseRecord& r = *t.m_records[1];
    EXPECT_NEAR(r.m_onPower, 0.01, 1e-6);
    EXPECT_NEAR(r.m_onAmplitude, c.onAmplitude, 1e-4);
    // Nothing between the pulses (power intensity bends the edges, so its
    // straight edge lines end a little early).
    EXPECT_GE(r.m_offPower, 0.0f);
    EXPECT_LT(r.m_offPower, 5e-5f);
    // A noise power of 1 far exceeds the on power of 0.01, and the average is then exactly 0
    // rather than negative. Without noise it is (1 + 0.1333) / 400, about 0.00283.
    if (c.averageCleared)
      EXPECT_EQ(r.m_averagePower, 0.0f);
    else  // top 100 samples at 0.01, two ramps of 20 with mean square 1/3, over 400
      EXPECT_NEAR(r.m_averagePower, (100 * 0.01 + 2 * 20 * 0.01 / 3) / 400, 2e-6);
  }
}

TEST(PulseAnalysis, DroopOfAFallingTop) {
  RFPulseTrain s;
  s.topEnd = 0.8f;
  PulseTrain t;
  Configure(t);
  VecCplx32 x = s.Samples();
  ASSERT_EQ(t.AnalyzeIQData(x), RETURN_STATE_FINISHED);
  // On power: mean of the squared straight top from 1 to 0.8.
  const double onPower = (1 + 0.8 + 0.64) / 3 / 100;
  // The droop is the power change along the top in percent of the mean on power: -0.36 * 100 /
  // 0.8133 is about -44.3, negative for a falling top.
  const double droop = (0.64 - 1) * 100 / (100 * onPower);
  for (int p = 0; p < t.m_nofPulses; ++p) {
    const PulseRecord& r = *t.m_records[p];
    EXPECT_NEAR(r.m_onPower, onPower, 2e-5);
    EXPECT_LT(r.m_fallReference, r.m_riseReference);
    EXPECT_NEAR(r.m_droop, droop, 0.05);
    // Width and fall time hold only if the falling edge is measured against its own lower
    // reference. On an edge dropping from 0.8 over 20 samples, the level 0.5 is reached after 7.5
    // samples but half the height after 10.
    EXPECT_NEAR(r.m_width, s.width * kInterval, 0.02 * kInterval);
    EXPECT_NEAR(r.m_fallTime, 0.8 * s.ramp * kInterval, 0.02 * kInterval);
  }
}

TEST(PulseAnalysis, PulseToPulsePhaseSteps) {
  RFPulseTrain s;
  s.frequency = 0.02;
  s.phaseStep = 0.5;
  PulseTrain t;
  Configure(t);
  // The carrier is given because a steady step of 0.5 rad every 400 samples looks just like a
  // carrier higher by 0.00125 rad per sample.
  t.SetFrequencyError(static_cast<float>(s.frequency / (2 * std::numbers::pi) / kInterval));
  VecCplx32 x = s.Samples();
  ASSERT_EQ(t.AnalyzeIQData(x), RETURN_STATE_FINISHED);
  EXPECT_TRUE(t.m_ppPhaseValid);
  for (int p = 0; p < t.m_nofPulses; ++p) {
    // The remainder wraps the expected phase into -180 to 180 degrees: p = 7 would give 3.5 rad,
    // which becomes -2.78 rad or about -159.5 degrees.
    const double expected = std::remainder(p * s.phaseStep, 2 * std::numbers::pi) * 180 / std::numbers::pi;
    EXPECT_NEAR(t.m_records[p]->m_ppPhase, expected, 0.05) << p;
    // The first pulse is the reference with phase 0 and is left out of the status check.
    if (p > 0) {
      EXPECT_EQ(t.m_records[p]->m_status, 4);
    }
  }
}

TEST(PulseAnalysis, PhasePointBeyondTheFirstPulseGivesNoPhase) {
  RFPulseTrain s;
  PulseTrain t;
  Configure(t);
  // Two widths after the start the first pulse is long over, so there is no reference phase; its
  // record gets status 3 and the phases of the whole train are marked invalid.
  t.SetPPPTimeOffset(2 * s.width * kInterval);
  VecCplx32 x = s.Samples();
  ASSERT_EQ(t.AnalyzeIQData(x), RETURN_STATE_FINISHED);
  EXPECT_EQ(t.m_records[0]->m_status, 3);
  EXPECT_FALSE(t.m_ppPhaseValid);
}

TEST(PulseAnalysis, NarrowPulsesAreInterpolated) {
  const RFPulseTrain s = NarrowPulses(60, 20, 1400);
  PulseTrain t;
  Configure(t);
  t.SetPPPTimeOffset(0);
  VecCplx32 x = s.Samples();
  ASSERT_EQ(t.AnalyzeIQData(x), RETURN_STATE_FINISHED);
  ASSERT_GT(t.m_interpolationFactor, 1);
  // Every analysis starts from the rate set, not the last analysis rate.
  EXPECT_DOUBLE_EQ(t.m_samplingRate, t.m_interpolationFactor / kInterval);
  // The analysis writes the interpolated signal back into the caller's block, which is why the
  // second run below needs newly made samples.
  EXPECT_EQ(x.GetSize(), s.length * t.m_interpolationFactor);
  const int pulses = t.m_nofPulses;
  const float width = t.m_records[3]->m_width;
  VecCplx32 again = s.Samples();
  // With a stream offset success is SORREL_NO_ERROR, without one RETURN_STATE_FINISHED. Had the
  // raised rate carried over from the first run, this width would come out too small.
  ASSERT_EQ(t.AnalyzeIQData(again, 0), SORREL_NO_ERROR);  // a fresh start
  EXPECT_EQ(t.m_nofPulses, pulses);
  EXPECT_FLOAT_EQ(t.m_records[3]->m_width, width);
  EXPECT_NEAR(width, s.width * kInterval, 0.1 * kInterval);
}

TEST(PulseAnalysis, BlockWithoutPulses) {
  PulseTrain t;
  Configure(t);
  // A constant magnitude has no edge to find. The block still finishes and takes a fragment entry,
  // with a pulse count of 0.
  VecCplx32 x(2000);
  for (int i = 0; i < x.GetSize(); ++i) x[i] = {0.5f, 0.0f};
  EXPECT_EQ(t.AnalyzeIQData(x), RETURN_STATE_FINISHED);
  EXPECT_EQ(t.m_nofPulses, 0);
  EXPECT_EQ(t.m_fragmentCount, 1);
  EXPECT_EQ(t.m_fragments[0].pulseCount, 0);
  EXPECT_EQ(t.m_fragmentStatus, 1);
}

TEST(PulseAnalysis, RefusedBlocks) {
  RFPulseTrain s;
  struct Case {
    const char* name;
    int fragments;
    int cumulative;
    int firstPulse;
    int offset;
    int expectedStatus;
  };
  // The first case breaks the rule that a block's first pulse number equals the pulses counted so
  // far. In the second the numbers agree, so only the room for records can refuse it. The third is
  // refused with its preset status 3 unchanged.
  const Case cases[] = {
      {"pulse number discontinuity", 1, 7, 3, 500, 9},
      {"records would pass the last slot", 1, 995, 995, 500, 9},
      {"every fragment slot used", PulseTrain::kMaxFragments, 7, 7, 500, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PulseTrain t;
    Configure(t);
    t.m_fragmentCount = c.fragments;
    t.m_cumuNofPulses = c.cumulative;
    t.m_fragmentStatus = 3;
    t.SetFirstPulseNumber(c.firstPulse);
    VecCplx32 x = s.Samples();
    EXPECT_EQ(t.AnalyzeIQData(x, c.offset), SORREL_PULSE_TRAIN_ABANDONED);
    EXPECT_EQ(t.m_fragmentStatus, c.expectedStatus);
    EXPECT_EQ(t.m_fragmentCount, c.fragments);
    EXPECT_EQ(t.m_cumuNofPulses, c.cumulative);
    // A refused block may not leave any record behind. ASSERT ends the test at the first one
    // instead of reporting every slot.
    for (int i = 0; i < PulseTrain::kMaxRecords; ++i) ASSERT_EQ(t.m_records[i], nullptr);
  }
}

TEST(PulseAnalysis, FreshStartAfterEveryFragmentSlotWasUsed) {
  RFPulseTrain s;
  PulseTrain t;
  Configure(t);
  t.m_fragmentCount = PulseTrain::kMaxFragments;
  t.m_cumuNofPulses = 7;
  t.m_fragmentStatus = 3;
  VecCplx32 continued = s.Samples();
  // Without an offset the block belongs to the running stream, and with no fragment slot left the
  // result is a failure. Offset 0 below resets the counters, so the 7 earlier pulses are not added
  // to the new count.
  EXPECT_EQ(t.AnalyzeIQData(continued), RETURN_STATE_FAILED);  // continues the last fragment
  VecCplx32 fresh = s.Samples();
  ASSERT_EQ(t.AnalyzeIQData(fresh, 0), SORREL_NO_ERROR);
  EXPECT_EQ(t.m_fragmentCount, 1);
  EXPECT_EQ(t.m_cumuNofPulses, s.count - 1);
}

TEST(PulseAnalysis, ShortBlockWithCorrectionFails) {
  PulseTrain t;
  Configure(t);
  VecReal32 magnitude(1024), phase(1024);
  magnitude.SetZero();
  phase.SetZero();
  // 0 dB and 0 degrees make every factor 1, so the failure comes from the length alone: 1000
  // samples do not fill a transform of 1024.
  t.SetCorrectionTable(magnitude, phase);
  RFPulseTrain s;
  s.length = 1000;
  s.count = 2;
  VecCplx32 x = s.Samples();
  EXPECT_EQ(t.AnalyzeIQData(x), RETURN_STATE_FAILED);
  EXPECT_EQ(t.m_fragmentStatus, 9);
  EXPECT_EQ(t.m_fragmentCount, 0);
}

TEST(PulseAnalysis, FailedEdgeModelKeepsTheFragmentBookkeeping) {
  RFPulseTrain s;
  PulseTrain t;
  Configure(t);
  t.SetTopDrawMode(static_cast<PulseTopDrawModeTag>(0));  // no edge lines: every analysis fails
  VecCplx32 x = s.Samples();
  EXPECT_EQ(t.AnalyzeIQData(x), RETURN_STATE_FAILED);
  // Here the fragment is already entered when the edge lines fail, so it counts with 0 pulses. The
  // short block above fails earlier and leaves the count at 0.
  EXPECT_EQ(t.m_fragmentStatus, 8);
  EXPECT_EQ(t.m_fragmentCount, 1);
  EXPECT_EQ(t.m_fragments[0].pulseCount, 0);
}

TEST(PulseAnalysis, CarrierRemoval) {
  PulseTrain t;
  VecCplx32 x(16);
  for (int i = 0; i < 16; ++i) x[i] = {0.1f * i, 1.0f - 0.05f * i};
  VecCplx32 y(x);
  // With no frequency and a phase of pi every sample turns by -pi, which only flips its sign.
  t.CorrectFreqPhase(y, 0.0f, static_cast<float>(std::numbers::pi));
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(y[i].re, -x[i].re, 1e-6);
    EXPECT_NEAR(y[i].im, -x[i].im, 1e-6);
  }
  for (const float w : {0.3f, -0.2f}) {
    VecCplx32 z(x);
    t.CorrectFreqPhase(z, w, 1.0f);
    for (int i = 0; i < 16; ++i) {
      // The correction turns sample i back by w * i + 1 radians; for w = 0.3 and i = 10 that is 4
      // radians. Both signs of w are tried.
      const double a = -(w * i + 1.0);
      const double re = x[i].re * std::cos(a) - x[i].im * std::sin(a);
      const double im = x[i].re * std::sin(a) + x[i].im * std::cos(a);
      EXPECT_NEAR(z[i].re, re, 1e-5);
      EXPECT_NEAR(z[i].im, im, 1e-5);
    }
  }
}

TEST(PulseAnalysis, LinearFMCoefficients) {
  PulseTrain t;
  t.SetSamplingInterval(1.0);
  // The count is set before CreateResultStructure, which makes the records for it.
  t.m_nofPulses = 3;
  t.CreateResultStructure(true);
  const double c0 = 2e-4, c1 = 0.01, c2 = 0.4, c3 = 0.05;
  VecReal32 phase(1000);
  for (int k = 0; k < 3; ++k) {
    PulseRecord& r = *t.m_records[k];
    r.SetIndices(100 + 300 * k, 220 + 300 * k, 400 + 300 * k);
    // Both 50 % points count from the rise index, so the centre of each pulse lies 62.5 samples
    // after it, at 162.5 for the first.
    r.m_rise50 = 2.5f;
    r.m_fall50 = 122.5f;
  }
  for (int l = 0; l < 1000; ++l) {
    // The limit of 2 keeps the samples from 900 on with the third pulse.
    const int k = std::min(l / 300, 2);
    const double d = l - (100 + 300 * k + 62.5);
    // The terms in d restart at each pulse centre while c3 runs on through the signal. It
    // therefore shows between pulses, as 15 rad per 300 samples, and c1 only within them.
    phase[l] = static_cast<float>(c0 * d * d + c1 * d + c2 + c3 * l);
  }
  float q0, q1, q2, q3;
  // The fourth coefficient is passed before the third: q3, then q2. The window of 40 samples to
  // either side stays inside the pulse, which reaches 60 from its centre.
  ASSERT_TRUE(t.FindLFMTimeFreqOffset(q0, q1, q3, q2, phase, 0, PULSE_TIME_REFERENCE_CENTRE, -40, 40, true));
  EXPECT_NEAR(q0, c0, 1e-6);
  EXPECT_NEAR(q1, c1, 1e-4);
  EXPECT_NEAR(q2, c2, 2e-3);
  EXPECT_NEAR(q3, c3, 1e-5);
  EXPECT_FALSE(t.FindLFMTimeFreqOffset(q0, q1, q3, q2, phase, 0, static_cast<PulseTimeReferenceModeTag>(7), -40,
                                       40, true));
}

TEST(PulseAnalysis, FragmentsMatchOnePass) {
  const RFPulseTrain s = NarrowPulses(100, 60, 6100);
  constexpr int kPrecharge = 256;
  const VecCplx32 record = s.Samples();

  PulseTrain whole;
  Configure(whole);
  whole.SetPPPTimeOffset(0);
  // The last 256 samples stay outside the window, as they do for the final fragment below, so both
  // passes can find the same pulses.
  whole.SetAnalysisWindow(0, s.length - kPrecharge);
  VecCplx32 x(record);
  ASSERT_EQ(whole.AnalyzeIQData(x), RETURN_STATE_FINISHED);
  const int factor = whole.m_interpolationFactor;
  ASSERT_GT(factor, 1);

  PulseTrain parts;
  Configure(parts);
  parts.SetPPPTimeOffset(0);
  int start = 0, length = 2048, windowStart = 0, windowLength = 2048 - kPrecharge;
  std::vector<double> rises;  // absolute 50 % rise points, input samples
  for (int fragment = 0;; ++fragment) {
    // Ends the test if the parameters stop advancing, which would otherwise loop forever.
    ASSERT_LT(fragment, 100);
    // GetNextParameters offers all the rest of the record. When the block is cut to 2048 the
    // window must shrink with it, to 1536 samples, leaving 256 at either end.
    if (length > 2048) {
      length = 2048;
      windowLength = (1024 - kPrecharge) * 2;
    }
    VecCplx32 block(length);
    for (int i = 0; i < length; ++i) block[i] = record[start + i];
    parts.SetAnalysisWindow(windowStart, windowLength);
    // A number that differs from the running count would get the block refused.
    parts.SetFirstPulseNumber(parts.m_cumuNofPulses);
    const int before = parts.m_cumuNofPulses;
    ASSERT_EQ(parts.AnalyzeIQData(block, start), SORREL_NO_ERROR);
    const int f = parts.m_interpolationFactor;
    // Earlier records stay in place, so only those from before onwards are new. Their positions
    // are in interpolated samples of this block: index 400 at factor 2 in a block from 1500 is
    // input sample 1700.
    for (int p = before; p < parts.m_cumuNofPulses; ++p)
      rises.push_back(start + (parts.m_records[p]->m_riseIndex + parts.m_records[p]->m_rise50) / f);
    if (!parts.GetNextParameters(start, length, windowStart, windowLength, s.length)) break;
  }
  // The counts must agree before the loop below indexes rises and both record tables.
  ASSERT_EQ(parts.m_cumuNofPulses, whole.m_cumuNofPulses);
  ASSERT_GT(parts.m_fragmentCount, 2);
  for (int p = 0; p < whole.m_cumuNofPulses; ++p) {
    const PulseRecord& r = *whole.m_records[p];
    EXPECT_NEAR(rises[p], (r.m_riseIndex + r.m_rise50) / factor, 0.05) << p;
    EXPECT_NEAR(parts.m_records[p]->m_width, r.m_width, 0.02 * kInterval) << p;
    EXPECT_NEAR(parts.m_records[p]->m_period, r.m_period, 0.02 * kInterval) << p;
  }
}

TEST(PulseAnalysis, NextParameters) {
  PulseTrain t;
  int start = -1, length = -1, ws = -1, wl = -1;
  EXPECT_FALSE(t.GetNextParameters(start, length, ws, wl, 10000));  // no fragment yet
  t.m_fragmentCount = 1;
  t.m_fragmentStatus = 3;
  PulseFragmentRecord& f = t.m_fragments[0];
  f.sampleCount = 2048;
  f.streamOffset = 1000;
  f.lastRise = 3200;   // at twice the input rate
  f.lastNextRise = 3600;
  f.interpolationFactor = 2;
  ASSERT_TRUE(t.GetNextParameters(start, length, ws, wl, 10000));
  // margin min(100, 0.7 x 200); next rise 1000 + 1800.
  EXPECT_EQ(start, 1000 + 1800 - 256 - 100);
  // The start is 2444, which leaves a length of 7556 and a window of 7044, 256 samples off each
  // end.
  EXPECT_EQ(length, 10000 - start);
  EXPECT_EQ(ws, 256);
  EXPECT_EQ(wl, length - 512);
  // Too little left for a window of more than 32 samples.
  EXPECT_FALSE(t.GetNextParameters(start, length, ws, wl, 1000 + 1800 - 100 + 256 + 32));
  // The last fragment reached the end of the record.
  EXPECT_FALSE(t.GetNextParameters(start, length, ws, wl, 3048));
  // Without pulses there is no next rise to aim at, so the block steps back from the end of the
  // last fragment, 3048, to 2436.
  t.m_fragmentStatus = 1;
  ASSERT_TRUE(t.GetNextParameters(start, length, ws, wl, 10000));
  EXPECT_EQ(start, 3048 - 512 - 100);
  t.m_fragmentStatus = 5;
  EXPECT_FALSE(t.GetNextParameters(start, length, ws, wl, 10000));
}

// A train whose analysis stops at the first interruption check after its
// pulse records exist and goes on once released.
class PausingTrain : public PulseTrain {
 public:
  std::promise<void> paused;
  std::promise<void> release;

 protected:
  void AtInterruptCheck() const override {
    // The pause happens once, as a second set_value on the same promise would throw. Before the
    // first record exists the check passes straight through.
    if (m_pausedOnce || m_records[0] == nullptr) return;
    m_pausedOnce = true;
    // The hook is const but the promises must change; the cast is allowed because the test's
    // object is not const itself.
    auto& self = const_cast<PausingTrain&>(*this);
    self.paused.set_value();
    std::future<void> released = self.release.get_future();
    EXPECT_EQ(released.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "never released";
  }

 private:
  mutable bool m_pausedOnce = false;
};

TEST(PulseAnalysis, AbortFromAnotherThread) {
  PausingTrain t;
  Configure(t);
  EXPECT_FALSE(t.RequestAbort());  // idle
  RFPulseTrain s;
  s.length = 400000;
  s.count = 999;
  t.SetTopDrawMode(PULSE_TOP_DRAW_LEAST_SQUARES);
  VecCplx32 x = s.Samples();
  std::future<void> paused = t.paused.get_future();
  auto result = std::async(std::launch::async, [&] { return t.AnalyzeIQData(x); });
  // The analysis waits inside, its records made: the abort finds it running.
  ASSERT_EQ(paused.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // The abort has to come before the release: CheckInterrupt reads m_running right after the hook
  // returns, so the analysis stops at this very check.
  EXPECT_TRUE(t.RequestAbort());
  t.release.set_value();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(result.get(), RETURN_STATE_INTERRUPTED);
  EXPECT_FALSE(t.m_running);
  // Records carry a running flag of their own, which the abort must leave cleared as well.
  for (int i = 0; i < PulseTrain::kMaxRecords; ++i)
    if (t.m_records[i] != nullptr) {
      ASSERT_FALSE(t.m_records[i]->m_running);
    }
}
