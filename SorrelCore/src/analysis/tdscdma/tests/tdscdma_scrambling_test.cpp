// Scrambling codes, (de)scrambling and the timeslot layout of the data chips.

#include "sorrel/SorrelException.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "tdscdma_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Sorrel;

namespace {

VecCplx32 RandomChips(int n, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  VecCplx32 v(n);
  for (int k = 0; k < n; ++k) v[k] = {uniform(generator), uniform(generator)};
  return v;
}

}  // namespace

TEST(TdscdmaScrambling, ChipsAlternateBetweenTheAxes) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  VecCplx32 chips;
  // Code 0 is 0x44B4: elements - + - - - + - - + - + + - + - -.
  probe.Code(0, chips);
  ASSERT_EQ(chips.GetSize(), 16);
  const int elements[16] = {-1, 1, -1, -1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, -1, -1};
  const float jPowerRe[4] = {0, -1, 0, 1}, jPowerIm[4] = {1, 0, -1, 0};
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(chips[k].re, jPowerRe[k % 4] * elements[k]) << k;
    EXPECT_EQ(chips[k].im, jPowerIm[k % 4] * elements[k]) << k;
  }
  // Code 127 is 0xA09C: its first element is +1, so chip 0 is j.
  probe.Code(127, chips);
  EXPECT_EQ(chips[0].im, 1.0f);
  EXPECT_EQ(chips[15].re, -1.0f);  // last bit 0: element -1 times j^16 = 1
  EXPECT_THROW(probe.Code(128, chips), SorrelException);
  EXPECT_THROW(probe.Code(-1, chips), SorrelException);
}

TEST(TdscdmaScrambling, ScrambleThenDescrambleIsTheIdentityForEveryCode) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  const VecCplx32 data = RandomChips(704, 7);
  VecCplx32 scrambled, restored;
  for (int code = 0; code < 128; ++code) {
    probe.Scramble(scrambled, data, code, true);
    probe.Scramble(restored, scrambled, code, false);
    ASSERT_EQ(restored.GetSize(), 704);
    float worst = 0;
    for (int k = 0; k < 704; ++k)
      worst = std::max({worst, std::fabs(restored[k].re - data[k].re), std::fabs(restored[k].im - data[k].im)});
    EXPECT_LT(worst, 1e-6f) << code;

    // The timeslot descrambling, with the code taken from the midamble,
    // undoes the forward scrambling too.
    analysis.autoP.detectedMidambleCode = code;
    VecCplx32 out, timeslot;
    EXPECT_EQ(probe.DescrambleTimeslot(out, timeslot, scrambled), TDS_OK);
    EXPECT_EQ(analysis.autoP.detectedScramblingCode, code);
    EXPECT_NEAR(out[703].re, data[703].re, 1e-6f);
    EXPECT_NEAR(out[100].im, data[100].im, 1e-6f);
  }
}

TEST(TdscdmaScrambling, ScrambleZeroesChipsAfterTheDataFields) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  const VecCplx32 data = RandomChips(848, 3);
  VecCplx32 out;
  probe.Scramble(out, data, 5, true);
  ASSERT_EQ(out.GetSize(), 848);
  EXPECT_EQ(out[704].re, 0.0f);
  EXPECT_EQ(out[847].im, 0.0f);
  EXPECT_THROW(probe.Scramble(out, RandomChips(703, 3), 5, true), SorrelException);
}

TEST(TdscdmaScrambling, TimeslotLayoutLeavesRoomForTheMidamble) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  analysis.autoP.detectedMidambleCode = 9;
  const VecCplx32 data = RandomChips(704, 11);
  VecCplx32 out, timeslot(10);
  probe.DescrambleTimeslot(out, timeslot, data);
  ASSERT_EQ(timeslot.GetSize(), 848);
  for (int k = 352; k < 496; ++k) ASSERT_EQ(timeslot[k].re, 0.0f) << k;
  EXPECT_EQ(timeslot[0].re, out[0].re);
  EXPECT_EQ(timeslot[496].im, out[352].im);
  EXPECT_EQ(timeslot[847].re, out[703].re);

  VecCplx32 dataAgain;
  probe.TakeoutMidamble(dataAgain, timeslot);
  ASSERT_EQ(dataAgain.GetSize(), 704);
  for (int k = 0; k < 704; ++k) ASSERT_EQ(dataAgain[k].re, out[k].re) << k;
}

TEST(TdscdmaScrambling, SubframeDescramblingTouchesOnlyTheDataFields) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  const VecCplx32 original = RandomChips(6400, 5);
  VecCplx32 subframe(original);
  probe.DescrambleSubframe(subframe, 33);
  VecCplx32 chips;
  probe.Code(33, chips);
  // Chip 1216 + 17 is chip 17 of the third data field; 400 is midamble,
  // 6399 the guard after the last data field.
  const Cplx32 c = chips[17 % 16], x = original[1216 + 17];
  EXPECT_NEAR(subframe[1216 + 17].re, x.re * c.re + x.im * c.im, 1e-6f);
  EXPECT_NEAR(subframe[1216 + 17].im, x.im * c.re - x.re * c.im, 1e-6f);
  EXPECT_EQ(subframe[400].re, original[400].re);
  EXPECT_EQ(subframe[6390].im, original[6390].im);
  VecCplx32 tooShort(6399);
  EXPECT_THROW(probe.DescrambleSubframe(tooShort, 0), SorrelException);
}

TEST(TdscdmaConditioning, FrequencyShiftTurnsAToneIntoAnother) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  VecCplx32 x(64);
  for (int n = 0; n < 64; ++n) x[n] = {1, 0};
  probe.ShiftFreq(x, -96000.0f, 3.84e6f, static_cast<float>(M_PI / 2));
  for (const int n : {0, 10, 63}) {
    const double phase = -2 * M_PI * 96000.0 / 3.84e6 * n + M_PI / 2;
    EXPECT_NEAR(x[n].re, std::cos(phase), 1e-5);
    EXPECT_NEAR(x[n].im, std::sin(phase), 1e-5);
  }
}

TEST(TdscdmaConditioning, RaisedCosineTapsAreSymmetricAndOtherTypesEmpty) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  ASSERT_EQ(probe.DemodTaps().GetSize(), 129);  // built at construction (root raised cosine)
  for (const int type : {1, 2}) {
    VecReal32 taps;
    probe.RaiseCosine(type, 129, taps);
    ASSERT_EQ(taps.GetSize(), 129);
    for (int i = 0; i < 64; ++i) EXPECT_NEAR(taps[i], taps[128 - i], 1e-6f) << type << " " << i;
  }
  VecReal32 taps(5);
  probe.RaiseCosine(7, 129, taps);
  EXPECT_EQ(taps.GetSize(), 0);
}
