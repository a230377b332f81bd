#include "pulse_test_support.h"
#include "sorrel/PulseTrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using namespace Sorrel;

namespace {

// Three trapezoids 100 samples apart: edges of 10 samples from 0.1 to 1.0
// (0.09 per sample), tops of 40 samples.
constexpr int kLength = 330;
constexpr int kRamp = 10;
const std::vector<Trapezoid> kPulses = {{20, 70}, {120, 170}, {220, 270}};

// The train searched and given records, as the analysis does it.
struct Searched {
  PulseTrain train;
  PulseIndexList pulses;
  VecReal32 v;

  explicit Searched(float noise = 0, int cumulative = 0) {
    v = TrapezoidTrain(kLength, kPulses, kRamp, 0.1f, 1.0f, noise);
    const float level = train.GenerateThresholdToFindPulse(v, 0.5f);
    Search(level, 0.9f * level, cumulative);
  }

  // A signal of the test's own, searched with the levels 0.5 and 0.45.
  explicit Searched(VecReal32 signal) : v(std::move(signal)) { Search(0.5f, 0.45f, 0); }

 private:
  void Search(float rise, float fall, int cumulative) {
    train.m_nofPulses = train.FindPulse(pulses, v, 0, 0, rise, fall, 0, 1000);
    train.m_cumuNofPulses = cumulative;
    train.m_running = true;
    train.CreateResultStructure(true);
  }
};

}  // namespace

TEST(PulseEdgeModels, SearchIndicesOfTrapezoids) {
  Searched s;
  ASSERT_EQ(s.train.m_nofPulses, 2);  // the third rise makes no pulse
  // Rise: first sample above 0.5 (0.1 + 0.09 k, k = 5); fall: first below
  // 0.45 (1.0 - 0.09 k, k = 7).
  EXPECT_EQ(s.pulses.front().rise, 25);
  EXPECT_EQ(s.pulses.front().fall, 77);
  EXPECT_EQ(s.pulses.front().nextRise, 125);
  EXPECT_EQ(s.pulses.back().rise, 125);
  EXPECT_EQ(s.pulses.back().nextRise, 225);
  EXPECT_EQ(s.train.CheckPulseWidth(s.pulses), 1);
}

TEST(PulseEdgeModels, TridentLinesAndCornersOfStraightEdges) {
  Searched s(0, 10);  // records from index 10
  ASSERT_EQ(s.train.ComputeTridentPulseShape(s.v, s.pulses), -1);
  for (int k = 0; k < 2; ++k) {
    const PulseRecord& r = *s.train.m_records[10 + k];
    const PulseEdgeModel& m = r.m_model;
    const float base = static_cast<float>(kPulses[k].start - r.m_riseIndex);  // corners from the rise index
    EXPECT_NEAR(m.riseSlope, 0.09f, 1e-5f);
    EXPECT_NEAR(m.riseValue, 0.55f, 1e-5f);
    EXPECT_NEAR(m.topSlope, 0.0f, 1e-6f);
    EXPECT_NEAR(m.topIntercept, 1.0f, 1e-5f);
    EXPECT_NEAR(m.fallSlope, -0.09f, 1e-5f);
    EXPECT_NEAR(m.baseLevel, 0.1f, 1e-6f);
    EXPECT_EQ(m.baseSlope, 0.0f);
    EXPECT_NEAR(m.nextRiseSlope, 0.09f, 1e-5f);
    EXPECT_NEAR(m.riseStart, base, 1e-3f) << k;
    EXPECT_NEAR(m.riseStartLevel, 0.1f, 1e-5f);
    EXPECT_NEAR(m.riseEnd, base + kRamp, 1e-3f);
    EXPECT_NEAR(m.riseEndLevel, 1.0f, 1e-5f);
    EXPECT_NEAR(m.fallStart, kPulses[k].fallStart - r.m_riseIndex, 1e-3f);
    EXPECT_NEAR(m.fallStartLevel, 1.0f, 1e-5f);
    EXPECT_NEAR(m.fallEnd, kPulses[k].fallStart + kRamp - r.m_riseIndex, 1e-3f);
    EXPECT_NEAR(m.fallEndLevel, 0.1f, 1e-5f);
    EXPECT_NEAR(m.nextRiseStart, kPulses[k + 1].start - r.m_riseIndex, 1e-3f);
    EXPECT_NEAR(m.nextRiseStartLevel, 0.1f, 1e-5f);
    EXPECT_EQ(r.EdgeInterpolationNeed(), 1);
  }
  EXPECT_EQ(s.train.CheckRisingFalling(), 1);
}

TEST(PulseEdgeModels, TopLineAndBaseLevelHelpers) {
  VecReal32 v(20);
  for (int i = 0; i < 20; ++i) v[i] = 2.0f + 0.5f * i;
  float slope, intercept;
  ASSERT_TRUE(PulseRecord::FitTopLine(slope, intercept, v, 4, 15, 0.5f));  // 6 samples from 7
  EXPECT_NEAR(slope, 0.5f, 1e-6f);
  EXPECT_NEAR(intercept, 4.0f, 1e-5f);  // the line's value at position 4
  EXPECT_FALSE(PulseRecord::FitTopLine(slope, intercept, v, 4, 6, 0.5f));
  EXPECT_EQ(slope, 0.0f);
  EXPECT_EQ(intercept, 0.0f);

  float level = -1;
  EXPECT_FALSE(PulseRecord::MeanBaseLevel(level, v, 4, 6));
  ASSERT_TRUE(PulseRecord::MeanBaseLevel(level, v, 4, 11));  // n = 7: 4 samples from 6
  EXPECT_FLOAT_EQ(level, 2.0f + 0.5f * 7.5f);
}

TEST(PulseEdgeModels, TridentFailuresNameTheRecord) {
  {  // the second pulse's base gap is too short for a base level
    Searched s(0, 3);
    PulseIndexList bad = s.pulses;
    bad.back().fall = bad.back().nextRise - 2;
    EXPECT_EQ(s.train.ComputeTridentPulseShape(s.v, bad), 4);
  }
  {  // indices out of order
    Searched s;
    PulseIndexList bad = s.pulses;
    bad.front().fall = bad.front().rise;
    EXPECT_EQ(s.train.ComputeTridentPulseShape(s.v, bad), 0);
  }
  {  // the first rise start lies before the data
    VecReal32 v = TrapezoidTrain(kLength, {{-3, 50}, {100, 150}, {200, 250}}, kRamp, 0.1f, 1.0f);
    PulseTrain t;
    PulseIndexList pulses{{2, 57, 105}, {105, 157, 205}};
    t.m_nofPulses = 2;
    t.CreateResultStructure(true);
    EXPECT_EQ(t.ComputeTridentPulseShape(v, pulses), 0);
    EXPECT_EQ(t.m_records[0]->m_valid, 0);
  }
}

TEST(PulseEdgeModels, LevelCrossings) {
  const VecReal32 v = Runs({{0, 2}, {0.5f, 1}, {1, 4}, {0.5f, 1}, {0, 2}});  // 0 0 .5 1 1 1 1 .5 0 0
  struct Case {
    float level;
    int a, n;
    bool falling;
    int index;
  };
  const Case cases[] = {
      {0.7f, 1, 4, false, 3},   // rising inside the range
      {0.7f, 6, 9, true, 7},    // falling inside the range
      {0.3f, 3, 5, false, 1},   // already above at a: back down the edge
      {0.7f, 0, 1, false, 3},   // still below at n: on up the edge
      {0.3f, 3, 5, true, 8},    // still above on a falling edge: on down
      {0.7f, 8, 9, true, 6},    // already below: back up the edge
      {2.0f, 0, 9, false, -1},  // never reached
  };
  for (const Case& c : cases)
    EXPECT_EQ(PulseRecord::FindLevelCrossing(v, c.level, c.a, c.n, c.falling), c.index)
        << c.level << " " << c.a << " " << c.n;
}

TEST(PulseEdgeModels, NextRisePointsAndTheLastPulse) {
  Searched s;
  ASSERT_EQ(s.train.ComputeTridentPulseShape(s.v, s.pulses), -1);
  ASSERT_TRUE(s.train.DrawLines(s.v, s.pulses, PULSE_TOP_DRAW_CROSSING_LINES));
  const PulseRecord& first = *s.train.m_records[0];
  const PulseRecord& second = *s.train.m_records[1];
  const int d = first.m_nextRiseIndex - first.m_riseIndex;
  EXPECT_NEAR(first.m_model.nextRiseStart, d + second.m_model.riseStart, 1e-4f);
  EXPECT_NEAR(first.m_nextRiseEnd, d + second.m_model.riseEnd, 1e-4f);
  EXPECT_NEAR(first.m_model.nextRiseIntercept, second.m_model.riseValue - d * second.m_model.riseSlope, 1e-4f);
  EXPECT_TRUE(first.m_complete);
  // The last pulse's synthesised next rise ends at 225 + 5, inside the data.
  EXPECT_NEAR(second.m_nextRiseEnd, d + second.m_model.riseEnd, 1e-4f);
  EXPECT_TRUE(second.m_complete);
  s.train.CopyRiseToRise2(230);
  EXPECT_FALSE(second.m_complete);
}

TEST(PulseEdgeModels, TopDrawModeZeroFails) {
  Searched s;
  ASSERT_EQ(s.train.ComputeTridentPulseShape(s.v, s.pulses), -1);
  EXPECT_FALSE(s.train.DrawLines(s.v, s.pulses, static_cast<PulseTopDrawModeTag>(0)));
  EXPECT_TRUE(s.train.DrawLines(s.v, s.pulses, PULSE_TOP_DRAW_CROSSING_LINES));
}

TEST(PulseEdgeModels, LeastSquaresCornersOfNoisyTrapezoids) {
  for (PulseTopDrawModeTag mode : {PULSE_TOP_DRAW_LEAST_SQUARES, PULSE_TOP_DRAW_LEAST_SQUARES_2}) {
    Searched s(0.02f);
    ASSERT_EQ(s.train.m_nofPulses, 2);
    ASSERT_EQ(s.train.ComputeTridentPulseShape(s.v, s.pulses), -1);
    ASSERT_TRUE(s.train.DrawLines(s.v, s.pulses, mode));
    EXPECT_EQ(s.train.m_shapeModel, 3);
    for (int k = 0; k < 2; ++k) {
      const PulseRecord& r = *s.train.m_records[k];
      const PulseEdgeModel& m = r.m_model;  // committed
      // Noise can keep the breakpoints from settling: then the chords stand.
      EXPECT_TRUE(r.m_fitStatus == 3 || r.m_fitStatus == 1) << r.m_fitStatus;
      EXPECT_EQ(m.riseSlope, r.m_lsModel.riseSlope);
      const float at = static_cast<float>(r.m_riseIndex);
      EXPECT_NEAR(at + m.riseStart, kPulses[k].start, 1.0f) << k;
      EXPECT_NEAR(at + m.riseEnd, kPulses[k].start + kRamp, 1.0f) << k;
      EXPECT_NEAR(at + m.fallStart, kPulses[k].fallStart, 1.0f) << k;
      EXPECT_NEAR(at + m.fallEnd, kPulses[k].fallStart + kRamp, 1.0f) << k;
      EXPECT_NEAR(m.riseSlope, 0.09f, 0.01f);
      EXPECT_NEAR(m.fallSlope, -0.09f, 0.01f);
      const float middle = 0.5f * (m.riseEnd + m.fallStart);
      EXPECT_NEAR(m.topSlope * middle + m.topIntercept, 1.0f, 0.01f);
      EXPECT_NEAR(m.baseLevel, 0.1f, 0.01f);
    }
  }
}

// On a base above zero the edge lines still end at the base corners: the
// least-squares lines of exact trapezoids fit them exactly.
TEST(PulseEdgeModels, LeastSquaresResidualOfExactTrapezoidsIsSmall) {
  Searched s;
  ASSERT_EQ(s.train.ComputeTridentPulseShape(s.v, s.pulses), -1);
  const float residual = s.train.DrawLSFitLines(s.v);
  EXPECT_GE(residual, 0.0f);
  EXPECT_LT(residual, 1e-6f);
  EXPECT_EQ(s.train.m_records[0]->m_fitStatus, 3);
  EXPECT_EQ(s.train.m_records[1]->m_fitStatus, 3);
  EXPECT_NEAR(s.train.ComputeCommonBaseLine(s.v), 0.1f, 1e-6f);
}

TEST(PulseEdgeModels, OneSampleEdgeMovesTheCoincidentCrossing) {
  // Steps from 0.1 (at 20) to 1.0 (at 21): the 20 % and 80 % crossings of
  // the rise fall on one sample and the chord starts one sample earlier.
  Searched s(TrapezoidTrain(kLength, kPulses, 1, 0.1f, 1.0f));
  PulseTrain& t = s.train;
  const VecReal32& v = s.v;
  ASSERT_EQ(t.m_nofPulses, 2);
  ASSERT_EQ(t.ComputeTridentPulseShape(v, s.pulses), -1);
  EXPECT_EQ(t.CheckRisingFalling(), 4);  // an edge of under one sample
  ASSERT_GE(t.DrawLSFitLines(v), 0.0f);
  const PulseEdgeModel& m = t.m_records[0]->m_lsModel;
  EXPECT_NEAR(m.riseSlope, 0.9f, 1e-5f);
  EXPECT_NEAR(t.m_records[0]->m_riseIndex + m.riseStart, 20.0f, 1e-4f);
}

TEST(PulseEdgeModels, AClearedRunFlagInterruptsTheLeastSquaresFit) {
  Searched s;
  ASSERT_EQ(s.train.ComputeTridentPulseShape(s.v, s.pulses), -1);
  s.train.m_records[1]->m_running = false;
  EXPECT_THROW(s.train.DrawLSFitLines(s.v), PulseInterrupt);
  Searched idle;
  ASSERT_EQ(idle.train.ComputeTridentPulseShape(idle.v, idle.pulses), -1);
  idle.train.m_running = false;
  EXPECT_THROW(idle.train.DrawLSFitLines(idle.v), PulseInterrupt);
}

TEST(PulseEdgeModels, TopsTooShortForSegmentsKeepTheChords) {
  // Edges of 4 samples (0.225 per sample) and tops of 3: the top segment
  // between the starting breakpoints is too short for a line fit.
  Searched s(TrapezoidTrain(200, {{20, 27}, {80, 87}, {140, 147}}, 4, 0.1f, 1.0f));
  PulseTrain& t = s.train;
  const VecReal32& v = s.v;
  ASSERT_EQ(t.m_nofPulses, 2);
  ASSERT_EQ(t.ComputeTridentPulseShape(v, s.pulses), -1);
  ASSERT_TRUE(t.DrawLines(v, s.pulses, PULSE_TOP_DRAW_LEAST_SQUARES));
  const PulseRecord& r = *t.m_records[0];
  EXPECT_EQ(r.m_fitStatus, 1);
  EXPECT_NEAR(r.m_model.riseSlope, 0.225f, 1e-5f);
  EXPECT_NEAR(r.m_model.riseValue, 0.55f, 1e-5f);  // at the rise index 22
  EXPECT_NEAR(r.m_model.fallSlope, -0.225f, 1e-5f);
  EXPECT_NEAR(r.m_model.topIntercept, 1.0f, 1e-5f);
  EXPECT_NEAR(r.m_riseIndex + r.m_model.riseStart, 20.0f, 1e-4f);
  EXPECT_NEAR(r.m_riseIndex + r.m_model.fallEnd, 31.0f, 1e-4f);
}
