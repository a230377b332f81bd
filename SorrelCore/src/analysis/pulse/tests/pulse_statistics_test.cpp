#include "pulse_test_support.h"
#include "sorrel/PulseStat.h"
#include "sorrel/PulseTrain.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Sorrel;

namespace {

VecReal32 Pair(float a, float b) {
  VecReal32 v(2);
  v[0] = a;
  v[1] = b;
  return v;
}

// A train analysed over a trapezoid record of eight pulses (seven records).
struct Analysed {
  RFPulseTrain s;
  PulseTrain t;
  Analysed() {
    t.SetSamplingInterval(1e-6);
    t.SetIntensityUnit(PULSE_INTENSITY_MAGNITUDE);
    t.SetMeasurementFilter(PULSE_FILTER_NONE, 0);
    t.SetPPPTimeOffset(20e-6f);
    VecCplx32 x = s.Samples();
    EXPECT_EQ(t.AnalyzeIQData(x), RETURN_STATE_FINISHED);
  }
};

}  // namespace

TEST(PulseStat, SumsOfTwoVectors) {
  PulseStat stat;
  stat.InitStat(2, 4);
  EXPECT_TRUE(stat.PutData(Pair(1, 2)));
  EXPECT_TRUE(stat.PutData(Pair(3, 4)));
  VecReal32 mean, variance, minimum, maximum;
  ASSERT_TRUE(stat.GetMean(mean));
  ASSERT_TRUE(stat.GetStdDev(variance));
  stat.GetMin(minimum);
  stat.GetMax(maximum);
  EXPECT_FLOAT_EQ(mean[0], 2);
  EXPECT_FLOAT_EQ(mean[1], 3);
  EXPECT_FLOAT_EQ(variance[0], 1);
  EXPECT_FLOAT_EQ(variance[1], 1);
  EXPECT_FLOAT_EQ(minimum[0], 1);
  EXPECT_FLOAT_EQ(minimum[1], 2);
  EXPECT_FLOAT_EQ(maximum[0], 3);
  EXPECT_FLOAT_EQ(maximum[1], 4);
}

TEST(PulseStat, RefusesWrongLengthFullAndEmpty) {
  PulseStat stat;
  VecReal32 out;
  stat.InitStat(2, 1);
  EXPECT_FALSE(stat.GetMean(out));
  EXPECT_FALSE(stat.GetStdDev(out));
  VecReal32 three(3);
  three.SetZero();
  EXPECT_FALSE(stat.PutData(three));
  EXPECT_TRUE(stat.PutData(Pair(1, 1)));
  EXPECT_FALSE(stat.PutData(Pair(1, 1)));  // full
  stat.GetFourierTransform(out, 0);        // capacity 1: one value 0
  ASSERT_EQ(out.GetSize(), 1);
  EXPECT_EQ(out[0], 0.0f);
}

TEST(PulseStat, CopiesOwnTheirTransform) {
  PulseStat stat;
  stat.InitStat(1, 8);
  PulseStat copy(stat);
  EXPECT_NE(copy.m_dft.get(), stat.m_dft.get());
  EXPECT_NE(copy.m_window.get(), stat.m_window.get());
  VecReal32 one(1);
  one[0] = 5;
  copy.PutData(one);
  EXPECT_EQ(stat.m_count, 0);
}

TEST(PulseTrainStatistics, BeforeAnyAnalysis) {
  PulseTrain t;
  t.AdjusPulseRange(0, 3);
  EXPECT_FALSE(t.ComputeStat());
}

TEST(PulseTrainStatistics, RangeOfAnAnalysis) {
  Analysed a;
  PulseTrain& t = a.t;
  ASSERT_EQ(t.m_cumuNofPulses, 7);
  t.ComputeStatByPulseNo(1, 5);
  EXPECT_EQ(t.m_statFirst, 1);
  EXPECT_EQ(t.m_statCount, 5);
  double width = 0;
  float maxRise = -1;
  for (int p = 1; p < 6; ++p) {
    width += t.m_records[p]->m_width / 5;
    maxRise = std::max(maxRise, t.m_records[p]->m_riseTime);
  }
  EXPECT_NEAR(t.m_meanStat[8], width, 1e-10);  // slot 8: width
  EXPECT_FLOAT_EQ(t.m_maxStat[8], maxRise);    // slot 8: rise time
  EXPECT_NEAR(t.m_meanStat[0], t.m_meanStat[1], 0);
  EXPECT_NEAR(t.m_periodStat[0], 400e-6, 1e-8);
  ASSERT_EQ(t.m_spectra[6].GetSize(), 5);
  float peak;
  int at;
  t.m_periodSpectrum.Max(peak, at);
  EXPECT_EQ(peak, 0.0f);
  // The phases were re-derived over the fragments: the first is 0.
  EXPECT_EQ(t.m_records[0]->m_ppPhase, 0.0f);
}

TEST(PulseTrainStatistics, RangesReachingMissingRecordsReadNothing) {
  Analysed a;
  PulseTrain& t = a.t;
  t.m_meanStat[0] = -7;
  t.ComputeStatByPulseNo(5, 10);  // records 7 .. 14 do not exist
  EXPECT_EQ(t.m_meanStat[0], -7);
  t.AdjusPulseRange(995, 10);  // past the last slot
  EXPECT_FALSE(t.ComputeStat());
  t.AdjusPulseRange(0, 0);
  EXPECT_FALSE(t.ComputeStat());
}

TEST(PulseTrainStatistics, PulseRangeBySamples) {
  Analysed a;
  PulseTrain& t = a.t;
  // Pulses start at 100 + 400 p; the range from 450 over 1000 samples holds
  // pulses 1 .. 3 (pulse 3's next rise at 1700 passes 1449).
  ASSERT_TRUE(t.FindPulseRange(450, 1000));
  EXPECT_EQ(t.m_statFirst, 1);
  EXPECT_EQ(t.m_statCount, 3);
  EXPECT_FALSE(t.FindPulseRange(5000, 100));
}

TEST(PulseTrainStatistics, AveragePowerOverTheRange) {
  Analysed a;
  PulseTrain& t = a.t;
  ASSERT_TRUE(t.FindPulseRange(450, 1000));
  // Power |x|^2 / 100 of one period: top 100 samples at 0.01, two ramps of
  // 20 samples with mean square 1/3, nothing else; over 400 samples.
  const double expected = (100 * 0.01 + 2 * 20 * 0.01 / 3) / 400;
  ASSERT_TRUE(t.ComputeAveragePower(t.m_power));
  EXPECT_NEAR(t.m_meanStat[3], expected, 2e-6);
  ASSERT_TRUE(t.ComputeAveragePower2(t.m_power, 1));
  EXPECT_NEAR(t.m_meanStat[3], expected, 2e-6);
}
