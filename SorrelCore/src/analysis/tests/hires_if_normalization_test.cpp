#include "scratch_folder.h"
#include "sorrel/HiResIFNormalization.h"
#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace Sorrel {
namespace {

class OpenHiRes : public HiResIFNormalization {
 public:
  using HiResIFNormalization::GenerateFPGAFormat;
  using HiResIFNormalization::m_calCenFreq;
  using HiResIFNormalization::m_combStep;
  using HiResIFNormalization::m_filterOut;
  using HiResIFNormalization::m_gridIndex;
  using HiResIFNormalization::m_ifFreq;
  using HiResIFNormalization::m_HiResNormRef;
  using HiResIFNormalization::m_sampRate;
};

// y less its least-squares line over the index.
std::vector<double> LessLine(const std::vector<double>& y) {
  const double n = static_cast<double>(y.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < y.size(); ++i) {
    sx += i;
    sy += y[i];
    sxx += 1.0 * i * i;
    sxy += i * y[i];
  }
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), intercept = (sy - slope * sx) / n;
  std::vector<double> out(y.size());
  for (size_t i = 0; i < y.size(); ++i) out[i] = y[i] - intercept - slope * i;
  return out;
}

double RippleDb(double d) { return 0.3 * std::sin(d / 0.05) - 0.4 * d; }
double RippleDeg(double d) { return 2.0 * std::cos(d / 0.07); }

// Two periods of the reference tones around the calibration centre of
// acquisition (a, b), each tone changed by the IF ripple at its IF
// frequency, plus a delay.
VecCplx32 Record(double a, double b) {
  const double step = 50.0 / 16383, rate = 0.78125;
  const double ifFreq = 100 - b, cal = ifFreq - 70 + a;
  const int grid = static_cast<int>(std::ceil(cal / step));
  const int L = 16383, first = static_cast<int>(OpenHiRes::m_HiResNormRef[2 * 453]);
  std::vector<std::complex<double>> x(2 * L);
  for (int t = -103; t < 103; ++t) {
    const int k = grid + t;
    const double fbb = k * step - cal;
    const double d = fbb;  // IF offset from the IF centre
    const double magDb = OpenHiRes::m_HiResNormRef[2 * (k - first)] + RippleDb(d);
    const double pha = OpenHiRes::m_HiResNormRef[2 * (k - first) + 1] + RippleDeg(d) * M_PI / 180 -
                       2 * M_PI * 1.3 * fbb;
    const std::complex<double> c = std::polar(std::pow(10.0, magDb / 20) * 1e3 / L, pha);
    for (int n = 0; n < 2 * L; ++n) x[n] += c * std::polar(1.0, 2 * M_PI * fbb * n / rate);
  }
  VecCplx32 iq(2 * L);
  for (int n = 0; n < 2 * L; ++n) iq[n] = {static_cast<float>(x[n].real()), static_cast<float>(x[n].imag())};
  return iq;
}

TEST(HiResIFNormalization, SetUpOfTheTwoAcquisitions) {
  VecReal64 a, b;
  int samples = 0;
  HiResIFNormalization::GetSetup(a, b, samples);
  ASSERT_EQ(a.GetSize(), 2);
  ASSERT_EQ(b.GetSize(), 2);
  EXPECT_EQ(a[1], 15.5);
  EXPECT_EQ(b[0], 30.125);
  EXPECT_EQ(b[1], 29.875);
  EXPECT_EQ(samples, 163830);
}

// The estimate against the tabled tones: 206 tones 50/16383 apart, the
// ripple against the strongest tone and the phase ripple without its line.
TEST(HiResIFNormalization, Apply1RecoversTheRippleAtTheTones) {
  OpenHiRes norm;
  VecReal64 freq, mag, phase;
  EXPECT_EQ(norm.Apply1(freq, mag, phase, Record(15, 30.125), 15, 30.125, 0, 0), SORREL_NO_ERROR);
  EXPECT_DOUBLE_EQ(norm.m_ifFreq, 69.875);
  EXPECT_DOUBLE_EQ(norm.m_calCenFreq, 14.875);
  ASSERT_EQ(freq.GetSize(), 206);
  const double step = 50.0 / 16383;
  const double shift = norm.m_gridIndex * step - 14.875;
  EXPECT_GE(shift, 0.0);
  std::vector<double> wantDb, wantDeg;
  for (int i = 0; i < 206; ++i) {
    EXPECT_NEAR(freq[i], 69.875 - 103 * step + shift + i * step, 1e-9);
    const double d = freq[i] - 69.875;
    wantDb.push_back(RippleDb(d));
    wantDeg.push_back(RippleDeg(d));
  }
  double top = wantDb[0];
  for (double v : wantDb) top = std::max(top, v);
  const std::vector<double> wantRipple = LessLine(wantDeg);
  for (int i = 0; i < 206; ++i) {
    EXPECT_NEAR(mag[i], wantDb[i] - top, 1e-3) << i;
    EXPECT_NEAR(phase[i], wantRipple[i], 1e-2) << i;
  }
  // A magnitude limit below the ripple's range: 8020, outputs filled.
  VecReal64 f2, m2, p2;
  EXPECT_EQ(norm.Apply1(f2, m2, p2, Record(15, 30.125), 15, 30.125, 0.1, 0), SORREL_NB_APPLY_LIMIT);
  EXPECT_EQ(m2.GetSize(), 206);
}

// A response on a 0.01 MHz axis around 70 MHz and a second one moved by an
// offset and a phase line over the same axis: the join is the first one
// (magnitude against its maximum, phase without its line).
TEST(HiResIFNormalization, Apply2RemovesTheOffsetAndPhaseLineOfTheSecond) {
  const int n = 81;
  VecReal64 f(n), m1(n), p1(n);
  for (int i = 0; i < n; ++i) {
    f[i] = 69.6 + 0.01 * i;
    m1[i] = 0.2 * std::sin(i / 7.0);
    p1[i] = 3.0 * std::cos(i / 9.0);
  }
  const struct {
    double offset, slope, intercept;
  } cases[] = {{0, 0, 0}, {0.7, 0.02, 0.3}};
  for (const auto& c : cases) {
    VecReal64 m2 = m1, p2 = p1;
    for (int i = 0; i < n; ++i) {
      m2[i] += c.offset;
      p2[i] += c.slope * i + c.intercept;
    }
    HiResIFNormalization norm;
    VecReal64 freq, mag, phase;
    EXPECT_EQ(norm.Apply2(freq, mag, phase, f, m1, p1, f, m2, p2), SORREL_NO_ERROR);
    ASSERT_EQ(freq.GetSize(), n);
    ASSERT_EQ(phase.GetSize(), n);
    const double top = m1.Max();
    const std::vector<double> ripple = LessLine(std::vector<double>(&p1[0], &p1[0] + n));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(freq[i], f[i]);
      EXPECT_NEAR(mag[i], m1[i] - top, 1e-12) << c.offset << " " << i;
      EXPECT_NEAR(phase[i], ripple[i], 1e-9) << c.offset << " " << i;
    }
  }
  // A second response that does not reach over the overlap is refused.
  VecReal64 shortF = f, freq, mag, phase;
  shortF += 0.3;
  EXPECT_THROW(HiResIFNormalization().Apply2(freq, mag, phase, f, m1, p1, shortF, m1, p1), SorrelException);
}

// The 128 taps around the middle, not normalised: real parts then negated
// imaginary parts as 32-bit codes in natural order.
TEST(HiResIFNormalization, CentreTapsAsTwoBlocksOfCodes) {
  OpenHiRes norm;
  VecCplx64 taps(376);
  for (int i = 0; i < 376; ++i) taps[i] = {std::sin(i * 0.1) * 0.5, std::cos(i * 0.07) * 0.25};
  taps[124] = {-1.0, 1.0};
  VecUInt32 words;
  norm.GenerateFPGAFormat(words, taps, 32, 128);
  ASSERT_EQ(words.GetSize(), 256);
  EXPECT_EQ(words[0], 0xC0000001u);    // -1 * (2^30 - 1)
  EXPECT_EQ(words[128], 0xC0000001u);  // -(1.0)
  const double Q = 1073741823.0;
  for (int i = 1; i < 128; ++i) {
    const long re = std::lround(taps[124 + i].re * Q), im = std::lround(-taps[124 + i].im * Q);
    EXPECT_EQ(words[i], static_cast<unsigned>(re < 0 ? re + (1LL << 32) : re)) << i;
    EXPECT_EQ(words[128 + i], static_cast<unsigned>(im < 0 ? im + (1LL << 32) : im)) << i;
  }
  VecUInt32 tooMany;
  EXPECT_THROW(norm.GenerateFPGAFormat(tooMany, taps, 32, 400), SorrelException);
}

// A flat-phase response with a gentle tilt around the IF of the second
// acquisition: the complex filter has 256 + 121 - 1 taps, 2 x 128 words come
// out, and an external table 999/1001 (0 and 12 dB) gives 6 dB at 1000 MHz.
TEST(HiResIFNormalization, Apply3DesignsFromTheCutResponse) {
  const int n = 161;
  VecReal64 f(n), m(n), p(n);
  for (int i = 0; i < n; ++i) {
    f[i] = 69.9 + i * (50.0 / 16383);
    m[i] = -0.5 * (f[i] - 70.125);
    p[i] = 0.5 * std::sin(i / 11.0);
  }
  OpenHiRes norm;
  VecUInt32 words;
  EXPECT_EQ(norm.Apply3(words, 32, 128, 29.875, f, m, p, 200, FREQ_BAND_LOW), SORREL_NO_ERROR);
  EXPECT_EQ(norm.m_filterOut.GetSize(), 376);
  EXPECT_EQ(words.GetSize(), 256);
  double gain = 0, delay = 0;
  norm.GetFilterProperties(gain, delay);
  EXPECT_NEAR(delay, 63.5, 2.0);  // the main lobe sits in the middle of the 128 taps

  const VecReal64 none;
  VecReal64 tf(2), tv(2);
  tf[0] = 999;
  tf[1] = 1001;
  tv[0] = 0;
  tv[1] = 12;
  ASSERT_EQ(norm.SetExternalCorrectionTables(tf, tv, true, none, none, false, none, none, false, 12, 80),
            SORREL_NO_ERROR);
  double ext = 0;
  EXPECT_EQ(norm.Apply3(words, ext, 32, 128, 29.875, f, m, p, 1000, FREQ_BAND_LOW), SORREL_NO_ERROR);
  EXPECT_NEAR(ext, 6.0, 1e-5);

  // A response that does not cover the design span and two points more.
  VecReal64 narrowF(10), narrowM(10), narrowP(10);
  for (int i = 0; i < 10; ++i) {
    narrowF[i] = 70.1 + i * 0.003;
    narrowM[i] = narrowP[i] = 0;
  }
  EXPECT_THROW(norm.Apply3(words, 32, 128, 29.875, narrowF, narrowM, narrowP, 200, FREQ_BAND_LOW),
               SorrelException);
}

// Saved and loaded back: the "Pha" file holds the magnitude, the "Mag" file
// the phase.
TEST(HiResIFNormalization, ResultFilesSwapTheirNamesBothWays) {
  ScratchFolder folder("ifnorm_hires", ScratchFolder::kEnter);
  const int n = 161;
  VecReal64 f(n), m(n), p(n);
  for (int i = 0; i < n; ++i) {
    f[i] = 69.9 + i * (50.0 / 16383);
    m[i] = -0.25 * i / n;
    p[i] = 1.0 + 0.001 * i;
  }
  OpenHiRes norm;
  VecUInt32 words;
  norm.Apply3(words, 18, 64, 29.875, f, m, p, 200, FREQ_BAND_LOW);
  norm.SaveResults();
  EXPECT_EQ(folder.Lines("NB1MHzIFPha.txt")[1], "         1        " + [&] {
    char text[40];
    std::snprintf(text, sizeof text, "%.16g", m[1]);
    return std::string(text);
  }());
  EXPECT_EQ(folder.Lines("NB1MHzIFCoef.txt").size(), 64u);
  EXPECT_EQ(folder.Lines("NB1MHzIFCoefFPGA.txt").size(), 128u);
  HiResIFNormalization loaded;
  loaded.LoadResults();
  loaded.SaveResults();  // the same three files again from the loaded vectors
  EXPECT_EQ(folder.Lines("NB1MHzIFMag.txt")[5], [&] {
    char text[60];
    std::snprintf(text, sizeof text, "%10d        %.16g", 5, p[5]);
    return std::string(text);
  }());
}

}  // namespace
}  // namespace Sorrel
