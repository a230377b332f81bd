/*
 * Tests the narrowband and wideband IF normalizations from a frequency response or a captured
 * record through to the packed filter words. Response supplies synthetic responses on the comb
 * grid for Apply2, while the Apply1 test builds a record from the class's own reference sequence.
 * Small derived classes open the word packing so that it can be checked on known filter values.
 * The save and load tests run in a scratch folder and expect a reloaded object to design identical
 * words.
 */
#include "scratch_folder.h"
#include "sorrel/NarrowbandIFNormalization.h"
#include "sorrel/SorrelException.h"
#include "sorrel/WidebandIFNormalization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace Sorrel {
namespace {

// The using declarations make inherited members public for the tests and add no behaviour.
class OpenNarrowband : public NarrowbandIFNormalization {
 public:
  using NarrowbandIFNormalization::GenerateFPGAFormat;
  using NarrowbandIFNormalization::NarrowbandIFNormalization;
  using NarrowbandIFNormalization::m_narrowbandNormRef0;
};

class OpenWideband : public WidebandIFNormalization {
 public:
  using WidebandIFNormalization::GenerateFPGAFormat;
  using WidebandIFNormalization::WidebandIFNormalization;
};

// Comb line spacing, about 0.0977: 2047 lines share a span of 200.
constexpr double kStep = 200.0 / 2047.0;

// A smooth response on the comb lines around centre: p lines either side.
struct Response {
  VecReal64 freq, mag, phase;
  Response(double centre, int p) : freq(2 * p), mag(2 * p), phase(2 * p) {
    // Lines sit on multiples of kStep, not on the centre. For centre 65 and p = 215, 65 / kStep =
    // 665.3 rounds up to 666, so the lines run from 451 to 880 steps, about 44.06 to 85.98.
    const double first = std::ceil(centre / kStep) * kStep - p * kStep;
    for (int i = 0; i < 2 * p; ++i) {
      const double d = first + i * kStep - centre;
      freq[i] = first + i * kStep;
      mag[i] = 0.4 * std::sin(d / 7.0) - 0.4;
      phase[i] = 3.0 * std::cos(d / 6.0);
    }
  }
};

VecReal64 Values(std::initializer_list<double> v) {
  VecReal64 out(static_cast<int>(v.size()));
  int i = 0;
  for (double x : v) out[i++] = x;
  return out;
}

TEST(NarrowbandIFNormalization, SetupGivesBothCentresAndTheCaptureLength) {
  VecReal64 centres;
  int points = 0;
  NarrowbandIFNormalization::GetSetup(centres, points);
  ASSERT_EQ(centres.GetSize(), 2);
  EXPECT_EQ(centres[0], 65.5);
  EXPECT_EQ(centres[1], 65.0);
  // 204780 is 100 periods of 2047 samples plus 80 more; the wideband 245640 below is exactly 120
  // periods.
  EXPECT_EQ(points, 204780);
  double centre = 0;
  WidebandIFNormalization::GetSetup(centre, points);
  EXPECT_EQ(centre, 80.5);
  EXPECT_EQ(points, 245640);
  WidebandIFNormalization::GetSetup(centres, points);
  EXPECT_EQ(centres[1], 80.0);
}

// Coefficients are the filter divided by 4, rounded half away from zero and
// kept as bits-wide two's-complement codes.
TEST(NarrowbandIFNormalization, WordsAreTwosComplementCodesOfAQuarterOfTheFilter) {
  OpenNarrowband nb;
  // Largest positive 18-bit code, 131071. Each filter value is written as code * 4 / q, so the
  // expected code can be read off: -2730 becomes 262144 - 2730 = 259414.
  const double q = (1 << 17) - 1;
  VecReal64 filter = Values({-2730 * 4 / q, 4 / q, -4 / q, 0.0, 2.6 * 4 / q, -2.5 * 4 / q});
  VecInt32 words;
  nb.GenerateFPGAFormat(words, filter, 18, 6);
  ASSERT_EQ(words.GetSize(), 6);
  EXPECT_EQ(words[0], 259414);
  EXPECT_EQ(words[1], 1);
  EXPECT_EQ(words[2], 262143);
  EXPECT_EQ(words[3], 0);
  EXPECT_EQ(words[4], 3);
  EXPECT_EQ(words[5], 262144 - 3);
  // Refused: 33 bits exceed a 32-bit word, and in the next call 7 taps exceed the 6 filter values.
  EXPECT_THROW(nb.GenerateFPGAFormat(words, filter, 33, 6), SorrelException);
  EXPECT_THROW(nb.GenerateFPGAFormat(words, filter, 18, 7), SorrelException);
}

TEST(WidebandIFNormalization, ATapOfOneFillsTheTopEighteenBits) {
  OpenWideband wb;
  VecCplx64 taps(3);
  taps[0] = {1.0, 0.0};
  // With 1.0 coded as 65535, the real part is exactly -1 quantum and the imaginary part is
  // 32767.5, which rounds to 32768.
  taps[1] = {-1.0 / 65535, 0.5};
  taps[2] = {0.0, 0.0};
  VecUInt32 words;
  wb.GenerateFPGAFormat(words, taps, 18, 3, true);
  // Three taps give four blocks of three words. Tap order is reversed within a block, so tap 0
  // lands at index 2 and tap 1 stays in the middle.
  ASSERT_EQ(words.GetSize(), 12);
  EXPECT_EQ(words[2], 1073725440u);                 // tap 0, last in the real block
  EXPECT_EQ(words[1], ((1u << 18) - 1) << 14);      // -1 quantum
  EXPECT_EQ(words[6 + 1], 32768u << 14);            // imaginary 0.5 in block 2
  EXPECT_EQ(words[3 + 1], (262144u - 32768u) << 14);  // negated in block 1
}

TEST(WidebandIFNormalization, WidthsAboveEighteenBitsAreRefused) {
  WidebandIFNormalization wb(1);
  const Response r(80.0, 584);
  VecUInt32 words;
  try {
    wb.Apply2(words, 19, 80, 1, r.freq, r.mag, r.phase, 1000.0, FREQ_BAND_LOW);
    FAIL() << "no exception";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_INVALID_INPUT_PARAMETER);
  }
  EXPECT_EQ(wb.Apply2(words, 18, 80, 1, r.freq, r.mag, r.phase, 1000.0, FREQ_BAND_LOW), SORREL_NO_ERROR);
  EXPECT_EQ(words.GetSize(), 320);
  // An 18-bit code at the top of a 32-bit word leaves the low 14 bits zero.
  for (int i = 0; i < words.GetSize(); ++i) EXPECT_EQ(words[i] & 0x3FFFu, 0u);
}

// The external table's gain at the RF centre comes back with the words.
TEST(IFNormalizationExternalTable, GainAtTheCentreComesBackFromApply2) {
  const VecReal64 none;
  NarrowbandIFNormalization nb(1);
  ASSERT_EQ(nb.SetExternalCorrectionTables(Values({980, 1020}), Values({0, -12}), true, none, none, false, none,
                                           none, false, 12.0, 80.0),
            SORREL_NO_ERROR);
  EXPECT_NEAR(nb.GetCorrectionTableGainAtCF(1000.0, FREQ_BAND_LOW), -6.0, 9e-6);
  const Response r(65.0, 215);
  VecInt32 words;
  double gain = 0;
  nb.Apply2(words, gain, 18, 100, 1, r.freq, r.mag, r.phase, 1000.0, FREQ_BAND_LOW);
  EXPECT_NEAR(gain, -6.0, 1e-5);
  ASSERT_EQ(words.GetSize(), 100);
  // Two's-complement codes are stored as non-negative numbers below 2^18 = 262144.
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(words[i] >= 0 && words[i] < 262144);

  WidebandIFNormalization wb(1);
  wb.SetExternalCorrectionTables(Values({945, 1055}), Values({0, 12}), true, none, none, false, none, none, false,
                                 12.0, 80.0);
  const Response w(80.0, 584);
  VecUInt32 wbWords;
  wb.Apply2(wbWords, gain, 18, 80, 1, w.freq, w.mag, w.phase, 1000.0, FREQ_BAND_LOW);
  // 1000 is midway between 945 and 1055, hence half of 12. gain still held about -6 before this
  // call, so a call that left it alone would fail here.
  EXPECT_NEAR(gain, 6.0, 1e-5);
}

// A record of the reference as a flat IF delivers it: a flat response, so
// any positive limit that small is broken and limits of 0 are not checked.
TEST(NarrowbandIFNormalization, Apply1LimitsAndRecordChecks) {
  const int blocks = 3, n = blocks * 2047 + 80;
  // Distance from the centre up to the next comb line: 65.5 / kStep = 670.4 rounds up to 671, at
  // 65.559, which leaves about 0.059.
  const double offset = std::ceil(65.5 / kStep) * kStep - 65.5;
  VecReal32 record(n);
  for (int i = 0; i < n; ++i) {
    const Cplx64 r = OpenNarrowband::m_narrowbandNormRef0[i % 2047];
    const double a = 2 * M_PI * (75.0 + offset) * i / 100.0;
    // Real part of the reference sample times exp(ja). The reference repeats every 2047 samples
    // while the carrier phase runs on through the whole record.
    record[i] = static_cast<float>(r.re * std::cos(a) - r.im * std::sin(a));
  }
  NarrowbandIFNormalization nb;
  VecReal64 freq, mag, phase;
  EXPECT_EQ(nb.Apply1(freq, mag, phase, record, 0, 0.0, 0.0), SORREL_NO_ERROR);
  ASSERT_EQ(freq.GetSize(), 430);
  EXPECT_LT(mag.Max() - mag.Min(), 0.02);
  // A broken limit comes back as a return code, not as an exception, so the caller still gets the
  // response.
  EXPECT_EQ(nb.Apply1(freq, mag, phase, record, 0, 1e-9, 0.0), SORREL_NB_APPLY_LIMIT);
  EXPECT_EQ(freq.GetSize(), 430);  // filled even so

  // One sample short of a single period plus 80.
  record.Resize(2047 + 79);
  EXPECT_THROW(nb.Apply1(freq, mag, phase, record, 0), SorrelException);
}

// Saved, loaded into a fresh object and designed again: the same words;
// the files hold one value a line.
TEST(NarrowbandIFNormalization, ResultsSaveAndLoadBack) {
  // SaveResults and LoadResults take no path and use the current folder, so the test enters a
  // scratch folder first.
  ScratchFolder folder("ifnorm_nb", ScratchFolder::kEnter);
  NarrowbandIFNormalization nb;
  const Response r(65.5, 215);
  VecInt32 words, again;
  nb.Apply2(words, 18, 80, 0, r.freq, r.mag, r.phase, 1000.0, FREQ_BAND_LOW);
  nb.SaveResults();
  for (const char* name : {"NBIFFreq.txt", "NBIFPha.txt", "NBIFMag.txt"})
    EXPECT_EQ(folder.Lines(name).size(), 430u) << name;
  EXPECT_EQ(folder.Lines("NBIFCoef.txt").size(), 80u);
  ASSERT_EQ(folder.Lines("NBIFCoefFPGA.txt").size(), 80u);

  NarrowbandIFNormalization loaded;
  loaded.LoadResults();
  // This Apply takes no record and designs from the loaded response. Equal words require the text
  // files to keep enough digits.
  loaded.Apply(again, 18, 80);
  ASSERT_EQ(again.GetSize(), 80);
  for (int i = 0; i < 80; ++i) EXPECT_EQ(again[i], words[i]) << i;
}

TEST(WidebandIFNormalization, ResultsSaveAndLoadBack) {
  ScratchFolder folder("ifnorm_wb", ScratchFolder::kEnter);
  WidebandIFNormalization wb;
  const Response r(80.5, 584);
  VecUInt32 words, again;
  wb.Apply2(words, 18, 64, 0, r.freq, r.mag, r.phase, 1000.0, FREQ_BAND_LOW);
  wb.SaveResults();
  EXPECT_EQ(folder.Lines("WBIFMag.txt").size(), 1168u);
  EXPECT_EQ(folder.Lines("WBIFCoef.txt").size(), 64u);
  // Four words for each of the 64 taps.
  EXPECT_EQ(folder.Lines("WBIFCoefFPGA.txt").size(), 256u);
  WidebandIFNormalization loaded;
  loaded.LoadResults();
  VecReal64 f, m, p;
  // The loaded response is read back and passed to Apply2 with the first design's arguments, so a
  // difference in the words can only come from the files.
  loaded.GetFreqResp(f, m, p);
  loaded.Apply2(again, 18, 64, 0, f, m, p, 1000.0, FREQ_BAND_LOW);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(again[i], words[i]) << i;
}

}  // namespace
}  // namespace Sorrel
