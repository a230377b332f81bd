#include "sorrel/AnalogDemod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace Sorrel;

namespace {

const double kPi = std::acos(-1.0);

// A(1 + m cos(2 pi f n)), real.
VecCplx32 AmRecord(int n, double a, double m, double f) {
  VecCplx32 iq(n);
  for (int i = 0; i < n; ++i) iq[i] = {static_cast<float>(a * (1 + m * std::cos(2 * kPi * f * i))), 0.0f};
  return iq;
}

// Unit carrier with phase phi(n).
template <typename Phase>
VecCplx32 PhaseRecord(int n, Phase phi) {
  VecCplx32 iq(n);
  for (int i = 0; i < n; ++i) {
    const double p = phi(i);
    iq[i] = {static_cast<float>(std::cos(p)), static_cast<float>(std::sin(p))};
  }
  return iq;
}

VecCplx32 Tone(int n, double f) {
  return PhaseRecord(n, [f](int i) { return 2 * kPi * f * i; });
}

AnalogSignal& Child(AnalogDemod& d) { return *static_cast<AnalogSignal*>(d.children[0]); }

}  // namespace

TEST(AnalogSignalTest, ResultsStartAtTheMarker) {
  AMSignal am;
  FMSignal fm;
  for (const AnalogSignal* s : {static_cast<AnalogSignal*>(&am), static_cast<AnalogSignal*>(&fm)}) {
    EXPECT_EQ(s->averageModulation, 999.0f);
    EXPECT_EQ(s->RMSModulationDepth, 999.0f);
    EXPECT_EQ(s->PeakToPeakModulationDepth, 999.0f);
  }
}

TEST(AnalogSignalTest, AmplitudeModulatedCosine) {
  const double a = 2.0, m = 0.3;
  AMSignal am;
  am.AnalyzeIQData(AmRecord(10000, a, m, 0.001));  // ten whole periods, finely sampled
  EXPECT_EQ(am.demodulated.GetSize(), 10000);
  EXPECT_NEAR(am.averageModulation, a, 1e-4);
  EXPECT_NEAR(am.posPeakModulationDepth, a * m, 1e-4);
  EXPECT_NEAR(am.negPeakModulationDepth, a * m, 1e-4);
  EXPECT_NEAR(am.PeakToPeakModulationDepth, 2 * a * m, 2e-4);
  EXPECT_NEAR(am.RMSModulationDepth, a * m / std::sqrt(2.0), 1e-4);
  EXPECT_NEAR(am.posAverageModulationDepth, 2 * a * m / kPi, 1e-3);
  EXPECT_NEAR(am.negAverageModulationDepth, 2 * a * m / kPi, 1e-3);
}

TEST(AnalogSignalTest, ConstantEnvelopeHasNoAmplitudeModulation) {
  AMSignal am;
  VecCplx32 iq = Tone(500, 0.123);
  iq *= 3.0f;
  am.AnalyzeIQData(iq);
  EXPECT_NEAR(am.averageModulation, 3.0f, 1e-5);
  EXPECT_NEAR(am.RMSModulationDepth, 0.0f, 1e-5);
  EXPECT_NEAR(am.posPeakModulationDepth, 0.0f, 1e-5);
  EXPECT_NEAR(am.negPeakModulationDepth, 0.0f, 1e-5);
  am.SetIQSwap(true);  // magnitudes do not change
  am.AnalyzeIQData(iq);
  EXPECT_NEAR(am.averageModulation, 3.0f, 1e-5);
}

TEST(AnalogSignalTest, FrequencyOfATone) {
  for (double f : {0.1, -0.27, 0.45}) {
    FMSignal fm;
    fm.AnalyzeIQData(Tone(512, f));
    EXPECT_EQ(fm.demodulated.GetSize(), 511);
    EXPECT_NEAR(fm.averageModulation, f, 1e-5) << f;
    EXPECT_NEAR(fm.RMSModulationDepth, 0.0f, 1e-4) << f;
    EXPECT_NEAR(fm.posPeakModulationDepth, 0.0f, 2e-4) << f;
    EXPECT_NEAR(fm.negPeakModulationDepth, 0.0f, 2e-4) << f;
  }
}

TEST(AnalogSignalTest, SinusoidalFrequencyModulation) {
  // Deviation beta * fm cycles per sample; two whole modulation periods.
  const double beta = 50, fmod = 0.001, deviation = beta * fmod;
  FMSignal fm;
  fm.AnalyzeIQData(PhaseRecord(2001, [&](int i) { return beta * std::sin(2 * kPi * fmod * i); }));
  EXPECT_NEAR(fm.averageModulation, 0.0f, 2e-5);
  EXPECT_NEAR(fm.posPeakModulationDepth, deviation, 2e-5);
  EXPECT_NEAR(fm.negPeakModulationDepth, deviation, 2e-5);
  EXPECT_NEAR(fm.RMSModulationDepth, deviation / std::sqrt(2.0), 2e-5);
  EXPECT_NEAR(fm.posAverageModulationDepth, 2 * deviation / kPi, 1e-4);
}

TEST(AnalogSignalTest, TooShortInputsLeaveTheMarker) {
  FMSignal fm;
  fm.AnalyzeIQData(Tone(100, 0.1));
  fm.AnalyzeIQData(Tone(1, 0.1));
  EXPECT_EQ(fm.demodulated.GetSize(), 0);
  EXPECT_EQ(fm.averageModulation, 999.0f);
  EXPECT_EQ(fm.negPeakModulationDepth, 999.0f);
  AMSignal am;
  am.AnalyzeIQData(VecCplx32());
  EXPECT_EQ(am.RMSModulationDepth, 999.0f);
}

TEST(AnalogSignalTest, AverageDepthOfAFlatSignalIsZero) {
  AMSignal am;
  am.AnalyzeIQData(AmRecord(64, 1.0, 0.0, 0.0));  // every sample equals the average
  EXPECT_EQ(am.posAverageModulationDepth, 0.0f);
  EXPECT_EQ(am.negAverageModulationDepth, 0.0f);
}

TEST(AnalogSignalTest, DumpWritesTheSevenResults) {
  class Dumping : public AMSignal {
   public:
    using AnalogSignal::Dump;
  } am;
  am.AnalyzeIQData(AmRecord(100, 1.0, 0.5, 0.05));
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  am.Dump(file);
  std::rewind(file);
  char text[1024] = {};
  const size_t n = std::fread(text, 1, sizeof(text) - 1, file);
  std::fclose(file);
  const std::string dump(text, n);
  char expected[128];
  std::snprintf(expected, sizeof(expected), "\n\n\taverageModulation ========== %f\n", am.averageModulation);
  EXPECT_EQ(dump.rfind(expected, 0), 0u) << dump;
  std::snprintf(expected, sizeof(expected), "\n\tPeakToPeakModulationDepth == %f\n", am.PeakToPeakModulationDepth);
  EXPECT_NE(dump.find(expected), std::string::npos) << dump;
  EXPECT_NE(dump.find("\n\tnegAverageModulationDepth=== "), std::string::npos);
}

TEST(AnalogDemodTest, WithoutAChildNothingHappens) {
  AnalogDemod demod;
  demod.SetModulationType(SIGNAL_TYPE_NONE);
  EXPECT_EQ(demod.children[0], nullptr);
  demod.SetMeasurementFilter(GAUSSIAN, 0.5f);
  demod.AnalyzeIQData(Tone(10, 0.1));
  EXPECT_EQ(demod.children[0], nullptr);
  EXPECT_EQ(demod.signalType, SIGNAL_TYPE_NONE);
}

TEST(AnalogDemodTest, SamplingIntervalReachesBothBasesAndTheChild) {
  AnalogDemod demod;
  demod.SetModulationType(SIGNAL_TYPE_AM);
  SignalAnalyzer& analyzer = demod;
  analyzer.SetSamplingInterval(1.25e-6);
  EXPECT_DOUBLE_EQ(demod.Signal::samplingInterval, 1.25e-6);
  EXPECT_DOUBLE_EQ(demod.SignalAnalyzer::samplingInterval, 1.25e-6);
  demod.AnalyzeIQData(AmRecord(100, 1.0, 0.2, 0.1));
  EXPECT_DOUBLE_EQ(Child(demod).samplingInterval, 1.25e-6);
  EXPECT_NEAR(Child(demod).averageModulation, 1.0f, 1e-5);
}

TEST(AnalogDemodTest, NewModulationTypeDiscardsTheResults) {
  AnalogDemod demod;
  demod.SetModulationType(SIGNAL_TYPE_FM);
  demod.AnalyzeIQData(Tone(200, 0.2));
  EXPECT_NEAR(Child(demod).averageModulation, 0.2f, 1e-5);
  demod.SetModulationType(SIGNAL_TYPE_FM);
  EXPECT_EQ(Child(demod).averageModulation, 999.0f);
  EXPECT_EQ(demod.children[0]->signalType, SIGNAL_TYPE_FM);
  demod.SetModulationType(SIGNAL_TYPE_NONE);
  EXPECT_EQ(demod.children[0], nullptr);
}

TEST(AnalogDemodTest, IQSwapReversesTheFrequency) {
  // Set before and after the child is made: both reach it.
  for (bool swapFirst : {true, false}) {
    AnalogDemod demod;
    if (swapFirst) demod.SetIQSwap(true);
    demod.SetModulationType(SIGNAL_TYPE_FM);
    if (!swapFirst) demod.SetIQSwap(true);
    VecCplx32 iq = Tone(300, 0.1);
    iq[100] = {std::cos(0.3f), std::sin(0.3f)};  // one frequency step up and down
    demod.AnalyzeIQData(iq);
    const AnalogSignal& swapped = Child(demod);
    EXPECT_NEAR(swapped.averageModulation, -0.1f, 1e-4);

    FMSignal plain;
    plain.AnalyzeIQData(iq);
    EXPECT_NEAR(swapped.posPeakModulationDepth, plain.negPeakModulationDepth, 1e-5);
    EXPECT_NEAR(swapped.negPeakModulationDepth, plain.posPeakModulationDepth, 1e-5);
  }
}

TEST(AnalogDemodTest, CopiesOwnTheirDemodulator) {
  AnalogDemod demod;
  demod.SetModulationType(SIGNAL_TYPE_AM);
  demod.AnalyzeIQData(AmRecord(100, 2.0, 0.1, 0.05));
  AnalogDemod copy(demod);
  ASSERT_NE(copy.children[0], nullptr);
  EXPECT_NE(copy.children[0], demod.children[0]);
  EXPECT_FLOAT_EQ(Child(copy).averageModulation, Child(demod).averageModulation);
  demod.SetModulationType(SIGNAL_TYPE_FM);  // the copy keeps its AM child
  EXPECT_NE(dynamic_cast<AMSignal*>(copy.children[0]), nullptr);
}
