// The channel conditioners against closed forms: a flat table is a unit
// spectrum; linear-phase tables delay sums of tones by a known number of
// samples (the tones' values at the delayed times); interpolation phases are
// the tones at the fractional times; the slot sizes are the ten powers of two
// from 4096 down to 8.

#include "fsp/shared/wlan/channel_conditioner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "conditioning/fft_radix2.h"

namespace channel_conditioner_test {

using namespace fsp::wlan;
using fsp::fspFftSlotFind;
using cd = std::complex<double>;

// A fresh conditioner 0 with the given table loaded.
int32_t FreshWithTable(const std::vector<double>* amp, const std::vector<double>* phase, int32_t n) {
  s11ConditionerResetAll();
  EXPECT_EQ(s11ConditionerCreate(), 0);
  return s11ConditionerSetCorrectionTable(0, amp ? amp->data() : nullptr, phase ? phase->data() : nullptr, n);
}

// A sum of tones at frequencies k / 1024 cycles per sample, |k| < 24, with
// seeded complex amplitudes, at time t (samples, may be fractional).
struct Tones {
  std::vector<int> bins;
  std::vector<cd> amplitude;
  explicit Tones(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int k : {-23, -9, -2, 0, 3, 11, 20}) {
      bins.push_back(k);
      amplitude.emplace_back(u(rng), u(rng));
    }
  }
  cd At(double t) const {
    cd s = 0;
    for (size_t i = 0; i < bins.size(); ++i) s += amplitude[i] * std::polar(1.0, 2 * M_PI * bins[i] * t / 1024);
    return s;
  }
};

TEST(WlanConditionerTest, SlotsAreThePowersOfTwoFrom4096DownTo8) {
  for (int32_t size = 4096; size >= 8; size /= 2) {
    const FspFftSlot* slot = fspFftSlotFind(size);
    ASSERT_NE(slot, nullptr) << size;
    EXPECT_EQ(slot->size, size);
  }
  for (int32_t size : {3000, 4, 8192, 0, -8}) EXPECT_EQ(fspFftSlotFind(size), nullptr) << size;
}

TEST(WlanConditionerTest, FlatTablesGiveAUnitSpectrum) {
  for (int32_t n : {1024, 3072}) {
    const std::vector<double> zero(size_t(n), 0.0);
    ASSERT_EQ(FreshWithTable(&zero, &zero, n), 0) << n;
    const WlanChannelConditioner* c = s11ConditionerFind(0);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->flags & kConditionerCorrectionEnabled);
    for (int k = 0; k < kFspGridSize; ++k) {
      ASSERT_NEAR(c->correctionRe[k], 1.0, 1e-12) << n << " bin " << k;
      ASSERT_NEAR(c->correctionIm[k], 0.0, 1e-12) << n << " bin " << k;
    }
  }
}

TEST(WlanConditionerTest, FlatShortTablesAreUnitOverTheBinsTheyCover) {
  // A table shorter than 1024 points has the bin spacing of a 1024-point
  // table: its a bins are the grid's even bins -a .. a-2 around 0 Hz.
  for (int32_t n : {64, 256}) {
    const std::vector<double> zero(size_t(n), 0.0);
    ASSERT_EQ(FreshWithTable(&zero, &zero, n), 0) << n;
    const WlanChannelConditioner* c = s11ConditionerFind(0);
    for (int32_t k = -n / 2 + 1; k < n / 2; ++k) {
      const int32_t bin = (2 * k + kFspGridSize) % kFspGridSize;
      ASSERT_NEAR(c->correctionRe[bin], 1.0, 1e-12) << n << " bin " << bin;
      ASSERT_NEAR(c->correctionIm[bin], 0.0, 1e-12) << n << " bin " << bin;
    }
  }
}

TEST(WlanConditionerTest, TableLengths) {
  const std::vector<double> zero(4096, 0.0);
  struct Case {
    int32_t n;
    int32_t result;
  };
  for (const Case& c : {Case{64, 0}, Case{128, 0}, Case{256, 0}, Case{512, 0}, Case{1024, 0}, Case{2048, 0},
                        Case{4096, 0}, Case{96, -1}, Case{32, -1}, Case{0, -1}, Case{1000, -1}, Case{1536, -1}}) {
    EXPECT_EQ(FreshWithTable(&zero, &zero, c.n), c.result) << c.n;
    EXPECT_EQ(bool(s11ConditionerFind(0)->flags & kConditionerCorrectionEnabled), c.result == 0) << c.n;
  }
  // A refused length keeps the correction in force; null arrays switch it off.
  ASSERT_EQ(FreshWithTable(&zero, &zero, 1024), 0);
  EXPECT_EQ(s11ConditionerSetCorrectionTable(0, zero.data(), zero.data(), 96), -1);
  EXPECT_TRUE(s11ConditionerFind(0)->flags & kConditionerCorrectionEnabled);
  EXPECT_EQ(s11ConditionerSetCorrectionTable(0, nullptr, nullptr, 1024), 0);
  EXPECT_FALSE(s11ConditionerFind(0)->flags & kConditionerCorrectionEnabled);
  EXPECT_EQ(s11ConditionerSetCorrectionTable(1, zero.data(), zero.data(), 1024), -1);  // not in use
}

// A table of n points that multiplies by g e^(-j 2 pi f D) (a delay of D
// samples and a gain g), f the bin frequency in cycles per sample: bins are
// 1/n apart for n >= 1024 and 1/1024 apart for shorter tables.
void DelayTable(int32_t n, double delay, double gainDb, std::vector<double>& amp, std::vector<double>& phase) {
  const double spacing = n >= 1024 ? 1.0 / n : 1.0 / 1024;
  amp.assign(size_t(n), gainDb);
  phase.resize(size_t(n));
  for (int32_t k = 0; k < n; ++k) {
    const int32_t signedBin = k < n / 2 ? k : k - n;
    phase[size_t(k)] = 360.0 * signedBin * spacing * delay;  // divided out: a delay
  }
}

TEST(WlanConditionerTest, LinearPhaseTablesOf64And2048PointsDelayByTheSameSamples) {
  constexpr int32_t n = 8192, delay = 32;
  constexpr double gainDb = 6.0;  // the table divides it out
  const Tones tones(7);
  for (int32_t points : {64, 2048}) {
    std::vector<double> amp, phase;
    DelayTable(points, delay, gainDb, amp, phase);
    ASSERT_EQ(FreshWithTable(&amp, &phase, points), 0) << points;
    std::vector<double> re(n), im(n);
    for (int32_t t = 0; t < n; ++t) {
      re[size_t(t)] = tones.At(t).real();
      im[size_t(t)] = tones.At(t).imag();
    }
    ASSERT_EQ(s11ConditionerProcess(0, re.data(), im.data(), kConditionCorrection | kConditionWriteBack, 0, n,
                                    nullptr, nullptr),
              0);
    const double gain = std::pow(10.0, -gainDb / 20);
    // Away from the record's ends, where the response reaches past the input.
    for (int32_t t = 1024; t < n - 1024; ++t) {
      const cd expected = gain * tones.At(t - delay);
      ASSERT_NEAR(re[size_t(t)], expected.real(), 1e-9) << points << " at " << t;
      ASSERT_NEAR(im[size_t(t)], expected.imag(), 1e-9) << points << " at " << t;
    }
  }
}

TEST(WlanConditionerTest, NullTablesLeaveTheSamplesAsTheyAre) {
  const std::vector<double> zero(1024, 1.0);
  ASSERT_EQ(FreshWithTable(&zero, &zero, 1024), 0);
  ASSERT_EQ(s11ConditionerSetCorrectionTable(0, nullptr, nullptr, 1024), 0);
  std::vector<double> re(3000), im(3000);
  std::mt19937 rng(3);
  std::normal_distribution<double> g;
  for (size_t i = 0; i < re.size(); ++i) re[i] = g(rng), im[i] = g(rng);
  const std::vector<double> re0 = re, im0 = im;
  EXPECT_EQ(s11ConditionerProcess(0, re.data(), im.data(), 5, 0, 3000, nullptr, nullptr), 0);
  EXPECT_EQ(re, re0);
  EXPECT_EQ(im, im0);
}

TEST(WlanConditionerTest, FourPhasesInterleaveTheWriteBackResultWithFractionalTimes) {
  constexpr int32_t n = 4000, P = 4;
  std::vector<double> amp, phase;
  DelayTable(2048, 3, 0.0, amp, phase);
  const Tones tones(9);
  std::vector<double> re(n), im(n);
  for (int32_t t = 0; t < n; ++t) re[size_t(t)] = tones.At(t).real(), im[size_t(t)] = tones.At(t).imag();
  std::vector<double> re2 = re, im2 = im;

  ASSERT_EQ(FreshWithTable(&amp, &phase, 2048), 0);
  std::vector<double> outRe(size_t(P) * n, 99.0), outIm(size_t(P) * n, 99.0);
  ASSERT_EQ(s11ConditionerProcess(0, re.data(), im.data(), kConditionCorrection, P, n, outRe.data(), outIm.data()), 0);
  ASSERT_EQ(s11ConditionerProcess(0, re2.data(), im2.data(), kConditionCorrection | kConditionWriteBack, 0, n, nullptr,
                                  nullptr),
            0);
  for (int32_t j = 0; j < n; ++j) {
    ASSERT_NEAR(outRe[size_t(P) * j], re2[size_t(j)], 1e-12) << j;
    ASSERT_NEAR(outIm[size_t(P) * j], im2[size_t(j)], 1e-12) << j;
  }
  // Phase p is the corrected signal advanced by p / P sample; the block
  // edges cost a little accuracy there (as in the framework's interpolation).
  double scale = 0;
  for (const cd& a : tones.amplitude) scale += std::abs(a);
  const double tolerance = 5e-4 * scale;
  for (int32_t j = 1024; j < n - 1024; ++j)
    for (int32_t p = 0; p < P; ++p) {
      const cd expected = tones.At(j + double(p) / P - 3);
      ASSERT_NEAR(outRe[size_t(P * j + p)], expected.real(), tolerance) << j << " phase " << p;
      ASSERT_NEAR(outIm[size_t(P * j + p)], expected.imag(), tolerance) << j << " phase " << p;
    }
}

TEST(WlanConditionerTest, RecordsRatesAndTheNegativeIndex) {
  s11ConditionerResetAll();
  for (int32_t i = 0; i < kConditionerCount; ++i) EXPECT_EQ(s11ConditionerCreate(), i);
  EXPECT_EQ(s11ConditionerCreate(), -1);
  for (int32_t index : {-1, 4}) EXPECT_EQ(s11ConditionerFind(index), nullptr) << index;

  s11ConditionerResetAll();
  ASSERT_EQ(s11ConditionerCreate(), 0);
  EXPECT_EQ(s11ConditionerSetSamplingInterval(2, 1e-8), -1);  // not in use
  EXPECT_EQ(s11ConditionerSetSamplingInterval(-1, 2.5e-8), 0);  // all four, in use or not
  EXPECT_EQ(s11ConditionerSetSamplingInterval(0, 0.0), -1);
  EXPECT_EQ(s11ConditionerSetSymbolPeriod(-1, std::nan("")), -1);
  for (int32_t i = 1; i < kConditionerCount; ++i) ASSERT_EQ(s11ConditionerCreate(), i);
  for (int32_t i = 0; i < kConditionerCount; ++i) EXPECT_EQ(s11ConditionerFind(i)->samplingInterval, 2.5e-8) << i;
}

TEST(WlanConditionerTest, FilterNamesAndTheGaussWithBtZero) {
  s11ConditionerResetAll();
  ASSERT_EQ(s11ConditionerCreate(), 0);
  ASSERT_EQ(s11ConditionerSetSymbolPeriod(0, 4 * s11ConditionerFind(0)->samplingInterval), 0);
  // The framework's own table refuses BT = 0; the WLAN table builds it.
  fsp::FspFilterState framework{};
  EXPECT_EQ(fsp::fspBuildFilterResponse("gauss", 0.0, 4.0, &framework), -1);
  EXPECT_EQ(s11ConditionerSetFilter(0, "gauss", 0.0), 0);
  const WlanChannelConditioner* c = s11ConditionerFind(0);
  ASSERT_NE(c->filter.shape, nullptr);
  EXPECT_EQ(c->filter.samplesPerSymbol, 4.0);
  // A near-zero BT passes bin 0 alone: a constant impulse response, of
  // which the 1024 kept lags are half, so bin 0 holds 1/2.
  EXPECT_NEAR(c->filter.responseRe[0], 0.5, 1e-12);
  EXPECT_NEAR(c->filter.responseIm[0], 0.0, 1e-12);

  EXPECT_EQ(s11ConditionerSetFilter(0, "root nyquist", 0.22), 0);
  EXPECT_EQ(s11ConditionerSetFilter(0, "raised cosine", 0.22), -1);
  EXPECT_EQ(c->filter.shape, nullptr);
  EXPECT_EQ(s11ConditionerSetFilter(0, nullptr, 0.22), -1);
  EXPECT_EQ(s11ConditionerSetFilter(3, "gauss", 0.5), -1);  // not in use
}

}  // namespace channel_conditioner_test
