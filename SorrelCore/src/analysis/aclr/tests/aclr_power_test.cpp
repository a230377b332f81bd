#include "aclr_signals.h"

#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

using namespace aclr_test;

namespace {

// Two unfiltered 100 kHz channels at +-150 kHz, and a trace over +-320 kHz.
const Table& TwoChannels() {
  static const Table table{{150000, 100000, 1000}, {-150000, 100000, 1000}};
  return table;
}

int Prepare(ACLRSingleAcq& m, int averages, int points = 201) {
  return TwoChannels().SetUp(m, -320000, 320000, points, kInterval, averages);
}

std::vector<float> Values(const VecReal32& v) {
  std::vector<float> values;
  for (int i = 0; i < v.GetSize(); ++i) values.push_back(v[i]);
  return values;
}

// Both objects give the same powers and the same trace.
void ExpectSameResults(ACLRSingleAcq& a, ACLRSingleAcq& b) {
  VecReal32 pa, pb, sa, sb;
  a.GetPower(pa, sa);
  b.GetPower(pb, sb);
  EXPECT_EQ(Values(pa), Values(pb));
  EXPECT_EQ(Values(sa), Values(sb));
}

}  // namespace

TEST(ACLRSingleAcq, ToneReadsItsPowerInItsChannel) {
  ACLRSingleAcq m;
  const int n = Prepare(m, 1);
  const double amplitude = 0.3;
  ASSERT_EQ(m.AddData(Tone(n, kFs, 150000 + 17000, amplitude)), RETURN_STATE_FINISHED);
  VecReal32 power;
  m.GetPower(power);
  ASSERT_EQ(power.GetSize(), 2);
  EXPECT_NEAR(dB(power[0] / (amplitude * amplitude / 100)), 0.0, 0.05);
  EXPECT_LT(dB(power[1] / power[0]), -60.0);
}

TEST(ACLRSingleAcq, WhiteNoiseReadsDensityTimesBandwidth) {
  ACLRSingleAcq m;
  const int n = Prepare(m, 40);
  for (int k = 0; k < 40; ++k) m.AddData(Noise(n, 1.0, 100 + k));
  VecReal32 power;
  m.GetPower(power);
  const double expected = 1.0 / 100 / kFs * 100000;  // density (W/Hz) times bandwidth
  EXPECT_NEAR(dB(power[0] / expected), 0.0, 0.2);
  EXPECT_NEAR(dB(power[1] / expected), 0.0, 0.2);
}

TEST(ACLRSingleAcq, NoiseBlocksRecoverASignalUnderNoise) {
  ACLRSingleAcq m;
  const int n = Prepare(m, 64);
  const double noisePower = 1.0 / 100 / kFs * 100000;
  const double amplitude = std::sqrt(noisePower / 2 * 100);  // 3 dB below the channel's noise
  for (int k = 0; k < 64; ++k) m.AddData(Sum(Tone(n, kFs, 150000, amplitude), Noise(n, 1.0, 500 + k)));
  ASSERT_EQ(m.SetNoiseVector(Noise(200 * n, 1.0, 9)), RETURN_STATE_FINISHED);
  VecReal32 power;
  m.GetPower(power);
  EXPECT_NEAR(dB(power[0] / (amplitude * amplitude / 100)), 0.0, 0.2);
}

TEST(ACLRSingleAcq, CorrectionNeverFallsBelowTwelveDecibels) {
  ACLRSingleAcq plain, corrected;
  const int n = Prepare(plain, 2);
  Prepare(corrected, 2);
  for (int k = 0; k < 2; ++k) {
    plain.AddData(Noise(n, 1.0, 20 + k));
    corrected.AddData(Noise(n, 1.0, 20 + k));
  }
  corrected.SetNoiseVector(Noise(4 * n, 10.0, 3));
  VecReal32 measured, floor, measuredTrace, floorTrace;
  plain.GetPower(measured, measuredTrace);
  corrected.GetPower(floor, floorTrace);
  // -12 dB as a power ratio; the single-precision product and a six-digit
  // ratio agree with it to 1e-6 of the value.
  const double ratio = std::pow(10.0, -12.0 / 10);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(floor[i], ratio * measured[i], 1e-6 * ratio * measured[i]);
  ASSERT_EQ(floorTrace.GetSize(), measuredTrace.GetSize());
  for (int i = 0; i < floorTrace.GetSize(); ++i) EXPECT_NEAR(floorTrace[i] - measuredTrace[i], -12.0, 1e-3) << i;
}

TEST(ACLRSingleAcq, NoiseVectorUsesWholeBlocksOnly) {
  ACLRSingleAcq halves, whole;
  const int n = Prepare(halves, 1);
  Prepare(whole, 1);
  const VecCplx32 data = Noise(n, 1.0, 1);
  halves.AddData(data);
  whole.AddData(data);
  const VecCplx32 noise = Noise(n * 5 / 2, 0.5, 2);
  VecCplx32 twoBlocks(2 * n);
  for (int i = 0; i < 2 * n; ++i) twoBlocks[i] = noise[i];
  halves.SetNoiseVector(noise);
  whole.SetNoiseVector(twoBlocks);
  ExpectSameResults(halves, whole);
  VecReal32 a;
  halves.GetPower(a);
  // Three blocks differ from two.
  ACLRSingleAcq three;
  Prepare(three, 1);
  three.AddData(data);
  VecCplx32 threeBlocks(3 * n);
  for (int i = 0; i < 3 * n; ++i) threeBlocks[i] = i < noise.GetSize() ? noise[i] : Cplx32{0.5f, 0.0f};
  three.SetNoiseVector(threeBlocks);
  VecReal32 c;
  three.GetPower(c);
  EXPECT_NE(Values(a), Values(c));
}

TEST(ACLRSingleAcq, BlockOfExactlyTheAcquisitionLengthIsAccepted) {
  ACLRSingleAcq m;
  const int n = Prepare(m, 1);
  VecReal32 spectrum;
  EXPECT_EQ(m.AddData(Noise(n - 1, 1.0, 1)), RETURN_STATE_BAD_INPUT);
  EXPECT_EQ(m.SetNoiseVector(Noise(n - 1, 1.0, 1)), RETURN_STATE_BAD_INPUT);
  m.GetSpectrum(spectrum);
  EXPECT_EQ(spectrum.GetSize(), 0);
  EXPECT_EQ(m.AddData(Noise(n, 1.0, 1)), RETURN_STATE_FINISHED);
  m.GetSpectrum(spectrum);
  EXPECT_EQ(spectrum.GetSize(), 201);
}

TEST(ACLRSingleAcq, AveragesCompleteAtTheDepthAndAverageTheLatestBlocks) {
  ACLRSingleAcq m, latest;
  const int n = Prepare(m, 3);
  Prepare(latest, 3);
  std::vector<bool> complete;
  for (int k = 0; k < 5; ++k) {
    bool done = false;
    m.AddData(done, Noise(n, 1.0, 40 + k));
    if (k >= 2) latest.AddData(Noise(n, 1.0, 40 + k));
    complete.push_back(done);
  }
  EXPECT_EQ(complete, (std::vector<bool>{false, false, true, true, true}));
  ExpectSameResults(m, latest);
}

TEST(ACLRSingleAcq, FewerAveragesKeepTheLatestBlocks) {
  ACLRSingleAcq m, latest;
  const int n = Prepare(m, 5);
  Prepare(latest, 2);
  for (int k = 0; k < 5; ++k) m.AddData(Noise(n, 1.0, 60 + k));
  for (int k = 3; k < 5; ++k) latest.AddData(Noise(n, 1.0, 60 + k));
  m.SetNofAverages(2);
  ExpectSameResults(m, latest);
}

TEST(ACLRSingleAcq, DepthBelowOneActsAsOne) {
  ACLRSingleAcq zero, one;
  const int n = Prepare(zero, 0);
  Prepare(one, 1);
  bool done = false;
  zero.AddData(done, Noise(n, 1.0, 1));
  EXPECT_TRUE(done);
  zero.AddData(Noise(n, 1.0, 2));
  one.AddData(Noise(n, 1.0, 2));
  VecReal32 a, b;
  zero.GetPower(a);
  one.GetPower(b);
  EXPECT_EQ(Values(a), Values(b));
}

TEST(ACLRSingleAcq, ClearedOrEmptyHistoryDividesByZero) {
  ACLRSingleAcq m;
  const int n = Prepare(m, 1);
  VecReal32 power;
  try {
    m.GetPower(power);
    FAIL() << "no exception";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_DIVIDE_BY_ZERO);
  }
  m.AddData(Noise(n, 1.0, 1));
  m.ClearAveragedResults();
  EXPECT_THROW(m.GetPower(power), SorrelException);
}

TEST(ACLRSingleAcq, NoiseFitWithoutUsableFrequenciesIsSingular) {
  ACLRSingleAcq m;
  const Table& t = TwoChannels();
  const int n = m.SetParameters(t.offsets, t.bandwidths, t.rbws, t.filters.data(), t.rates, t.rollOffs, t.types,
                                -320000, 320000, 201, kInterval, 1.0f, 1, 50.0f);
  m.AddData(Noise(n, 1.0, 1));
  m.SetNoiseVector(Noise(n, 1.0, 2));
  VecReal32 power;
  for (int attempt = 0; attempt < 2; ++attempt) {  // stays stale: throws again
    try {
      m.GetPower(power);
      FAIL() << "no exception";
    } catch (const SorrelException& e) {
      EXPECT_EQ(e.code, SORREL_SINGULAR_MATRIX);
    }
  }
}

TEST(ACLRSingleAcq, SpectrumOnlyTableMeasuresTheTraceOnly) {
  ACLRSingleAcq m;
  const Table spectrumOnly{{0, 0, 1000, 2}};
  const int n = spectrumOnly.SetUp(m, -320000, 320000, 201, kInterval, 1);
  m.AddData(Tone(n, kFs, 0, 1.0));
  VecReal32 power, spectrum;
  m.GetPower(power, spectrum);
  EXPECT_EQ(power.GetSize(), 0);
  ASSERT_EQ(spectrum.GetSize(), 201);
  EXPECT_NEAR(spectrum.Max(), 10.0, 1.0);  // 10 mW
  m.SetNoiseVector(Noise(3 * n, 0.01, 4));  // no channel bandwidths to divide by
  m.GetPower(power, spectrum);
  EXPECT_EQ(power.GetSize(), 0);
  EXPECT_NEAR(spectrum.Max(), 10.0, 1.0);
}

TEST(ACLRSingleAcq, OnePointTraceIsTheMiddleOfThree) {
  ACLRSingleAcq one, three;
  const int n = Prepare(one, 1, 1);
  ASSERT_EQ(Prepare(three, 1, 3), n);
  const VecCplx32 block = Sum(Tone(n, kFs, 3000, 0.5), Noise(n, 0.1, 5));
  one.AddData(block);
  three.AddData(block);
  VecReal32 a, b;
  one.GetSpectrum(a);
  three.GetSpectrum(b);
  ASSERT_EQ(a.GetSize(), 1);
  ASSERT_EQ(b.GetSize(), 3);
  EXPECT_EQ(a[0], b[1]);
}

TEST(ACLRSingleAcq, FilteredChannelNeedsRoomForTheFilter) {
  ACLRSingleAcq plain, filtered;
  const int unfiltered = Prepare(plain, 1);
  const Table t{{150000, 100000, 1000, 0, ROOT_NYQUIST, 100000, 0.3f}, {-150000, 100000, 1000}};
  const int n = t.SetUp(filtered, -320000, 320000, 201, kInterval, 1);
  EXPECT_GT(n, unfiltered);
  filtered.AddData(Tone(n, kFs, 150000, 0.3));
  VecReal32 power;
  filtered.GetPower(power);
  EXPECT_GT(dB(power[0] / power[1]), 40.0);
}

TEST(ACLRSingleAcq, CopiesOwnTheirFiltersWindowsAndPlans) {
  const Table t{{150000, 100000, 1000, 0, ROOT_NYQUIST, 100000, 0.3f}, {-150000, 100000, 1000}};
  ACLRSingleAcq reference;
  const int n = t.SetUp(reference, -320000, 320000, 201, kInterval, 2);
  const VecCplx32 first = Noise(n, 1.0, 1), second = Noise(n, 1.0, 2);
  reference.AddData(first);
  reference.AddData(second);
  ACLRSingleAcq copy, assigned;
  {
    ACLRSingleAcq original;
    t.SetUp(original, -320000, 320000, 201, kInterval, 2);
    original.AddData(first);
    copy = ACLRSingleAcq(original);
    assigned = original;
  }
  copy.AddData(second);
  assigned.AddData(second);
  VecReal32 a, b, c;
  reference.GetPower(a);
  copy.GetPower(b);
  assigned.GetPower(c);
  EXPECT_EQ(Values(a), Values(b));
  EXPECT_EQ(Values(a), Values(c));
}
