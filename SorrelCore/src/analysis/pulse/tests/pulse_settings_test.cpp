#include "sorrel/PulseTrain.h"
#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Sorrel;

TEST(PulseTrainSettings, Defaults) {
  PulseTrain t;
  EXPECT_FLOAT_EQ(t.m_detectionThreshold, 0.5f);
  EXPECT_FLOAT_EQ(t.m_highLevelRatio, 0.9f);
  EXPECT_FLOAT_EQ(t.m_lowLevelRatio, 0.1f);
  EXPECT_FLOAT_EQ(t.m_ripplePortion, 0.5f);
  EXPECT_FLOAT_EQ(t.m_topPortion, 0.5f);
  EXPECT_EQ(t.m_topDrawMode, PULSE_TOP_DRAW_CROSSING_LINES);
  EXPECT_EQ(t.m_intensityUnit, PULSE_INTENSITY_RMS_MAGNITUDE);
  EXPECT_EQ(t.m_intensityMode, PULSE_INTENSITY_MODE_HALF);
  EXPECT_EQ(t.m_maxNofPulses, 1000);
  EXPECT_EQ(t.EstimateFilterPrecharge(), 256);
  EXPECT_EQ(t.GetMaxSamples(), 1048576);
  EXPECT_FALSE(t.m_running);
  EXPECT_TRUE(t.m_ppPhaseValid);
  EXPECT_NE(t.m_spline.get(), nullptr);
  for (int i = 0; i < PulseTrain::kMaxRecords; ++i) ASSERT_EQ(t.m_records[i], nullptr);
}

TEST(PulseTrainSettings, DetectionThresholdIsAnAmplitudeRatio) {
  PulseTrain t;
  t.SetDetectionThresholdIndBc(-6);
  EXPECT_NEAR(t.m_detectionThreshold, 0.501187f, 1e-6f);
}

TEST(PulseTrainSettings, FrequencyCorrectionWindow) {
  struct Case {
    PulseTimeReferenceModeTag mode;
    float start, end;
    bool accepted;
  };
  const Case cases[] = {
      {PULSE_TIME_REFERENCE_RISE, 0, 1e-6f, true},
      {PULSE_TIME_REFERENCE_RISE, -1e-6f, 1e-6f, false},
      {PULSE_TIME_REFERENCE_FALL, -2e-6f, 0, true},
      {PULSE_TIME_REFERENCE_FALL, -2e-6f, 1e-6f, false},
      {PULSE_TIME_REFERENCE_MIDDLE_HALF, 1, 1, false},
      {PULSE_TIME_REFERENCE_CENTRE, -1e-6f, 1e-6f, true},
  };
  for (const Case& c : cases) {
    PulseTrain t;
    t.SetFreqCorrection(PULSE_TIME_REFERENCE_CENTRE, -5, 5);
    EXPECT_EQ(t.SetFreqCorrection(c.mode, c.start, c.end), c.accepted) << c.mode << " " << c.start << " " << c.end;
    EXPECT_EQ(t.m_freqCorrectionMode, c.accepted ? c.mode : PULSE_TIME_REFERENCE_CENTRE);
    EXPECT_FLOAT_EQ(t.m_freqCorrectionStart, c.accepted ? c.start : -5);
    EXPECT_FLOAT_EQ(t.m_freqCorrectionEnd, c.accepted ? c.end : 5);
  }
}

TEST(PulseTrainSettings, RatesOffsetsAndNoise) {
  PulseTrain t;
  SignalAnalyzer& analyzer = t;
  analyzer.SetSamplingInterval(1e-6);  // either base reaches the train
  EXPECT_DOUBLE_EQ(t.m_samplingRate, 1e6);
  t.SetPPPSampleOffset(10);
  EXPECT_NEAR(t.m_pppTimeOffset, 1e-5f, 1e-12f);
  EXPECT_THROW(t.SetSamplingInterval(0), SorrelException);
  EXPECT_DOUBLE_EQ(t.m_samplingRate, 1e6);

  t.SetNoisePowerDensity(2);  // no filter bandwidth yet
  EXPECT_EQ(t.m_noisePower, 0.0f);
  t.SetMeasurementFilter(PULSE_FILTER_GAUSSIAN, 1e6f);
  EXPECT_TRUE(t.m_filterOn);
  t.SetNoisePowerDensity(2);
  EXPECT_FLOAT_EQ(t.m_noisePower, 2e6f);
  t.SetMeasurementFilter(static_cast<PulseFilterTypeTag>(5), 1e3f);
  EXPECT_TRUE(t.m_filterOn);
  t.SetMeasurementFilter(PULSE_FILTER_NONE, 0);
  EXPECT_FALSE(t.m_filterOn);

  t.SetFrequencyError(123);
  EXPECT_TRUE(t.m_frequencyErrorSet);
  EXPECT_FLOAT_EQ(t.m_frequencyError, 123);
  t.ClearFrequencyError();
  EXPECT_FALSE(t.m_frequencyErrorSet);
}

TEST(PulseTrainSettings, RecommendedBandwidths) {
  PulseTrain t;
  EXPECT_FLOAT_EQ(t.GetRecommendedBW(PULSE_FILTER_GAUSSIAN, 1e6f), 2e6f);
  EXPECT_FLOAT_EQ(t.GetRecommendedBW(PULSE_FILTER_NONE, 1e6f), 0);
  EXPECT_FLOAT_EQ(t.GetRecommendedFilterBW(PULSE_FILTER_GAUSSIAN, 1e6f), 5e5f);
  EXPECT_FLOAT_EQ(t.GetRecommendedFilterBW(PULSE_FILTER_NONE, 1e6f), 5e5f);
}

TEST(PulseTrainSettings, ModesAndPortions) {
  PulseTrain t;
  t.SetTopDrawMode(PULSE_TOP_DRAW_LEAST_SQUARES, 0.8f);
  EXPECT_EQ(t.m_topDrawMode, PULSE_TOP_DRAW_LEAST_SQUARES);
  EXPECT_FLOAT_EQ(t.m_topPortion, 0.8f);
  t.SetTopDrawMode(PULSE_TOP_DRAW_CROSSING_LINES);
  EXPECT_FLOAT_EQ(t.m_topPortion, 0.5f);
  t.Set50percentUnit(PULSE_INTENSITY_MODE_ROOT_HALF);
  EXPECT_EQ(t.GetIntensityMode(), PULSE_INTENSITY_MODE_ROOT_HALF);
  t.SetIntensityMode(PULSE_INTENSITY_MODE_HALF);
  EXPECT_EQ(t.GetIntensityMode(), PULSE_INTENSITY_MODE_HALF);
}

TEST(PulseTrainSettings, CorrectionTableFromDecibelsAndDegrees) {
  PulseTrain t;
  VecReal32 magnitude(PulseTrain::kTransformLength), phase(PulseTrain::kTransformLength);
  magnitude.SetZero();
  phase.SetZero();
  magnitude[1] = 6.0206f;
  phase[1] = 90;
  phase[2] = -45;
  t.SetCorrectionTable(magnitude, phase);
  EXPECT_TRUE(t.m_correctionSet);
  ASSERT_EQ(t.m_correctionTable.GetSize(), 1024);
  EXPECT_NEAR(t.m_correctionTable[0].re, 1, 1e-6);
  EXPECT_NEAR(t.m_correctionTable[0].im, 0, 1e-6);
  EXPECT_NEAR(t.m_correctionTable[1].re, 0, 1e-5);
  EXPECT_NEAR(t.m_correctionTable[1].im, -2, 1e-4);
  EXPECT_NEAR(t.m_correctionTable[2].re, std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(t.m_correctionTable[2].im, std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(phase[1], -1.5707964f, 1e-6f);  // converted in place

  PulseTrain other;
  VecReal32 shortPhase(10);
  shortPhase.SetZero();
  EXPECT_THROW(other.SetCorrectionTable(magnitude, shortPhase), SorrelException);
  EXPECT_FALSE(other.m_correctionSet);
  EXPECT_EQ(shortPhase[0], 0.0f);
}

TEST(PulseTrainSettings, CopiesOwnTheirRecordsAndSpline) {
  PulseTrain t;
  t.m_nofPulses = 2;
  t.m_cumuNofPulses = 3;
  t.CreateResultStructure(true);
  t.m_records[4]->m_width = 7;
  t.SetCarrierType(PULSE_CARRIER_LINEAR_FM);

  PulseTrain copy(t);
  EXPECT_EQ(copy.m_carrierType, PULSE_CARRIER_LINEAR_FM);
  ASSERT_NE(copy.m_records[4], nullptr);
  EXPECT_NE(copy.m_records[4], t.m_records[4]);
  EXPECT_FLOAT_EQ(copy.m_records[4]->m_width, 7);
  EXPECT_EQ(copy.m_records[2], nullptr);
  EXPECT_NE(copy.m_spline.get(), t.m_spline.get());

  PulseTrain assigned;
  assigned = t;
  t.m_records[3]->m_width = 9;
  EXPECT_FLOAT_EQ(assigned.m_records[3]->m_width, 0);
}

TEST(PulseTrainSettings, RecordsStartFreshAndStayInsideTheTable) {
  PulseTrain t;
  t.m_nofPulses = 2;
  t.CreateResultStructure(true);
  t.m_records[0]->m_width = 5;
  t.CreateResultStructure(false);  // replaces the records
  const PulseRecord& r = *t.m_records[0];
  EXPECT_EQ(r.m_width, 0.0f);
  EXPECT_TRUE(r.m_complete);
  EXPECT_FALSE(r.m_running);
  EXPECT_EQ(r.m_status, 0);
  EXPECT_EQ(r.m_fitStatus, 0);
  EXPECT_EQ(r.m_lsModel.nextRiseSlope, 0.0f);

  t.m_cumuNofPulses = 999;
  PulseRecord* kept = t.m_records[0];
  EXPECT_THROW(t.CreateResultStructure(true), SorrelException);
  EXPECT_EQ(t.m_records[999], nullptr);
  EXPECT_EQ(t.m_records[0], kept);
}
