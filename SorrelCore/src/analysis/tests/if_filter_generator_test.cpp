#include "scratch_folder.h"
#include "sorrel/HornfelsLUXCorrection.h"
#include "sorrel/IFNormalizationFilterGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Sorrel {
namespace {

// Opens the set-up and the protected range searches.
class OpenLux : public HornfelsLUXCorrection {
 public:
  using HornfelsLUXCorrection::HornfelsLUXCorrection;
  using HornfelsLUXCorrection::FindFullRange;
  using HornfelsLUXCorrection::FindSpanRange;
  using HornfelsLUXCorrection::m_designSpan;
  using HornfelsLUXCorrection::m_fftSize;
  using HornfelsLUXCorrection::m_freqHz;
  using HornfelsLUXCorrection::m_gridFreq;
  using HornfelsLUXCorrection::m_gridStep;
  using HornfelsLUXCorrection::m_halfRe;
  using HornfelsLUXCorrection::m_ifFreq;
  using HornfelsLUXCorrection::m_sampRate;
  using HornfelsLUXCorrection::m_span;
};

// A smooth response in transform order: n bins of 150 MHz / n, magnitude
// ripple and phase ripple, constant over the first 10 and the last 5 bins of
// the shifted (ascending) order.
struct LuxResponse {
  static constexpr int n = 256;
  VecInt32 bins{n};
  VecReal64 mag{n}, phase{n};
  LuxResponse() {
    for (int i = 0; i < n; ++i) {
      const int bin = i < n / 2 ? i : i - n;
      const int ascending = bin + n / 2;  // position after the shift
      const int held = ascending < 10 ? 9 : (ascending >= n - 5 ? n - 5 : ascending);
      const double f = (held - n / 2) * 150.0 / n;
      bins[i] = bin;
      mag[i] = 0.3 * std::sin(f / 9.0) - 0.01 * f;
      phase[i] = 2.0 * std::cos(f / 13.0);
    }
  }
};

TEST(HornfelsLUXCorrection, SetUpFromHertz) {
  OpenLux lux(110e6, 150e6);
  EXPECT_DOUBLE_EQ(lux.m_span, 110.0);
  EXPECT_DOUBLE_EQ(lux.m_sampRate, 150.0);
  EXPECT_DOUBLE_EQ(lux.m_ifFreq, 225.0);
  EXPECT_DOUBLE_EQ(lux.m_designSpan, 112.2);
  EXPECT_EQ(lux.m_fftSize, 256);
  EXPECT_DOUBLE_EQ(lux.m_gridStep, 1.171875);
}

TEST(HornfelsLUXCorrection, RangeSearches) {
  OpenLux lux(110e6, 150e6);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::vector<double> v;
    bool found;
    int first, last;
  } full[] = {
      {{}, false, -7, -7},                                   // untouched
      {{2, 2, 2}, false, 2, 0},                              // all equal
      {{1, 1, 1, 2, 3, 3}, true, 2, 4},
      {{1, 2}, true, 0, 1},
      {{nan, 4, 5, nan}, true, 1, 2},                        // a NaN equals its neighbour
  };
  for (const auto& c : full) {
    VecReal64 v;
    v.Import(c.v.data(), static_cast<int>(c.v.size()));
    int first = -7, last = -7;
    EXPECT_EQ(lux.FindFullRange(first, last, v), c.found) << c.v.size();
    EXPECT_EQ(first, c.first) << c.v.size();
    EXPECT_EQ(last, c.last) << c.v.size();
  }
  // First 10 and last 5 values constant: 9 to n - 5.
  const LuxResponse r;
  VecReal64 shifted(r.n);
  for (int i = 0; i < r.n; ++i) shifted[i] = r.mag[(i + r.n / 2) % r.n];
  int first = 0, last = 0;
  EXPECT_TRUE(lux.FindFullRange(first, last, shifted));
  EXPECT_EQ(first, 9);
  EXPECT_EQ(last, r.n - 5);

  const struct {
    std::vector<double> f;
    double span;
    bool found;
    int first, last;
  } span[] = {
      {{-3, -2, -1, 0, 1, 2, 3}, 4, true, 1, 5},
      {{-3, -2, -1, 0, 1, 2, 3}, 100, true, 0, 6},
      {{5, 6}, 4, false, 0, -1},
      {{-6, -5}, 4, false, 2, 1},
      {{0}, 4, false, 0, 0},
  };
  for (const auto& c : span) {
    VecReal64 f;
    f.Import(c.f.data(), static_cast<int>(c.f.size()));
    EXPECT_EQ(lux.FindSpanRange(first, last, f, c.span), c.found);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

// 18-bit word of x with Q = 65535, as the hardware loads it.
unsigned Word(double x) {
  long r = std::lround(x * 65535.0);  // half away from zero
  if (r < 0) r += 1L << 18;
  return static_cast<unsigned>(r) << 14;
}

TEST(HornfelsLUXCorrection, ApplyGivesFourBlocksTheRangeAndRawTaps) {
  OpenLux lux(110e6, 150e6);
  const LuxResponse r;
  VecUInt32 words;
  EXPECT_EQ(lux.Apply(words, 18, 80, r.bins, r.mag, r.phase), SORREL_NO_ERROR);

  // The shifted bin axis ascends from -rate/2 in steps of rate/n.
  ASSERT_EQ(lux.m_freqHz.GetSize(), r.n);
  for (int i = 0; i < r.n; ++i) EXPECT_DOUBLE_EQ(lux.m_freqHz[i], -75e6 + i * 150e6 / r.n) << i;
  // The span (+-55 MHz) lies inside the non-constant part: 9 .. n - 5.
  EXPECT_EQ(lux.m_rangeStart, 9);
  EXPECT_EQ(lux.m_rangeEnd, r.n - 5);
  // The design grid: d = 48 points either side of 225, from bin 16.
  ASSERT_EQ(lux.m_gridFreq.GetSize(), 97);
  EXPECT_DOUBLE_EQ(lux.m_gridFreq[0], 225.0 - 48 * 1.171875);
  EXPECT_EQ(lux.m_halfRe[15], 0.0);
  EXPECT_NE(lux.m_halfRe[16], 0.0);
  EXPECT_NE(lux.m_halfRe[112], 0.0);
  EXPECT_EQ(lux.m_halfRe[113], 0.0);

  VecReal64 re, im;
  lux.GetRawFilterTaps(re, im);
  ASSERT_EQ(re.GetSize(), 80);
  ASSERT_EQ(im.GetSize(), 80);
  EXPECT_EQ(std::max(re.Max(), im.Max()), 1.0);

  ASSERT_EQ(words.GetSize(), 320);
  for (int i = 0; i < 80; ++i) {
    EXPECT_EQ(words[i], Word(re[79 - i])) << i;
    EXPECT_EQ(words[80 + i], Word(im[79 - i])) << i;
    EXPECT_EQ(words[160 + i], Word(-im[79 - i])) << i;
    EXPECT_EQ(words[240 + i], Word(re[79 - i])) << i;
  }

  double gain = 0, delay = 0;
  lux.GetFilterProperties(gain, delay);
  double sre = 0, sim = 0, ire = 0, iim = 0;
  for (int i = 0; i < 80; ++i) {
    sre += re[i];
    sim += im[i];
    ire += i * re[i];
    iim += i * im[i];
  }
  EXPECT_NEAR(gain, 10 * std::log10(sre * sre + sim * sim) - 6.02059991327962, 1e-9);
  EXPECT_NEAR(delay, (sre * ire + sim * iim) / (sre * sre + sim * sim), 1e-9);
}

// The generator's result set: three response files, 80 complex taps and 320
// words; the response loads back.
TEST(IFNormalizationFilterGenerator, SavesTapsAndWords) {
  ScratchFolder folder("ifnorm_generator", ScratchFolder::kEnter);
  OpenLux lux(110e6, 150e6);
  const LuxResponse r;
  VecUInt32 words;
  lux.Apply(words, 18, 80, r.bins, r.mag, r.phase);
  lux.SaveResults();
  EXPECT_EQ(folder.Lines("NormIFFreq.txt").size(), static_cast<size_t>(r.n));
  EXPECT_EQ(folder.Lines("NormIFPha.txt").size(), static_cast<size_t>(r.n));
  EXPECT_EQ(folder.Lines("NormIFMag.txt").size(), static_cast<size_t>(r.n));
  EXPECT_EQ(folder.Lines("NormIFCoef.txt").size(), 80u);
  const auto wordLines = folder.Lines("NormIFCoefFPGA.txt");
  ASSERT_EQ(wordLines.size(), 320u);
  EXPECT_EQ(wordLines[0], std::to_string(words[0]));

  IFNormalizationFilterGenerator loaded(110, 150, 225);
  loaded.LoadResults();
  VecReal64 freq, mag, phase;
  loaded.GetFreqResp(freq, mag, phase);
  ASSERT_EQ(mag.GetSize(), r.n);
  EXPECT_DOUBLE_EQ(mag[0], r.mag[r.n / 2]);  // 16 significant digits
  EXPECT_DOUBLE_EQ(phase[r.n - 1], r.phase[r.n / 2 - 1]);
}

}  // namespace
}  // namespace Sorrel
