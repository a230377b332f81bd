// Code tables, the spectral-line filters, the RF detection object, the older
// detector and the power profile of a timeslot.

#include "TDSCDMA_CodeTables.h"
#include "TDSCDMA_SpectralLineTaps.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "sorrel/TDSCDMA_RFDetection.h"
#include "tdscdma_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

using namespace Sorrel;
using C = std::complex<double>;

namespace {

C At(const VecCplx32& v, int k) { return {v[k].re, v[k].im}; }

// Magnitude of the frequency response of the taps at f, in cycles per sample, summed term by term.
// At f = 0 it is the absolute value of the sum of the taps.
double Gain(const float* taps, double f) {
  C sum = 0;
  for (int k = 0; k < tds::kSpectralLineTaps; ++k) sum += double(taps[k]) * std::polar(1.0, -2 * std::numbers::pi * f * k);
  return std::abs(sum);
}

}  // namespace

TEST(TdscdmaCodes, SyncDlCodeZeroStartsWithTheComplexChipRule) {
  VecCplx32 v(tds::kSyncDlChips);
  tds::GenSyncDLCode(0, v);
  // Dividing out the factors j, -1, -j, 1 leaves the signs 1, -1, 1, 1 of the first four chips.
  const C expected[4] = {{0, 1}, {1, 0}, {0, -1}, {1, 0}};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(At(v, k), expected[k]) << k;
  // Code 31 ends with binary 0100 (...C4): j*s0, -s1, -j*s2, s3.
  tds::GenSyncDLCode(31, v);
  // A set bit is the sign +1 and a clear bit is -1, so 0100 gives -1, 1, -1, -1. Chip 60 is a
  // multiple of 4, so the factors start again at j: j * -1 = -j for this chip.
  EXPECT_EQ(At(v, 60), C(0, -1));
  EXPECT_EQ(At(v, 61), C(-1, 0));
  EXPECT_EQ(At(v, 62), C(0, 1));
  EXPECT_EQ(At(v, 63), C(-1, 0));
}

TEST(TdscdmaCodes, EveryBasicMidambleHasPeriodicAutocorrelation128AndSmallSidelobes) {
  VecCplx32 p(tds::kPeriodicMidambleChips);
  for (int code = 0; code < tds::kBasicMidambleCodes; ++code) {
    tds::GenPeriodicBasicMidamble(code, p);
    // The period is asserted first because the correlation below relies on it: m + lag runs to 127
    // + 127 = 254 and reads the repeated chips instead of wrapping the index.
    for (int i = 128; i < tds::kPeriodicMidambleChips; ++i) ASSERT_EQ(At(p, i), At(p, i - 128)) << code;
    for (int lag = 0; lag < 128; ++lag) {
      C sum = 0;
      for (int m = 0; m < 128; ++m) sum += At(p, m) * std::conj(At(p, m + lag));
      // At lag 0 the 128 chips of magnitude 1 add up to 128. At the other lags the sum may reach
      // 16, an eighth of that, with 1e-9 for rounding.
      if (lag == 0)
        EXPECT_DOUBLE_EQ(std::abs(sum), 128.0) << code;
      else
        EXPECT_LE(std::abs(sum), 16.0 + 1e-9) << code << " lag " << lag;
    }
  }
}

TEST(TdscdmaCodes, OvsfCodesAreOrthogonalAndNormalised) {
  for (const int q : {1, 2, 4, 8, 16}) {
    std::vector<std::vector<float>> codes(q, std::vector<float>(q));
    for (int k = 0; k < q; ++k) tds::get_OVSF_code(q, k, codes[k].data());
    for (int a = 0; a < q; ++a)
      for (int b = 0; b < q; ++b) {
        float dot = 0;
        // The chips are +1 or -1, so a code with itself sums to q and two different codes to 0.
        // These are small whole numbers, exact in float, which is why plain equality is used.
        for (int i = 0; i < q; ++i) dot += codes[a][i] * codes[b][i];
        EXPECT_EQ(dot, a == b ? q : 0) << q << " " << a << " " << b;
      }
  }
  float chips[16];
  tds::GenOVSFCode_Normalized(16, 0, chips);
  // Normalising divides by the square root of the spreading factor, which gives unit energy: 1 /
  // sqrt(16) = 0.25, and below 1 / sqrt(2) = 0.7071.
  for (const float c : chips) EXPECT_FLOAT_EQ(c, 0.25f);
  tds::GenOVSFCode_Normalized(2, 1, chips);
  EXPECT_NEAR(chips[0], 0.7071f, 1e-4);
  EXPECT_NEAR(chips[1], -0.7071f, 1e-4);
  // Children of (1, -1) of SF 2: (1, -1, 1, -1) then (1, -1, -1, 1).
  tds::get_OVSF_code(4, 3, chips);
  EXPECT_EQ(std::vector<float>(chips, chips + 4), (std::vector<float>{1, -1, -1, 1}));
}

TEST(TdscdmaCodes, MultipliersAndQpskRegions) {
  struct Case {
    int q, k;
    C w;
  };
  for (const Case& c : {Case{1, 0, 1}, Case{2, 1, {0, 1}}, Case{4, 0, {0, -1}}, Case{8, 3, -1}, Case{16, 0, -1},
                        Case{16, 8, {0, -1}}, Case{16, 15, -1}}) {
    const Cplx32 w = tds::ChannelisationMultiplier(c.q, c.k);
    EXPECT_EQ(C(w.re, w.im), c.w) << c.q << " " << c.k;
  }
  const double deg = std::numbers::pi / 180;
  struct Region {
    double degrees;
    int region, value;
  };
  // The regions are quadrants centred on the axes, with borders at odd multiples of 45 degrees: 30
  // falls in region 0 and 100 in region 1. Both 170 and -170 must give region 2, which straddles
  // the jump of the angle at 180 degrees.
  for (const Region& r : {Region{30, 0, 1}, Region{100, 1, 0}, Region{170, 2, 2}, Region{-170, 2, 2},
                          Region{-60, 3, 3}, Region{45, 1, 0}}) {
    // 45 degrees as a float lies just above pi/4 in double precision.
    const int region = tds::QpskRegion(static_cast<float>(r.degrees * deg));
    EXPECT_EQ(region, r.region) << r.degrees;
    // The decision value is not the region number: region 0 decides 1 and region 1 decides 0,
    // while 2 and 3 keep their numbers.
    EXPECT_EQ(tds::kQpskDecisions[region].value, r.value);
  }
}

TEST(TdscdmaCodes, SpectralLineFiltersHaveTheirGainsAndBands) {
  struct Filter {
    const float* taps;
    double peak, peakFreq, low, high;
  };
  for (const Filter& f : {Filter{tds::kSpectralLinePrefilter, 9.84, 0.065, 0.0588, 0.0702},
                          Filter{tds::kSpectralLineFilter, 12.17, 1.0 / 9, 0.1078, 0.114}}) {
    // Taps that mirror about the middle give the filter a linear phase, so it delays each
    // frequency equally.
    for (int k = 0; k < tds::kSpectralLineTaps; ++k) EXPECT_EQ(f.taps[k], f.taps[tds::kSpectralLineTaps - 1 - k]);
    EXPECT_NEAR(Gain(f.taps, f.peakFreq), f.peak, 0.03 * f.peak);
    // Half the power is the peak amplitude over sqrt(2): 9.84 gives about 6.96 at both band edges.
    // A further 0.01 cycles per sample outside, the gain must be under half of that, about 3.48.
    const double halfPower = f.peak / std::sqrt(2.0);
    EXPECT_NEAR(Gain(f.taps, f.low), halfPower, 0.1 * f.peak);
    EXPECT_NEAR(Gain(f.taps, f.high), halfPower, 0.1 * f.peak);
    EXPECT_LT(Gain(f.taps, f.low - 0.01), halfPower / 2);
    EXPECT_LT(Gain(f.taps, f.high + 0.01), halfPower / 2);
  }
  EXPECT_NEAR(Gain(tds::kSpectralLinePrefilter, 0), 0.03, 0.01);
}

TEST(TdscdmaRfDetection, RefusesLowRatesAndBadSlots) {
  TDSCDMA_RFDetection rf;
  VecCplx32 record(4000);
  record.SetZero();
  // No sampling rate has been set yet, and the rate is reported even though slot 0 is a valid
  // number.
  EXPECT_EQ(rf.AnalyzeIQData(0, record), TDS_ERR_SAMPLE_RATE);
  rf.SetSamplingRate(3.84e6f);
  EXPECT_EQ(rf.AnalyzeIQData(10, record), TDS_ERR_TIMESLOT);
  int start = -5, end = -5;
  EXPECT_EQ(rf.GetLocationTimeslot(-1, true, start, end), TDS_ERR_TIMESLOT);
  // Slot 3 is a valid number but no analysis has succeeded, so the status differs from that of
  // slot -1, and the -5 in start shows that the outputs are not written.
  EXPECT_EQ(rf.GetLocationTimeslot(3, true, start, end), TDS_ERR_TIMESLOT_NOT_FOUND);
  EXPECT_EQ(start, -5);
  // Probes outside the record answer without reading it.
  EXPECT_FALSE(rf.IsActiveSmoothed(-1));
  EXPECT_TRUE(rf.IsInactiveSmoothed(1 << 20));
  EXPECT_TRUE(rf.IsInactive(-3));
}

// A DwPTS burst with quiet before and after in a record of bursts at three
// samples a chip: TS0 ... | 48 quiet chips | 64 active | 96 quiet | UpPTS ...
TEST(TdscdmaRfDetection, EdgesPlaceTheSlotTableAndTheOlderDetectorAgrees) {
  // A subframe is 6400 chips, which makes 19200 samples, or 5 ms at 3.84 MHz.
  const int spc = 3, subframe = 6400 * spc;
  std::vector<float> power(2 * subframe, 1.0f);
  for (int base = 0; base < 2 * subframe; base += subframe) {
    for (int c = 848; c < 896; ++c)
      for (int s = 0; s < spc; ++s) power[base + c * spc + s] = 1e-4f;
    for (int c = 960; c < 1056; ++c)
      for (int s = 0; s < spc; ++s) power[base + c * spc + s] = 1e-4f;
  }
  VecCplx32 record(static_cast<int>(power.size()));
  std::vector<float> i(power.size()), q(power.size(), 0.0f);
  for (size_t k = 0; k < power.size(); ++k) {
    // The samples carry the square root of the wanted power, as power is the squared magnitude.
    // The quiet chips at 1e-4 thus lie 40 dB under the bursts.
    record[static_cast<int>(k)] = {std::sqrt(power[k]), 0};
    i[k] = std::sqrt(power[k]);
  }
  TDSCDMA_RFDetection rf;
  rf.SetSamplingRate(3.84e6f);
  rf.mode = TDS_REF_DWPTS;
  rf.thresholdOffset = -1.0f;
  ASSERT_EQ(rf.AnalyzeIQData(7, record), TDS_OK);
  EXPECT_TRUE(rf.SyncFound());
  int start = 0, end = 0;
  ASSERT_EQ(rf.GetLocationTimeslot(7, true, start, end), TDS_OK);
  // The slot starts at chip 864, 32 chips before the burst at 896, and the end is the last sample
  // inside it: 2592 to 2879.
  EXPECT_EQ(start, 864 * spc);
  EXPECT_EQ(end, 960 * spc - 1);
  ASSERT_EQ(rf.GetLocationTimeslot(1, false, start, end), TDS_OK);
  EXPECT_EQ(start, 1216 * spc);
  // The range stops 16 chips short of the 864 of the slot: (1216 + 848) * 3 - 1 = 6191.
  EXPECT_EQ(end, (1216 + 864 - 16) * spc - 1);
  // TS6 of the second subframe runs past the record.
  EXPECT_EQ(rf.AnalyzeIQData(6, record), TDS_OK);

  TDSCDMA_Analysis analysis;
  analysis.SetSamplingRate(3.84e6f);
  EXPECT_EQ(analysis.AnalyzeIQData(7, i.data(), q.data(), static_cast<int>(i.size())), -1);
  ASSERT_EQ(analysis.AnalyzeIQData(1, i.data(), q.data(), static_cast<int>(i.size())), 1);
  int begin = 0, finish = 0;
  ASSERT_EQ(analysis.GetLocationTimeslot(1, 1, &begin, &finish), 1);
  EXPECT_NEAR(begin, 1216 * spc, 2 * spc);
  EXPECT_EQ(analysis.GetLocationTimeslot(7, 1, &begin, &finish), -1);
  TDSCDMA_Analysis slow;
  slow.SetSamplingRate(1e6f);
  EXPECT_EQ(slow.AnalyzeIQData(1, i.data(), q.data(), static_cast<int>(i.size())), -3);
}

TEST(TdscdmaTimeslotPowers, ProfilePositionsBeforeTheSubframeWrapOrDrop) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  TDSCDMA_Results& results = *analysis.GetResults();
  // The 7 dB is a marker: an entry that still holds it afterwards was not written.
  for (float& v : results.subframePowerDb) v = 7.0f;
  VecCplx32 chips(864);
  for (int k = 0; k < 864; ++k) chips[k] = {1.0f, 0.0f};
  results.timingErrorChips[0] = -16.0f;  // chip i lands at i - 16
  probe.AddToSubframeSummary(0, chips);
  // The profile has 6432 entries, so position -15 wraps to 6432 - 15 = 6417. Each chip has power
  // 1, hence 0 dB.
  EXPECT_NEAR(results.subframePowerDb[6417], 0.0f, 1e-6);    // -15
  EXPECT_NEAR(results.subframePowerDb[6431], 0.0f, 1e-6);    // -1
  EXPECT_NEAR(results.subframePowerDb[0], 0.0f, 1e-6);       // chip 16
  EXPECT_FLOAT_EQ(results.subframePowerDb[6416], 7.0f);      // -16 dropped
  // The last chip, 863, lands at 863 - 16 = 847, so entry 848 keeps the marker.
  EXPECT_FLOAT_EQ(results.subframePowerDb[864 - 16], 7.0f);  // past the slot
}
