#include "scratch_folder.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/FT.h"
#include "sorrel/IFNormalization.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <initializer_list>
#include <vector>
#include <algorithm>

namespace Sorrel {
namespace {

VecReal64 Vec(std::initializer_list<double> values) {
  VecReal64 v;
  v.Import(values.begin(), static_cast<int>(values.size()));
  return v;
}

VecReal64 Steps(double first, double last, double step) {
  const int n = static_cast<int>(std::lround((last - first) / step)) + 1;
  VecReal64 v(n);
  for (int i = 0; i < n; ++i) v[i] = first + i * step;
  return v;
}

// Opens the protected steps and the state they change.
class OpenIFNormalization : public IFNormalization {
 public:
  using IFNormalization::CalculateGainAtCenter;
  using IFNormalization::CalculateResponseAtCenter;
  using IFNormalization::CheckLimits;
  using IFNormalization::DerivePhase;
  using IFNormalization::InverseFilter;
  using IFNormalization::m_designSpan;
  using IFNormalization::m_extGainAtCF;
  using IFNormalization::m_fftSize;
  using IFNormalization::m_gridStep;
  using IFNormalization::m_rfFreq;
  using IFNormalization::EstimateChannelResponse;
  using IFNormalization::m_analysisSpan;
  using IFNormalization::m_combStep;
  using IFNormalization::m_iq;
  using IFNormalization::m_movAvgLen;
  using IFNormalization::m_periodLen;
  using IFNormalization::m_reference;
  using IFNormalization::m_sampRate;
  using IFNormalization::PolyEdgeFilter;
  using IFNormalization::m_ifFreq;
  using IFNormalization::m_minPhaseSize;
  using IFNormalization::m_span;
  using IFNormalization::ExtractFilterCoef;
  using IFNormalization::GenerateFPGAFormat;
  using IFNormalization::QuantCoef;
  using IFNormalization::m_coefSets;
  using IFNormalization::m_deltaMag;
  using IFNormalization::m_freqAxis;
  using IFNormalization::m_hbRefFreq;
  using IFNormalization::m_hbRefMag;
  using IFNormalization::m_hbRefWidth;
  using IFNormalization::m_ripplePha;
  using IFNormalization::m_sourceMag;
  using IFNormalization::m_useExtTable;
  using IFNormalization::m_useHighBandCal;
  using IFNormalization::m_useRFCal;
  using IFNormalization::m_useSourceResp;
  using IFNormalization::m_calCenFreq;
  using IFNormalization::m_bandNo;
  using IFNormalization::m_rfWinFreq;
  using IFNormalization::m_rfWinMag;
  using IFNormalization::m_rfWinPha;
  using IFNormalization::GenerateBasebandFilter;
  using IFNormalization::m_lpf;
  using IFNormalization::m_lpf1;
};

TEST(IFNormalizationQuantCoef, RoundsHalfAwayFromZeroIntoTheUpperEighteenBits) {
  const struct {
    double x;
    unsigned word;
    int code;
  } cases[] = {{1.0, 0x3FFFC000u, 0xFFFF},         {-1.0, 0xC0004000u, 0x30001},
               {0.0, 0u, 0},                        {0.5 / 65535, 0x4000u, 1},
               {-0.5 / 65535, 0xFFFFC000u, 0x3FFFF}, {0.4 / 65535, 0u, 0}};
  OpenIFNormalization norm;
  for (const auto& c : cases) {
    VecUInt32 words;
    VecInt32 codes;
    norm.QuantCoef(words, Vec({c.x}), 65535, 18);
    norm.QuantCoef(codes, Vec({c.x}), 65535, 18);
    EXPECT_EQ(words[0], c.word) << c.x;
    EXPECT_EQ(codes[0], c.code) << c.x;
  }
}

TEST(IFNormalizationCoefficients, StrongestWindowIsTheEarliestOfEqualOnes) {
  OpenIFNormalization norm;
  EXPECT_EQ(norm.ExtractFilterCoef(Vec({0, 1, 2, 1, 0, 0}), 3), 1);
  EXPECT_EQ(norm.ExtractFilterCoef(Vec({1, 1, 0, 1, 1, 0, 0}), 2), 0);
  EXPECT_EQ(norm.ExtractFilterCoef(Vec({0, 0, 0, 5}), 3), 0);  // fewer than count + 2 taps
  VecCplx64 c(6);
  c.SetZero();
  c[3] = Cplx64{0.0, 2.0};
  EXPECT_EQ(norm.ExtractFilterCoef(c, 2), 2);
}

TEST(IFNormalizationCoefficients, GainAndGroupDelay) {
  OpenIFNormalization norm;
  EXPECT_NEAR(norm.CalculateGainAtCenter(Vec({1, 0, -1, 0})), 10 * std::log10(4.0), 1e-12);
  VecReal64 unit(9);
  unit.SetZero();
  unit[5] = 1.0;
  VecReal64 zero(9);
  zero.SetZero();
  EXPECT_NEAR(norm.CalculateGroupDelay(unit, zero), 5.0, 1e-12);
  EXPECT_NEAR(norm.CalculateGroupDelay(unit), 5.0, 1e-12);  // a delay is a delay at any frequency
  // A symmetric real filter delays by its centre at a quarter of the rate.
  EXPECT_NEAR(norm.CalculateGroupDelay(Vec({0.1, 0.3, -0.2, 0.7, -0.2, 0.3, 0.1})), 3.0, 1e-12);
  EXPECT_NEAR(norm.CalculateGainAtCenter(Vec({1, 1}), Vec({0, 0})) - 6.02059991327962, 0.0, 1e-12);
}

// A complex filter of `total` taps whose energy sits in taps 10 .. 89.
VecCplx64 Filter(int total) {
  VecCplx64 taps(total);
  for (int i = 0; i < total; ++i) {
    const double w = (i >= 10 && i < 90) ? std::sin(M_PI * (i - 9.5) / 80) : 0.001;
    taps[i] = Cplx64{w * std::cos(0.3 * i) * 2.5, w * std::sin(0.3 * i + 0.2) * 2.0};
  }
  return taps;
}

TEST(IFNormalizationFPGAFormat, FourReversedBlocksOfNormalisedWords) {
  for (bool order : {true, false}) {
    OpenIFNormalization norm;
    VecCplx64 taps = Filter(100);
    VecUInt32 words;
    norm.GenerateFPGAFormat(words, taps, 18, 80, order);
    ASSERT_EQ(words.GetSize(), 320);
    // Independent evaluation: the chosen taps are 10 .. 89, scaled by the
    // largest real or imaginary value.
    double peak = -1e300;
    for (int i = 10; i < 90; ++i) peak = std::max({peak, taps[i].re, taps[i].im});
    std::complex<double> sum = 0, ramp = 0;
    for (int i = 0; i < 80; ++i) {
      const std::complex<double> h(taps[10 + i].re / peak, taps[10 + i].im / peak);
      sum += h;
      ramp += static_cast<double>(i) * h;
    }
    double gain = 0, delay = 0;
    norm.GetFilterProperties(gain, delay);
    EXPECT_NEAR(gain, 20 * std::log10(std::abs(sum)) - 6.02059991327962, 1e-10);
    EXPECT_NEAR(delay, (ramp / sum).real(), 1e-10);

    for (int i = 0; i < 80; ++i) {
      const int tap = 79 - i;
      VecUInt32 re, im, neg;
      norm.QuantCoef(re, Vec({taps[10 + tap].re / peak}), 65535, 18);
      norm.QuantCoef(im, Vec({taps[10 + tap].im / peak}), 65535, 18);
      norm.QuantCoef(neg, Vec({-taps[10 + tap].im / peak}), 65535, 18);
      ASSERT_EQ(words[i], re[0]) << i;
      ASSERT_EQ(words[80 + i], order ? neg[0] : im[0]) << i;
      ASSERT_EQ(words[160 + i], order ? im[0] : neg[0]) << i;
      ASSERT_EQ(words[240 + i], re[0]) << i;
      ASSERT_DOUBLE_EQ(norm.m_coefSets[tap], taps[10 + tap].re / peak);
    }
  }
}

TEST(IFNormalizationFPGAFormat, MoreTapsThanTheFilterHoldsIsRefused) {
  OpenIFNormalization norm;
  VecCplx64 taps = Filter(50);
  VecUInt32 words;
  try {
    norm.GenerateFPGAFormat(words, taps, 18, 80, true);
    FAIL() << "no exception";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_INVALID_INPUT_PARAMETER);
  }
}

TEST(IFNormalizationInputs, LimitChecksAndTheirCodes) {
  const VecReal64 freq = Vec({-1, 0, 1});
  const VecReal64 mag3 = Vec({0, 3, 1});  // 3 dB range
  const VecReal64 pha = Vec({0, 1, 0});
  {
    OpenIFNormalization norm;
    EXPECT_EQ(norm.SetSourceResp(freq, mag3, pha, 2.0, 0.0), SORREL_SOURCE_RESP_LIMIT);
    EXPECT_FALSE(norm.m_useSourceResp);
    EXPECT_EQ(norm.m_sourceMag.GetSize(), 0);
    EXPECT_EQ(norm.SetSourceResp(freq, mag3, pha, 0.0, 0.0), SORREL_NO_ERROR);
    EXPECT_TRUE(norm.m_useSourceResp);
    EXPECT_EQ(norm.SetSourceResp(freq, Vec({0, 0, 0}), pha, 2.0, 0.5), SORREL_SOURCE_RESP_LIMIT);  // phase
    EXPECT_EQ(norm.m_sourceMag[1], 3.0);  // the earlier response stays
  }
  {
    OpenIFNormalization norm;
    EXPECT_EQ(norm.SetHighBandCalResp(freq, mag3, pha, 2.0, 0.0), SORREL_HIGH_BAND_CAL_RESP_LIMIT);
    EXPECT_FALSE(norm.m_useHighBandCal);
    EXPECT_EQ(norm.SetRFCalResp(FREQ_BAND_LOW, freq, mag3, pha, 2.0, 0.0), SORREL_RF_CAL_RESP_LIMIT);
    EXPECT_FALSE(norm.m_useRFCal);
    EXPECT_EQ(norm.SetRFCalResp(FREQ_BAND_LOW, freq, mag3, pha, 3.0, 1.0), SORREL_NO_ERROR);
    EXPECT_TRUE(norm.m_useRFCal);
  }
}

TEST(IFNormalizationInputs, HighBandTableWithABadRowIsStoredAndActive) {
  OpenIFNormalization norm;
  const VecReal64 rf = Vec({10000, 12000});
  const VecReal64 ifFreq = Vec({-1, 0, 1});
  EXPECT_EQ(norm.SetHighBandOverAllResp(FREQ_BAND_HIGH1, rf, ifFreq, Vec({0, 0.5, 0, 0, 4, 0}), 1.0),
            SORREL_HIGH_BAND_OVERALL_RESP_LIMIT);
  EXPECT_TRUE(norm.m_useHighBandCal);
  OpenIFNormalization good;
  EXPECT_EQ(good.SetHighBandOverAllResp(FREQ_BAND_HIGH1, rf, ifFreq, Vec({0, 0.5, 0, 0, 0.9, 0}), 1.0),
            SORREL_NO_ERROR);
}

TEST(IFNormalizationInputs, HighBandReferenceIsCutToItsWidthAndCentred) {
  OpenIFNormalization norm;
  norm.m_hbRefWidth = 44;
  const VecReal64 freq = Steps(-60, 60, 1);
  VecReal64 mag(freq.GetSize());
  for (int i = 0; i < mag.GetSize(); ++i) mag[i] = 5.0 + 0.01 * freq[i] * freq[i];
  EXPECT_EQ(norm.SetHighBandCalRefResp(freq, mag, 0.0), SORREL_NO_ERROR);
  ASSERT_EQ(norm.m_hbRefFreq.GetSize(), 45);
  EXPECT_EQ(norm.m_hbRefFreq[0], -22.0);
  EXPECT_EQ(norm.m_hbRefFreq[44], 22.0);
  EXPECT_NEAR(norm.m_hbRefMag.Mean(), 0.0, 1e-12);
  EXPECT_NEAR(norm.m_hbRefMag[22] - norm.m_hbRefMag[0], -0.01 * 22 * 22, 1e-12);
  EXPECT_EQ(norm.SetHighBandCalRefResp(freq, mag, 4.0), SORREL_RF_CAL_RESP_LIMIT);  // 4.84 dB kept range
  EXPECT_EQ(norm.m_hbRefFreq.GetSize(), 45);  // stored anyway
}

TEST(IFNormalizationInputs, ExternalTablesAndTheirGainAtTheCentre) {
  const VecReal64 none;
  OpenIFNormalization norm;
  EXPECT_EQ(norm.GetCorrectionTableGainAtCF(1000, FREQ_BAND_LOW), 0.0);
  EXPECT_EQ(norm.SetExternalCorrectionTables(Vec({999, 1001}), Vec({0, 12}), true, none, none, false, none, none,
                                             false, 12, 10),
            SORREL_EXTERNAL_CORRECTION_LIMIT);
  EXPECT_FALSE(norm.m_useExtTable);
  EXPECT_EQ(norm.SetExternalCorrectionTables(Vec({999, 1001}), Vec({0, 12}), true, none, none, false, none, none,
                                             false, 12, 80),
            SORREL_NO_ERROR);
  EXPECT_TRUE(norm.m_useExtTable);
  EXPECT_NEAR(norm.GetCorrectionTableGainAtCF(1000, FREQ_BAND_LOW), 6.0, 1e-12);
  EXPECT_NEAR(norm.GetCorrectionTableGainAtCF(1000, FREQ_BAND_HIGH3), 6.0, 1e-12);
  EXPECT_EQ(norm.SetExternalCorrectionTables(Vec({999, 1001}), Vec({0}), true, none, none, false, none, none,
                                             false, 12, 80),
            SORREL_INVALID_INPUT_PARAMETER);
  norm.DisableExternalTableCorrection();
  EXPECT_EQ(norm.GetCorrectionTableGainAtCF(1000, FREQ_BAND_LOW), 0.0);
}

TEST(IFNormalizationResultFiles, SavedLinesLoadBackExactly) {
  ScratchFolder folder("ifnorm_files", ScratchFolder::kEnter);
  OpenIFNormalization norm;
  norm.m_freqAxis = Vec({1, 2.5, -3});
  norm.m_ripplePha = Vec({0.1, 1.0 / 3.0, -2.0e-300});
  norm.m_deltaMag = VecReal64();
  norm.SaveResults();
  const auto lines = folder.Lines("freqAxis.txt");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "         0        1");
  EXPECT_EQ(lines[1], "         1        2.5");
  EXPECT_EQ(lines[2], "         2        -3");
  EXPECT_TRUE(folder.Lines("deltaMag.txt").empty());
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "deltaMag.txt"));

  OpenIFNormalization loaded;
  loaded.m_deltaMag = Vec({7});
  loaded.LoadResults();
  ASSERT_EQ(loaded.m_ripplePha.GetSize(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loaded.m_ripplePha[i], norm.m_ripplePha[i]);
  EXPECT_EQ(loaded.m_freqAxis[2], -3.0);
  EXPECT_EQ(loaded.m_deltaMag.GetSize(), 0);
}

TEST(IFNormalizationResultFiles, AFolderInTheWayOfAResultFileGivesTheOpenError) {
  ScratchFolder folder("ifnorm_blocked", ScratchFolder::kEnter);
  std::filesystem::create_directory(folder.path() / "ripplePha.txt");
  OpenIFNormalization norm;
  norm.m_freqAxis = Vec({1, 2});
  try {
    norm.SaveResults();
    FAIL() << "no exception";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_FILE_OPEN_ERROR);
    EXPECT_STREQ(e.message, "error opening file");
  }
  EXPECT_EQ(folder.Lines("freqAxis.txt").size(), 2u);  // written before the failure
  try {
    norm.LoadResults();
    FAIL() << "no exception";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_FILE_OPEN_ERROR);
  }
}

// An IF model with known ripple, tilt-free phase ripple, delay and gain,
// seen through a 26-tone reference (4 MHz apart at 256 MHz, 256-sample
// period, 3.5 periods recorded): the estimate returns the ripple relative to
// its strongest tone and the phase ripple without its straight line.
TEST(IFNormalizationChannelEstimate, RecoversTheModelsRippleAtTheTones) {
  const int L = 256, p = 13;
  auto rippleDb = [](double f) { return 0.5 * std::sin(f / 7.0) - 0.002 * f; };
  auto ripplePhaseDeg = [](double f) { return 3.0 * std::cos(f / 9.0); };
  const double delay = 0.013;  // microseconds: a straight line in phase
  OpenIFNormalization norm;
  norm.m_periodLen = L;
  norm.m_sampRate = 256;
  norm.m_combStep = 4;
  norm.m_analysisSpan = 100;
  norm.m_ifFreq = 0;
  norm.m_reference.Resize(L);
  norm.m_iq.Resize(L * 7 / 2);
  norm.m_reference.SetZero();
  norm.m_iq.SetZero();
  std::vector<double> f, wantDb, wantDeg;
  for (int k = -p; k < p; ++k) {
    const double freq = 4.0 * k;
    const double schroeder = M_PI * k * k / (2 * p);
    const double gain = 0.3 * std::pow(10.0, rippleDb(freq) / 20);
    const double shift = ripplePhaseDeg(freq) * M_PI / 180 - 2 * M_PI * freq * delay;
    for (int n = 0; n < norm.m_iq.GetSize(); ++n) {
      const double w = 2 * M_PI * freq * n / 256.0;
      if (n < L) {
        norm.m_reference[n].re += std::cos(w + schroeder);
        norm.m_reference[n].im += std::sin(w + schroeder);
      }
      norm.m_iq[n].re += gain * std::cos(w + schroeder + shift);
      norm.m_iq[n].im += gain * std::sin(w + schroeder + shift);
    }
    f.push_back(freq);
    wantDb.push_back(rippleDb(freq));
    wantDeg.push_back(ripplePhaseDeg(freq));
  }
  // Expected: magnitudes against the strongest tone; phases less their
  // least-squares line over the tone index.
  const double top = *std::max_element(wantDb.begin(), wantDb.end());
  const int h = 2 * p;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = 0; i < h; ++i) {
    sx += i;
    sy += wantDeg[i];
    sxx += i * i;
    sxy += i * wantDeg[i];
  }
  const double slope = (h * sxy - sx * sy) / (h * sxx - sx * sx), intercept = (sy - slope * sx) / h;

  norm.EstimateChannelResponse(0.0);
  VecReal64 freq, mag, phase;
  norm.GetFreqResp(freq, mag, phase);
  ASSERT_EQ(freq.GetSize(), h);
  for (int i = 0; i < h; ++i) {
    EXPECT_DOUBLE_EQ(freq[i], f[i]);
    EXPECT_NEAR(mag[i], wantDb[i] - top, 1e-9) << i;
    EXPECT_NEAR(phase[i], wantDeg[i] - intercept - slope * i, 1e-7) << i;
  }

  // A source response equal to the model's ripple leaves a flat estimate.
  const VecReal64 dense = Steps(-60, 60, 0.5);
  VecReal64 sourceDb(dense.GetSize()), sourceDeg(dense.GetSize());
  for (int i = 0; i < dense.GetSize(); ++i) {
    sourceDb[i] = rippleDb(dense[i]);
    sourceDeg[i] = ripplePhaseDeg(dense[i]);
  }
  norm.m_movAvgLen = 1;
  norm.m_calCenFreq = 0.0;
  norm.SetSourceResp(dense, sourceDb, sourceDeg);
  norm.EstimateChannelResponse(0.0);
  norm.GetFreqResp(freq, mag, phase);
  for (int i = 0; i < h; ++i) {
    EXPECT_NEAR(mag[i], -top, 1e-4) << i;
    EXPECT_NEAR(phase[i], -intercept - slope * i, 1e-3) << i;
  }

  // So does the same response as the RF calibration of band 0 around an RF
  // centre of 500 (window of the span, moved onto the IF axis; its middle
  // value, 0 dB at 500, is the reference).
  norm.DisableSourceResp();
  norm.m_calCenFreq = 500.0;
  norm.m_span = 110.0;  // the window reaches past the outer tones (-52, 48)
  VecReal64 rfFreq = dense;
  rfFreq += 500.0;
  norm.SetRFCalResp(FREQ_BAND_LOW, rfFreq, sourceDb, sourceDeg);
  norm.EstimateChannelResponse(0.0);
  norm.GetFreqResp(freq, mag, phase);
  for (int i = 0; i < h; ++i) {
    EXPECT_NEAR(mag[i], -top, 1e-4) << i;
    EXPECT_NEAR(phase[i], -intercept - slope * i, 1e-3) << i;
  }
}

// A response with known ripple on a 1 MHz axis around the IF at 0; the
// design grid (256 bins of 1 MHz, 100 MHz span) falls on its points.
void SetRipple(OpenIFNormalization& norm, double designSpan) {
  norm.m_fftSize = 256;
  norm.m_gridStep = 1.0;
  norm.m_designSpan = designSpan;
  norm.m_ifFreq = 0.0;
  norm.m_rfFreq = 1000.0;
  norm.m_span = 100.0;
  norm.m_freqAxis = Steps(-60, 60, 1);
  const int n = norm.m_freqAxis.GetSize();
  norm.m_deltaMag.Resize(n);
  norm.m_ripplePha.Resize(n);
  for (int i = 0; i < n; ++i) {
    const double f = norm.m_freqAxis[i];
    norm.m_deltaMag[i] = 0.4 * std::sin(f / 6.0) - 0.5;
    norm.m_ripplePha[i] = 2.0 * std::cos(f / 11.0);
  }
}

// The filter's spectrum at each grid bin but the last (which the upper edge
// fit replaces) is the inverse of the response: 1 / magnitude and the
// opposite phase, mirrored (grid bin i at N/2 - K - i) and with the sign
// pattern of the half-length shift.
void ExpectInverse(const VecReal64& filter) {
  ASSERT_EQ(filter.GetSize(), 256);
  FT ft;
  VecCplx64 spectrum;
  ft.Forward(spectrum, filter);
  const int d = 50, K = 64 - d;
  for (int i = 0; i < 2 * d; ++i) {
    const double f = -d + i;
    const double mag = std::pow(10.0, (0.4 * std::sin(f / 6.0) - 0.5) / 20.0);
    const double pha = 2.0 * std::cos(f / 11.0) * M_PI / 180;
    const int bin = 128 - K - i;
    const double sign = bin % 2 ? -1.0 : 1.0;
    EXPECT_NEAR(sign * spectrum[bin].re, std::cos(pha) / mag, 1e-9) << i;
    EXPECT_NEAR(sign * spectrum[bin].im, std::sin(pha) / mag, 1e-9) << i;
  }
}

TEST(IFNormalizationInverseFilter, InvertsTheResponseOnTheDesignGrid) {
  OpenIFNormalization norm;
  SetRipple(norm, 100);
  VecReal64 filter;
  EXPECT_EQ(norm.InverseFilter(filter), SORREL_NO_ERROR);
  ExpectInverse(filter);
  EXPECT_EQ(norm.m_extGainAtCF, 0.0);
}

TEST(IFNormalizationInverseFilter, UnevenExternalCorrectionIsLeftOut) {
  OpenIFNormalization norm;
  SetRipple(norm, 100);
  const VecReal64 none;
  ASSERT_EQ(norm.SetExternalCorrectionTables(Vec({900, 1000, 1100}), Vec({0, 3, 9}), true, none, none, false, none,
                                             none, false, 2.0, 0.0),
            SORREL_NO_ERROR);
  VecReal64 filter;
  EXPECT_EQ(norm.InverseFilter(filter), SORREL_INVERSE_FILTER_SPREAD_LIMIT);
  ExpectInverse(filter);
  EXPECT_NEAR(norm.m_extGainAtCF, 3.0, 1e-9);
}

// The RF calibration of band 0 at the RF of use is multiplied in: a window
// equal to the inverse of the response leaves a flat filter, an impulse in
// the middle. In the high bands it is not applied.
TEST(IFNormalizationInverseFilter, RFCalibrationOfTheLowBandIsFoldedIn) {
  for (const FreqBandNo band : {FREQ_BAND_LOW, FREQ_BAND_HIGH1}) {
    OpenIFNormalization norm;
    SetRipple(norm, 100);
    norm.m_bandNo = band;
    norm.ActivateRFCalResp();
    norm.m_rfWinFreq = norm.m_freqAxis;
    norm.m_rfWinFreq += norm.m_rfFreq;
    norm.m_rfWinMag = norm.m_deltaMag;
    norm.m_rfWinMag *= -1.0;
    norm.m_rfWinPha = norm.m_ripplePha;
    norm.m_rfWinPha *= -1.0;
    VecReal64 filter;
    EXPECT_EQ(norm.InverseFilter(filter), SORREL_NO_ERROR);
    if (band == FREQ_BAND_HIGH1) {
      ExpectInverse(filter);
      continue;
    }
    FT ft;
    VecCplx64 spectrum;
    ft.Forward(spectrum, filter);
    for (int bin = 128 - 14 - 99; bin <= 128 - 14; ++bin) {
      const double sign = bin % 2 ? -1.0 : 1.0;
      EXPECT_NEAR(sign * spectrum[bin].re, 1.0, 1e-9) << bin;
      EXPECT_NEAR(spectrum[bin].im, 0.0, 1e-9) << bin;
    }
  }
}

// The per-band high-band step with a flat (0 dB) table and reference adds a
// flat magnitude and no phase; what remains is its scaling of the response
// to its maximum and the removal of the phase's straight line, so the
// design equals the plain design of the response so prepared.
TEST(IFNormalizationInverseFilter, FlatHighBandTableOnlyNormalises) {
  OpenIFNormalization banded;
  SetRipple(banded, 100);
  banded.m_minPhaseSize = 1024;
  banded.m_bandNo = FREQ_BAND_HIGH2;
  const VecReal64 ifFreq = Steps(-70, 70, 5);
  VecReal64 table(2 * ifFreq.GetSize());
  table.SetZero();
  banded.SetHighBandOverAllResp(FREQ_BAND_HIGH2, Vec({900, 1100}), ifFreq, table, 0);
  ASSERT_TRUE(banded.m_useHighBandCal);
  banded.m_hbRefFreq = Steps(-70, 70, 1);
  banded.m_hbRefMag.Resize(banded.m_hbRefFreq.GetSize());
  banded.m_hbRefMag.SetZero();

  OpenIFNormalization plain;
  SetRipple(plain, 100);
  plain.m_deltaMag -= plain.m_deltaMag.Max();
  const int n = plain.m_ripplePha.GetSize();
  VecReal64 index(n), phase = plain.m_ripplePha;
  for (int i = 0; i < n; ++i) index[i] = i;
  double slope = 0, intercept = 0;
  DSPUtils::LinearLeastSquareFit(slope, intercept, plain.m_ripplePha, index, phase);

  VecReal64 expected, filter;
  plain.InverseFilter(expected);
  EXPECT_EQ(banded.InverseFilter(filter), SORREL_NO_ERROR);
  ASSERT_EQ(filter.GetSize(), expected.GetSize());
  for (int i = 0; i < filter.GetSize(); ++i) EXPECT_NEAR(filter[i], expected[i], 1e-9) << i;
  // A high band reference tilted by 1 dB over the span changes the design.
  banded.m_hbRefMag = banded.m_hbRefFreq;
  banded.m_hbRefMag *= 1.0 / 140;
  banded.InverseFilter(filter);
  double largest = 0;
  for (int i = 0; i < filter.GetSize(); ++i) largest = std::max(largest, std::fabs(filter[i] - expected[i]));
  EXPECT_GT(largest, 1e-3);
}

TEST(IFNormalizationInverseFilter, AGridWiderThanTheTransformIsRefused) {
  OpenIFNormalization norm;
  SetRipple(norm, 130);  // d = 65 > 256 / 4
  VecReal64 filter;
  try {
    norm.InverseFilter(filter);
    FAIL() << "no exception";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_INVALID_INPUT_PARAMETER);
  }
}

// Both ends of a half spectrum that follow the edge polynomials (an even
// real and an odd imaginary one in distance / n) are rebuilt exactly from
// the fit bins, whatever the bins nearer the ends held before.
TEST(IFNormalizationPolyEdgeFilter, RebuildsEdgePolynomialsFromTheFitBins) {
  const int n = 129, last = n - 1, a = 20, b = 16;
  auto reLow = [](double x) { return 3 * x * x - 40 * x * x * x * x; };
  auto imLow = [](double x) { return 2 * x - 5 * x * x * x + 30 * x * x * x * x * x; };
  auto reHigh = [](double x) { return -x * x + 9 * x * x * x * x; };
  auto imHigh = [](double x) { return -4 * x + x * x * x; };
  VecReal64 re(n), im(n), wantRe(n), wantIm(n);
  for (int i = 0; i < n; ++i) {
    const bool low = i < n / 2;
    const double x = static_cast<double>(low ? i : last - i) / n;
    wantRe[i] = low ? reLow(x) : reHigh(x);
    wantIm[i] = low ? imLow(x) : imHigh(x);
    const bool outside = i < b || i > last - a - 1;  // nearer the ends than the fit bins
    re[i] = outside ? 5.0 : wantRe[i];
    im[i] = outside ? -7.0 : wantIm[i];
  }
  OpenIFNormalization norm;
  VecCplx64 out;
  norm.PolyEdgeFilter(out, a, b, re, im, 1);
  ASSERT_EQ(out.GetSize(), n);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(out[i].re, wantRe[i], 1e-9) << i;
    EXPECT_NEAR(out[i].im, wantIm[i], 1e-9) << i;
  }
  EXPECT_EQ(out[0].re, 0.0);
  EXPECT_EQ(out[last].im, 0.0);
  EXPECT_THROW(norm.PolyEdgeFilter(out, 125, b, re, im, 1), SorrelException);  // fit bins below bin 0
}

// The phase derived for a sloped high-band response at the reference grid's
// knots (moved to the IF by 187.5) after a first point that sets the offset.
VecReal64 DerivedPhase(double span, double offset, double knotShift) {
  OpenIFNormalization norm;
  norm.m_span = span;
  norm.m_ifFreq = 187.5;
  norm.m_minPhaseSize = 64;
  const VecReal64 ref = Steps(-32, 32, 2);  // the grid is then -32, -30, ..., 32
  VecReal64 mag(ref.GetSize());
  for (int i = 0; i < mag.GetSize(); ++i) mag[i] = 3.0 * std::tanh(ref[i] / 10.0);
  VecReal64 freq(11);
  freq[0] = -32 + 187.5 + offset;
  for (int k = 1; k < 11; ++k) freq[k] = -22 + 4 * k + 187.5 + knotShift;
  VecReal64 phase;
  norm.DerivePhase(phase, freq, mag, ref);
  return phase;
}

TEST(IFNormalizationDerivePhase, ShiftAndScaleByTheSpan) {
  const VecReal64 wide = DerivedPhase(110, 7.4, 0.0);  // no shift, factor 1
  double largest = 0;
  for (int k = 1; k < 11; ++k) largest = std::max(largest, std::fabs(wide[k]));
  ASSERT_GT(largest, 1.0);  // a sloped magnitude has a phase
  const struct {
    double span, offset, knotShift, factor;
  } cases[] = {{110, 7.5, 7.5, 1.0}, {100, 2.0, 2.0, 0.7}, {100, 1.9, 0.0, 0.7}, {150, 7.49, 0.0, 1.0}};
  for (const auto& c : cases) {
    const VecReal64 phase = DerivedPhase(c.span, c.offset, c.knotShift);
    for (int k = 1; k < 11; ++k) EXPECT_NEAR(phase[k], c.factor * wide[k], 1e-9) << c.span << " " << c.offset;
  }
}

// The quarter-rate pattern 1, -j, -1, j moves a tap at position 1 into the
// imaginary part with the opposite sign; the low-pass is the narrower table
// below a design span of 0.75 of the sample rate and the first 113 taps of
// the wider one from there on; every second value of the full convolution.
TEST(IFNormalizationBaseband, QuarterRatePatternLowPassAndDecimation) {
  const struct {
    double designSpan;
    bool wide;
  } cases[] = {{112.2, false}, {112.5, true}};
  for (const auto& c : cases) {
    OpenIFNormalization norm;
    norm.m_designSpan = c.designSpan;
    norm.m_sampRate = 150.0;
    ASSERT_EQ(norm.m_lpf.GetSize(), 113);
    ASSERT_EQ(norm.m_lpf1.GetSize(), 113);
    const VecReal64& lowPass = c.wide ? norm.m_lpf1 : norm.m_lpf;
    for (int tap : {0, 1, 2, 3}) {
      VecReal64 filter(256);
      filter.SetZero();
      filter[tap] = 1.0;
      VecCplx64 out;
      norm.GenerateBasebandFilter(out, filter);
      ASSERT_EQ(out.GetSize(), (256 + 112) / 2);
      const double sign = tap >= 2 ? -1.0 : 1.0;
      for (int j = 0; j < out.GetSize(); ++j) {
        const int k = 2 * j - tap;
        const double v = k >= 0 && k < 113 ? sign * lowPass[k] : 0.0;
        EXPECT_EQ(out[j].re, tap % 2 ? 0.0 : v) << c.designSpan << " tap " << tap << " j " << j;
        EXPECT_EQ(out[j].im, tap % 2 ? -v : 0.0) << c.designSpan << " tap " << tap << " j " << j;
      }
    }
  }
  OpenIFNormalization norm;
  EXPECT_NEAR(norm.m_lpf.Sum(), 1.0, 1e-12);
  EXPECT_NE(norm.m_lpf[56], norm.m_lpf1[56]);
}

TEST(IFNormalizationSelfTest, RecordsApply) {
  UnitTestRecorder recorder;
  EXPECT_TRUE(IFNormalization::UnitTest(recorder));
}

}  // namespace
}  // namespace Sorrel
