// The pilots: the SYNC-UL table, the SYNC-DL and SYNC-UL searches, the
// decoding of the UpPTS, the arithmetic of the SYNC-DL frequency and phase
// estimate with its phase quadruples, the midamble rotations of the DwPTS
// phase reference, the pilot constellations and the QPSK derotation.

#include "TDSCDMA_CodeTables.h"
#include "TDSCDMA_PilotSearch.h"
#include "TDSCDMA_SyncDlPhase.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "tdscdma_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

using namespace Sorrel;
using C = std::complex<double>;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kSpc = 3;

C ComplexAt(const VecCplx32& v, int k) { return {v[k].re, v[k].im}; }

// n samples of seeded complex noise of the given rms (0: all zero).
VecCplx32 Floor(int n, float rms, unsigned seed = 7) {
  std::mt19937 generator(seed);
  // The rms is that of the complex sample, so each component gets rms / sqrt(2). The braces fix
  // the order of the draws, real part first, which keeps a seeded record the same everywhere.
  std::normal_distribution<float> normal(0.0f, rms / std::sqrt(2.0f));
  VecCplx32 x(n);
  for (int k = 0; k < n; ++k) x[k] = rms > 0 ? Cplx32{normal(generator), normal(generator)} : Cplx32{0, 0};
  return x;
}

// Chip i of chips times gain added at sample at + 3 i (one sample a chip,
// the two between untouched): only the sample phase of at matches.
void Place(VecCplx32& x, const VecCplx32& chips, int at, C gain = 1.0) {
  for (int i = 0; i < chips.GetSize(); ++i) {
    const C c = ComplexAt(chips, i) * gain;
    // The chip is added to what is there, so pilots can lie on noise or on each other. The record
    // must reach at + 3 * (chips - 1): 64 chips placed at 300 end at sample 489.
    x[at + kSpc * i] = {x[at + kSpc * i].re + static_cast<float>(c.real()),
                        x[at + kSpc * i].im + static_cast<float>(c.imag())};
  }
}

VecCplx32 SyncDl(int code) {
  VecCplx32 v(tds::kSyncDlChips);
  tds::GenSyncDLCode(code, v);
  return v;
}

VecCplx32 SyncUl(int code) {
  VecCplx32 v(tds::kSyncUlChips);
  // The check sits in the helper so that a test using a code the table does not hold fails with
  // that code's number, not with a puzzling search result.
  EXPECT_TRUE(tds::GenSyncULCode(code, v)) << code;
  return v;
}

// The angle of a within (-pi, pi] of b.
double AngleBetween(double a, double b) { return std::remainder(a - b, 2 * kPi); }

}  // namespace

TEST(TdscdmaSyncUlTable, HoldsOnlyTheRowsOfItsDataFile) {
  struct Case {
    int code;
    bool held;
  };
  // The cases cover both ends of the range, the numbers just outside it, and neighbours of the
  // held codes.
  const Case cases[] = {{0, true},    {1, true},    {2, true},    {255, true}, {3, false},
                        {8, false},   {254, false}, {-1, false},  {256, false}};
  for (const Case& c : cases) EXPECT_EQ(tds::HasSyncULCode(c.code), c.held) << c.code;
  // Counting over the whole range shows that no code is held beyond the four listed above: 0, 1, 2
  // and 255.
  int held = 0;
  for (int n = 0; n < tds::kSyncUlCodes; ++n) held += tds::HasSyncULCode(n);
  EXPECT_EQ(held, 4);
}

TEST(TdscdmaSyncUlTable, ChipsFollowTheWordsAndTheComplexChipRule) {
  // Code 0 starts with binary 1100 (C1...): j*s0, -s1, -j*s2, s3.
  VecCplx32 v = SyncUl(0);
  // 1100 gives the signs 1, 1, -1, -1, so the chips are j, -1, -j * -1 = j and -1.
  const C first[4] = {{0, 1}, {-1, 0}, {0, 1}, {-1, 0}};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(ComplexAt(v, k), first[k]) << k;
  // Code 255 ends with binary 0011 (...D3).
  v = SyncUl(255);
  // 0011 gives the signs -1, -1, 1, 1, so the chips are -j, 1, -j and 1.
  const C last[4] = {{0, -1}, {1, 0}, {0, -1}, {1, 0}};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(ComplexAt(v, 124 + k), last[k]) << k;
  // A code the table does not hold leaves the output alone.
  VecCplx32 untouched(tds::kSyncUlChips);
  untouched.SetZero();
  EXPECT_FALSE(tds::GenSyncULCode(3, untouched));
  EXPECT_EQ(ComplexAt(untouched, 0), C(0, 0));
}

TEST(TdscdmaPilotSearch, FindsTheSyncDlCodeAndItsSampleExactly) {
  for (const int code : {0, 17, 31}) {
    // Three successive starts cover the three sample phases of a chip. As the pilot fills one
    // sample in three, a search that tried a single phase would miss two of them.
    for (const int start : {300, 301, 302}) {
      TDSCDMA_Analysis analysis;
      TDSCDMA_AnalysisProbe probe(analysis);
      probe.PhyRx() = Floor(1200, 0.05f);
      // The phase of 0.7 radians shows that the search does not depend on the carrier phase.
      Place(probe.PhyRx(), SyncDl(code), start, std::polar(1.0, 0.7));
      // The code is both input and output: -1 asks for a search over the SYNC-DL codes, and the
      // one found is written back. The second search below asks for that code by number and must
      // give the same start.
      int found = -1;
      EXPECT_EQ(probe.SyncDlSearch(240, 600, found), start) << code;
      EXPECT_EQ(found, code);
      found = code;
      EXPECT_EQ(probe.SyncDlSearch(240, 600, found), start) << code;
      EXPECT_EQ(found, code);
    }
  }
}

TEST(TdscdmaPilotSearch, WindowsAndCodesThatFindNothing) {
  struct Case {
    const char* what;
    // Both ends are inclusive: 300 to 300 + 65 * 3 - 1 holds 195 samples, or 65 chips, and leaves
    // 65 - 64 = 1 lag. That lag is at once peak and mean, so no peak can stand out.
    int first, last, code;
    int expected;  // start sample, -1 not found
  };
  // SYNC-DL code 9 at sample 300; the window is cut to whole chips and
  // needs one lag beyond the 64 chips of the code.
  const Case cases[] = {
      {"64 chips hold no lag", 300, 300 + 64 * 3 - 1, -1, -1},
      {"one lag is its own mean", 300, 300 + 65 * 3 - 1, -1, -1},
      {"a window a chip early", 297, 300 + 128 * 3, -1, 300},
      {"clamped to the record", -500, 100000, -1, 300},
      {"the code asked for", 240, 600, 9, 300},
      {"a code above 31", 240, 600, 32, -1},
      {"a code far above", 240, 600, 1000, -1},
      {"an empty window", 600, 240, -1, -1},
  };
  for (const Case& c : cases) {
    TDSCDMA_Analysis analysis;
    TDSCDMA_AnalysisProbe probe(analysis);
    probe.PhyRx() = Floor(1200, 0.05f);
    Place(probe.PhyRx(), SyncDl(9), 300);
    // The search overwrites its code argument, so it works on a copy and the table row stays as it
    // is.
    int code = c.code;
    EXPECT_EQ(probe.SyncDlSearch(c.first, c.last, code), c.expected) << c.what;
    // When nothing is found the code comes back as -1, even if a particular code such as 32 was
    // asked for. A caller must not expect its request to survive.
    EXPECT_EQ(code, c.expected >= 0 ? 9 : -1) << c.what;
  }
  // A record without signal has a flat (zero) correlation.
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  probe.PhyRx() = Floor(1200, 0.0f);
  int code = -1;
  EXPECT_EQ(probe.SyncDlSearch(0, 1199, code), -1);
}

TEST(TdscdmaPilotSearch, WindowIsClampedAndCutToWholeChips) {
  struct Case {
    int first, last;
    // From 0 to 999 there are 333 whole chips, so the last sample is 998 and the lags are 333 - 64
    // = 269. From 10, one sample less than 65 chips cuts the window to 64 chips, ending at 10 +
    // 192 - 1 = 201.
    int wantFirst, wantLast, chips, lags;
  };
  // A record of 1000 samples; the SYNC-DL needs 65 chips for one lag, the
  // SYNC-UL 129.
  const Case cases[] = {
      {0, 999, 0, 998, 333, 269},       {-50, 2000, 0, 998, 333, 269}, {10, 10 + 3 * 65 - 1, 10, 204, 65, 1},
      {10, 10 + 3 * 65 - 2, 10, 201, 64, 0}, {500, 400, 500, 499, 0, -64},
  };
  const VecCplx32 record = Floor(1000, 0.0f);
  for (const Case& c : cases) {
    SyncDLSearcher searcher(record);
    EXPECT_EQ(searcher.SetWindow(c.first, c.last), c.lags >= 1) << c.first << " " << c.last;
    EXPECT_EQ(searcher.first(), c.wantFirst);
    EXPECT_EQ(searcher.last(), c.wantLast);
    EXPECT_EQ(searcher.chipCount(), c.chips);
    // The lag count is not held at zero: the reversed window has 0 chips and therefore -64 lags.
    // Code using it has to test for at least 1, not for nonzero.
    EXPECT_EQ(searcher.lagCount(), c.lags);
    EXPECT_EQ(searcher.tooShort(), c.lags < 1);
  }
  SyncULSearcher searcher(record);
  // The SYNC-UL has 128 chips, so 384 samples leave no lag and 387 leave one.
  EXPECT_FALSE(searcher.SetWindow(0, 3 * 128 - 1));
  EXPECT_TRUE(searcher.SetWindow(0, 3 * 129 - 1));
}

TEST(TdscdmaPilotSearch, EqualPeaksKeepTheLowerCode) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  probe.PhyRx() = Floor(1500, 0.0f);
  // The higher code comes first in the record. Finding sample 900 therefore shows that the lower
  // code decides a tie and not the earlier position. The silent floor keeps the two peaks equal.
  Place(probe.PhyRx(), SyncDl(5), 300);
  Place(probe.PhyRx(), SyncDl(2), 900);
  int code = -1;
  EXPECT_EQ(probe.SyncDlSearch(0, 1499, code), 900);
  EXPECT_EQ(code, 2);
}

TEST(TdscdmaPilotSearch, SyncUlByCodeOrByTheGroupOfTheSyncDl) {
  struct Case {
    // A code from 0 up asks for that code. A negative one asks for a group of eight: -1 is group 0
    // with codes 0 to 7, -2 is group 1, and -32 is group 31 with codes 248 to 255.
    int placed, code;
    int expected;  // code found, -1 none
  };
  const Case cases[] = {
      {2, 2, 2},     {2, -1, 2},    {1, -1, 1},   {255, -32, 255}, {255, 255, 255},
      {2, -2, -1},   // group 1 (codes 8..15): none held
      {2, 3, -1},    // not held
      {2, -33, -1},  // no group 32
      {2, 256, -1},  {2, -1000, -1},
  };
  for (const Case& c : cases) {
    TDSCDMA_Analysis analysis;
    TDSCDMA_AnalysisProbe probe(analysis);
    probe.PhyRx() = Floor(1200, 0.05f);
    Place(probe.PhyRx(), SyncUl(c.placed), 301);
    int code = c.code;
    // The search has to run in a statement of its own, since it replaces the requested code with
    // the one found, which is checked next.
    const int position = probe.SyncUlSearch(200, 1000, code);
    EXPECT_EQ(code, c.expected) << c.placed << " asked " << c.code;
    EXPECT_EQ(position, c.expected >= 0 ? 301 : -1) << c.placed << " asked " << c.code;
  }
}

TEST(TdscdmaUpPts, DecodingStatusesCodesAndTimingErrors) {
  struct Case {
    const char* what;
    bool active, autoDetect;
    // With auto detection the group number picks the codes and syncUl is ignored: group 1 covers
    // codes 0 to 7, so code 2 is found although 0 was set. Without it, syncUl names the one code
    // to look for.
    int codeGroupNumber, syncUl, delta;
    const char* text;
    // Two outcomes differ here: -1000 means that no search was made, -1 that one was made and
    // found nothing.
    int detected, timingError;  // -1000: not written
  };
  const Case cases[] = {
      {"inactive UpPTS", false, false, 1, 2, 0, "Timeslot not active", -1000, -1000},
      {"auto without SYNC-DL", true, true, -1000, 2, 0, "Auto detection requires DwPts", -1000, -1000},
      {"another code set", true, false, 1, 1, 0, "Unable to decode Uplink pilot", -1, -1000},
      {"a code the table lacks", true, false, 1, 7, 0, "Unable to decode Uplink pilot", -1, -1000},
      {"nominal chip 1056", true, false, 1, 2, 0, "", 2, 0},
      {"group of SYNC-DL 0", true, true, 1, 0, 5, "", 2, 5},
      {"earliest", true, true, 1, 0, -16, "", 2, -16},
      {"latest", true, false, 1, 2, 15, "", 2, 15},
      {"too late", true, false, 1, 2, 40, "Unable to decode Uplink pilot", -1, -1000},
  };
  // The sample where the subframe starts. The nominal UpPTS code then begins at 900 + 3 * 1056 =
  // 4068.
  const int w = 900;
  for (const Case& c : cases) {
    TDSCDMA_Analysis analysis;
    TDSCDMA_AnalysisProbe probe(analysis);
    // 1400 chips after the start are enough for the latest case, whose code ends at chip 1056 + 40
    // + 127 = 1223. That case therefore fails because it lies outside the search window, not
    // because the record ends.
    probe.PhyRx() = Floor(w + kSpc * 1400, 0.05f);
    Place(probe.PhyRx(), SyncUl(2), w + kSpc * (1056 + c.delta), std::polar(1.0, -2.0));
    probe.SetSlotActive(kTdsSlotUpPts, c.active);
    analysis.SetFlagAutoDetect(c.autoDetect);
    analysis.SetSyncUL(c.syncUl);
    analysis.autoP.codeGroupNumber = c.codeGroupNumber;
    probe.DecodeUpPts(w);
    const TDSCDMA_Results& r = *analysis.GetResults();
    EXPECT_STREQ(r.statusText[kTdsSlotUpPts], c.text) << c.what;
    EXPECT_EQ(analysis.autoP.detectedSyncUl, c.detected) << c.what;
    EXPECT_EQ(analysis.autoP.syncUlDetected, c.detected >= 0) << c.what;
    // The error is in whole chips, positive for a late pilot. It keeps its -1000 fill whenever no
    // code was decoded.
    EXPECT_EQ(r.timingErrorChips[kTdsSlotUpPts], static_cast<float>(c.timingError)) << c.what;
    if (c.detected >= 0) {
      // The position counts samples from the start of the record, not of the subframe: 16 chips
      // early gives 4068 - 48 = 4020.
      EXPECT_EQ(analysis.autoP.upPtsPosition, w + kSpc * (1056 + c.delta)) << c.what;
    }
  }
}

TEST(TdscdmaSyncDlPhase, RecordFrequencyFromTheFiveSubframes) {
  struct Case {
    float f[tds::kSyncDlSubframes];
    // Each expected value is the mean of its five frequencies, for instance (100 + 102 + 98 + 101
    // + 99) / 5 = 100.
    float expected;
  };
  const Case cases[] = {
      {{100, 102, 98, 101, 99}, 100},
      {{5, -5, 4, -4, 0}, 0},
      {{-300, -301, -299, -300, -300}, -300},
      {{0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    // The start at -1 cannot be a spread, so the check below also shows that the output was
    // written.
    float spread = -1;
    EXPECT_NEAR(tds::CombineSubframeFrequencies(c.f, spread), c.expected, 1e-4) << c.f[0];
    EXPECT_GE(spread, 0.0f);
  }
}

TEST(TdscdmaSyncDlPhase, SampleStandardDeviationAndItsShortInputs) {
  const float x[] = {1, 2, 3, 4};
  float mean = -7;
  // The squared distances from the mean 2.5 add up to 5 and are divided by n - 1 = 3, not by 4.
  EXPECT_NEAR(tds::stdDev(x, 4, mean), std::sqrt(5.0 / 3.0), 1e-6);
  EXPECT_FLOAT_EQ(mean, 2.5f);
  mean = -7;
  // One value has no sample deviation: the result is 0 and the mean is left alone, so a caller
  // must not read it.
  EXPECT_EQ(tds::stdDev(x, 1, mean), 0.0f);
  EXPECT_EQ(mean, -7.0f);
}

TEST(TdscdmaSyncDlPhase, PhaseLineOfAToneAtTheChipRate) {
  VecReal32 phase(58);
  // Element i carries the phase of chip i + 1. The fitted phase of 0.3 thus belongs to the chip
  // before the first element, not to element 0.
  for (int i = 0; i < 58; ++i) phase[i] = static_cast<float>(0.3 + 2 * kPi * 250.0 * (i + 1) / 1.28e6);
  float f = 0, p = 0;
  tds::FitFreqPhase(phase, 1.28e6f, f, p);
  EXPECT_NEAR(f, 250.0f, 0.5f);
  EXPECT_NEAR(p, 0.3f, 1e-4f);
  VecReal32 s, c;
  tds::PhaseStepSinCos(s, c, phase);
  // 58 phases have 57 steps between them. On a straight line each step is the same, 2 pi * 250 /
  // 1.28e6, or about 0.0012 radians, so the first and the last can be checked alike.
  ASSERT_EQ(s.GetSize(), 57);
  EXPECT_NEAR(s[0], std::sin(2 * kPi * 250.0 / 1.28e6), 1e-6);
  EXPECT_NEAR(c[56], std::cos(2 * kPi * 250.0 / 1.28e6), 1e-6);
}

TEST(TdscdmaSyncDlPhase, QuadrupleOfEveryPatternAndPosition) {
  // Five subframes from position k of each two-quadruple pattern, with a
  // carrier phase and a residual frequency step between subframes.
  for (int row = 0; row < 4; ++row) {
    for (int k = 0; k < 4; ++k) {
      float p[tds::kSyncDlSubframes];
      for (int j = 0; j < tds::kSyncDlSubframes; ++j)
        p[j] = tds::QuadruplePatternPhase(row, k + j) + 2.0f + 0.25f * static_cast<float>(j);
      // The constant 2.0 and the ramp of 0.25 a subframe must not affect the result, so the
      // detection has to rest on how the phase steps differ from one another.
      const tds::PhaseQuadruple q = tds::DetectPhaseQuadruple(p, false);
      EXPECT_EQ(q.type, row <= 1 ? 1 : 2) << row << " " << k;
      // The offset is the place within a quadruple, 0 to 3. Starting at 3, the five subframes use
      // pattern entries 3 to 7 and so reach the end of the second quadruple.
      EXPECT_EQ(q.offset, k) << row << " " << k;
      EXPECT_EQ(q.row, row) << row << " " << k;
    }
  }
  // The imposed phases are those of S1 (135, 45, 225, 135) and S2 (315, 225,
  // 315, 45 degrees).
  EXPECT_NEAR(tds::QuadruplePatternPhase(1, 1), 45 * kPi / 180, 1e-6);
  // Row 1 is S1 followed by S2: entry 1 is the second phase of S1, and entry 4 is the first phase
  // of S2.
  EXPECT_NEAR(tds::QuadruplePatternPhase(1, 4), 315 * kPi / 180, 1e-6);
}

TEST(TdscdmaSyncDlPhase, NoQuadrupleWithoutSteps) {
  struct Case {
    const char* what;
    // A carrier offset alone gives equal steps, such as 0.8 each time. In the last case the steps
    // are 0, 1, 2, 3, which differ from each other by the same amount, and this is no pattern
    // either.
    float p[tds::kSyncDlSubframes];
  };
  const Case cases[] = {
      {"constant", {1, 1, 1, 1, 1}},
      {"small noise", {1.0f, 1.02f, 0.99f, 1.01f, 1.0f}},
      {"frequency only", {0.0f, 0.8f, 1.6f, 2.4f, 3.2f}},
      {"steps all alike", {0.0f, 0.0f, 1.0f, 3.0f, 6.0f}},
  };
  for (const Case& c : cases) {
    const tds::PhaseQuadruple q = tds::DetectPhaseQuadruple(c.p, false);
    // A result without a quadruple also has the offset 0, which is a valid offset too. Callers
    // have to look at the type or at the row of -1.
    EXPECT_EQ(q.type, tds::PhaseQuadruple::kNone) << c.what;
    EXPECT_EQ(q.offset, 0) << c.what;
    EXPECT_EQ(q.row, -1) << c.what;
  }
}

TEST(TdscdmaSyncDlEstimate, EverySubframeSpanMustLieInTheRecord) {
  struct Case {
    int samples;
    tdsErr expected;
  };
  // The span of subframe k: chips 3..60 of the SYNC-DL at sample 900 +
  // 19200 k; the last sample of subframe 4's span is 900 + 76800 + 180.
  const int last = 900 + 4 * 19200 + 180;
  const Case cases[] = {{last, TDS_ERR_GET_DATA_SYNCDL}, {last + 1, TDS_OK}};
  for (const Case& c : cases) {
    TDSCDMA_Analysis analysis;
    TDSCDMA_AnalysisProbe probe(analysis);
    VecCplx32 x = Floor(c.samples, 0.01f);
    // A pilot is placed where all its 192 samples fit. The fifth would end at 77892, so neither
    // record gets it, and the status depends on the span lying in the record, not on a pilot being
    // there.
    for (int k = 0; k < 5 && 900 + 19200 * k + 192 <= c.samples; ++k) Place(x, SyncDl(4), 900 + 19200 * k);
    analysis.autoP.detectedSyncDl = 4;
    // Nine samples on is chip 3 and 180 samples on is chip 60, both included, which gives the 58
    // chips checked below.
    analysis.autoP.syncDlSpanStart = 900 + 9;
    analysis.autoP.syncDlSpanEnd = 900 + 180;
    EXPECT_EQ(probe.EstimateSyncDl(x), c.expected) << c.samples;
    VecCplx32 span;
    // The span of subframe 0 can be read from both records, even from the one whose estimate is
    // refused for subframe 4.
    EXPECT_EQ(probe.SyncDlSamples(x, span, 0), TDS_OK);
    EXPECT_EQ(span.GetSize(), 58);
  }
}

TEST(TdscdmaPilotPhaseRef, MidambleOffTheAxesIsTurnedOntoItsReference) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  TypeAutoP& a = analysis.autoP;
  a.periodicMidamble->Resize(tds::kPeriodicMidambleChips);
  tds::GenPeriodicBasicMidamble(10, *a.periodicMidamble);
  a.midambleShiftCount = 3;
  // Each shift reads 144 chips of the periodic midamble from its offset on. The largest reaches
  // 120 + 143 = 263, past two periods of 128, which the buffer has to cover.
  const int offsets[3] = {120, 96, 64};
  const float gains[3] = {0.6f, 0.5f, 0.4f};
  VecCplx32 reference(144);
  reference.SetZero();
  for (int i = 0; i < 3; ++i) {
    a.midambleShiftOffset[i] = offsets[i];
    a.midambleShiftGain[i] = gains[i];
    for (int j = 0; j < 144; ++j) {
      const C c = ComplexAt(*a.periodicMidamble, offsets[i] + j) * double(gains[i]);
      // The reference is the sum of the three shifts, each weighted by its gain, as when several
      // midambles are received at once.
      reference[j] = {reference[j].re + static_cast<float>(c.real()), reference[j].im + static_cast<float>(c.imag())};
    }
  }
  VecCplx32 m = reference;
  // A midamble that already matches its reference needs no turn, and the result is exactly 0.
  EXPECT_EQ(probe.DwPtsPhaseOffset(m), 0.0f);
  for (int q = 0; q < 4; ++q) {
    // The angles are 45, 135, 225 and 315 degrees, and the midamble is turned back by each of
    // them.
    const double theta = (2 * q + 1) * kPi / 4;
    m = reference;
    for (int j = 0; j < 144; ++j) {
      const C c = ComplexAt(reference, j) * std::polar(1.0, -theta);
      m[j] = {static_cast<float>(c.real()), static_cast<float>(c.imag())};
    }
    EXPECT_NEAR(probe.DwPtsPhaseOffset(m), kPi / 4, 1e-6) << q;
    // The offset above is 45 degrees for all four angles and tells just that the midamble is off
    // the axes. This call finds the quadrant and returns the full turn, up to 315 degrees and not
    // as a negative angle.
    EXPECT_NEAR(probe.QuadrantRotation(m), theta, 1e-6) << q;
  }
}

TEST(TdscdmaPilotConstellation, OnlyTheTwoPilotSlotsAndOnlyWhenActive) {
  struct Case {
    int slot;
    bool active;
    tdsErr expected;
    const char* text;
  };
  const Case cases[] = {
      {8, true, TDS_ERR, ""},  {0, true, TDS_ERR, ""},  {6, true, TDS_ERR, ""},  {10, true, TDS_ERR, ""},
      {7, false, TDS_OK, "Timeslot not active"},          {9, false, TDS_OK, "Timeslot not active"},
  };
  for (const Case& c : cases) {
    for (const bool derotation : {false, true}) {
      TDSCDMA_Analysis analysis;
      TDSCDMA_AnalysisProbe probe(analysis);
      VecCplx32 x = Floor(3000, 0.1f);
      // The active flag is set for slots 7 to 9 alone. Slots 0, 6 and 10 must be refused by their
      // number, whatever the flag says.
      if (c.slot >= 7 && c.slot <= 9) probe.SetSlotActive(c.slot, c.active);
      analysis.autoP.syncDlPosition = 300;
      analysis.autoP.upPtsPosition = 900;
      const tdsErr status = derotation ? probe.PilotConstellationDerotated(c.slot, x) : probe.PilotConstellation(c.slot, x);
      EXPECT_EQ(status, c.expected) << c.slot;
      // Slot 10 lies outside the results, so its status text must not be read.
      if (c.slot >= 0 && c.slot < kTdsSlotCount) {
        EXPECT_STREQ(analysis.GetResults()->statusText[c.slot], c.text);
      }
    }
  }
}

TEST(TdscdmaPilotConstellation, SyncDlAgainstTheQuadrantOfItsQuadruple) {
  // The SYNC-DL of a record whose first subframe carries 135 degrees of S1,
  // 6 degrees off, at 0.8 of the scale: the constellation is the pilot at
  // 135 degrees, normalised, with the 6 degrees taken out.
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  // The phase reference decides which quadrant counts as right, so it is set before the
  // constellation is computed.
  analysis.SetPhaseReference(TDS_REF_DWPTS);
  VecCplx32 x = Floor(2000, 0.0f);
  const double angle = (135.0 + 6.0) * kPi / 180;
  Place(x, SyncDl(12), 300, std::polar(0.8, angle));
  probe.SetSlotActive(kTdsSlotDwPts, true);
  analysis.autoP.syncDlPosition = 300;
  analysis.autoP.detectedSyncDl = 12;
  // Type 1 selects S1, and the first subframe takes its first phase, 135 degrees. The received 141
  // degrees are compared with that.
  analysis.autoP.phaseQuadrupleType = 1;
  ASSERT_EQ(probe.PilotConstellation(kTdsSlotDwPts, x), TDS_OK);
  const TDSCDMA_Results& r = *analysis.GetResults();
  const VecCplx32 code = SyncDl(12);
  for (int k = 0; k < 64; ++k) {
    // The expected chips have magnitude 1, so the 0.8 is gone, and they keep the 135 degrees of
    // the quadruple. Turning the pilot all the way back to 0 would fail here.
    const C expected = ComplexAt(code, k) * std::polar(1.0, 135.0 * kPi / 180);
    EXPECT_NEAR(r.chipI[kTdsSlotDwPts][k], expected.real(), 1e-3) << k;
    EXPECT_NEAR(r.chipQ[kTdsSlotDwPts][k], expected.imag(), 1e-3) << k;
  }
}

TEST(TdscdmaDeRotate, FrequencyAndPhaseOfQpskChips) {
  struct Case {
    double freq, phase;
  };
  const double fineStep = kPi / 36 / 18;
  // The phases stay within 45 degrees either way, because chips on the four axes look the same
  // after a quarter turn and a larger phase could be taken for another one.
  const Case cases[] = {{0, 0}, {1200, 0.3}, {-3700, -0.5}, {260, 0.05}};
  for (const Case& c : cases) {
    TDSCDMA_Analysis analysis;
    TDSCDMA_AnalysisProbe probe(analysis);
    const VecCplx32 code = SyncUl(1);
    VecCplx32 in(128);
    for (int i = 0; i < 128; ++i) {
      const C v = ComplexAt(code, i) * std::polar(1.0, 2 * kPi * c.freq * i / 1.28e6 + c.phase);
      in[i] = {static_cast<float>(v.real()), static_cast<float>(v.imag())};
    }
    VecCplx32 out;
    float freq = 0, phase = 0;
    probe.DeRotateQpsk(out, freq, phase, in, 1.28e6f);
    // The returned frequency and phase are the corrections that were applied, so they have the
    // opposite sign of what was put in.
    EXPECT_NEAR(freq, -c.freq, 25.0) << c.freq;
    // What frequency error is left turns the chips a little over the 100 us.
    const double tolerance = c.freq == 0 ? fineStep : 2 * kPi * 25.0 * 50e-6 + fineStep;
    // The difference is taken around the circle, so two angles on either side of 180 degrees still
    // count as close.
    EXPECT_NEAR(AngleBetween(phase, -c.phase), 0.0, tolerance) << c.freq;
    ASSERT_EQ(out.GetSize(), 128);
    // A distance of 0.1 is about 6 degrees on a unit chip. A correction wrong by a quarter turn
    // would give 1.41, so this also checks the quadrant.
    for (int i = 0; i < 128; ++i) EXPECT_NEAR(std::abs(ComplexAt(out, i) - ComplexAt(code, i)), 0.0, 0.1) << c.freq << " " << i;
  }
}
