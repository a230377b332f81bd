// The RBW filter words, the streaming FIR filter and the decimation filter.

#include "sorrel/DSPUtils.h"
#include "sorrel/DecimationFilter.h"
#include "sorrel/RBWFilter.h"
#include "sorrel/SFIRFilter.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Sorrel {
namespace {

TEST(RBWFilter, DecimationFactors) {
  // The 50 is the full rate. It decides which comparison applies: strict at the full rate,
  // equality allowed below it.
  RBWFilter filter(40, 50);
  struct Case {
    float fs, rbw;
    long long factor;
    float rate;
  };
  // The factor D doubles from 1 until 0.05 fs / D is small enough for the bandwidth. For 0.3 at
  // rate 50, 2.5 / 8 = 0.3125 is still too large and 2.5 / 16 = 0.156 passes, so D is 16 and the
  // rate 50 / 16 = 3.125.
  const Case cases[] = {
      {25, 1, 2, 12.5f},      // below the full rate: 1.25 / D <= 1
      {25, 1.25f, 1, 25},     // ... equal is enough
      {50, 2.4f, 2, 25},      // full rate: 2.5 / D < 2.4
      {50, 2.5f, 2, 25},      // exactly 0.05 fs already decimates
      {50, 2.6f, 1, 50},      // above 0.05 fs: no decimation
      {50, 0.3f, 16, 3.125f},
  };
  for (const Case& c : cases) {
    long long factor = 0;
    float rate = 0;
    filter.GetDecimationFactor(factor, rate, c.fs, c.rbw);
    EXPECT_EQ(factor, c.factor) << c.fs << " " << c.rbw;
    EXPECT_EQ(rate, c.rate);
  }
  long long factor = 0;
  double rate = 0;
  RBWFilter::GetDecimationFactor(factor, rate, 50.0, 2.5);
  EXPECT_EQ(factor, 2);
  // With 50 given as the full rate, 25 lies below it and equality is enough. Under the strict rule
  // the factor would be 2.
  RBWFilter::GetDecimationFactor(factor, rate, 25.0, 1.25, 50.0);
  EXPECT_EQ(factor, 1);
  // No factor can bring 1.25 / D down to zero, so a zero bandwidth has to be refused.
  EXPECT_THROW(RBWFilter::GetDecimationFactor(factor, rate, 25.0, 0.0), SorrelException);
}

TEST(RBWFilter, MaxRBW) {
  RBWFilter filter(40, 50);
  EXPECT_EQ(filter.GetMaxRBW(), 20.0f);
  EXPECT_EQ(filter.GetMaxRBW(50.0f), 20.0f);
  // The limit does not simply scale with the rate: 20 is 0.4 of 50, but 2.5 is only 0.1 of 25.
  EXPECT_EQ(filter.GetMaxRBW(25.0f), 2.5f);
  EXPECT_EQ(RBWFilter::GetMaxRBW(25.0, 50.0), 2.5);
  EXPECT_EQ(RBWFilter::GetMaxRBW(50.0), 20.0);
}

TEST(RBWFilter, GaussWordsAtTheFullRate) {
  RBWFilter filter(40, 50);
  VecUInt32 words;
  filter.Apply(words, 50, 20, 40, 18);
  ASSERT_EQ(words.GetSize(), 40);
  EXPECT_EQ(words[18], 11675u);
  EXPECT_EQ(words[19], words[20]);  // symmetric window
  float gain = 0, delay = 0;
  filter.GetProperties(gain, delay);
  // The centre of 40 taps falls between taps 19 and 20, at (40 - 1) / 2, which is why those two
  // words are equal.
  EXPECT_EQ(delay, 19.5f);
}

TEST(RBWFilter, KaiserWordsAfterDecimationPlacedInALongerFilter) {
  RBWFilter filter(40, 50);
  VecReal32 taps;
  filter.Apply(taps, 25, 2, 128);
  ASSERT_EQ(taps.GetSize(), 128);
  // The 40 designed taps sit in the middle of the 128, with (128 - 40) / 2 = 44 zeros on each
  // side. The delay below moves with them: 44 + 19.5 = 63.5.
  for (int i = 0; i < 128; ++i) EXPECT_EQ(taps[i] != 0.0f, i >= 44 && i <= 83) << i;
  VecUInt32 words;
  filter.Apply(words, 25, 2, 128, 32);
  ASSERT_EQ(words.GetSize(), 128);
  // The check is relative because a 32-bit word has more digits than a 32-bit float can hold.
  EXPECT_NEAR(words[62] / 1860990591.0, 1.0, 5e-6);
  EXPECT_NEAR(words[63] / 2032217471.0, 1.0, 5e-6);
  EXPECT_EQ(words[0], 0u);
  float gain = 0, delay = 0;
  filter.GetProperties(gain, delay);
  EXPECT_EQ(gain, 8.0f);
  EXPECT_EQ(delay, 63.5f);
}

TEST(RBWFilter, DefaultsAndTwosComplementWords) {
  VecUInt32 words;
  RBWFilter::GetDefaultCoef(words, 40, 18);
  ASSERT_EQ(words.GetSize(), 40);
  // 131071 is 2^17 - 1, the largest positive 18-bit two's complement value. One full-scale tap at
  // index 0 passes the signal on with gain 1 and no delay.
  EXPECT_EQ(words[0], 131071u);
  for (int i = 1; i < 40; ++i) EXPECT_EQ(words[i], 0u);
  // The delay starts at 5 so that the expected 0 must really have been written.
  float gain = 0, delay = 5;
  RBWFilter::GetDefaultProperties(gain, delay);
  EXPECT_EQ(gain, 1.0f);
  EXPECT_EQ(delay, 0.0f);
  // A Kaiser design has small negative side values: their words are
  // 2^bits - |q|, above half the range.
  RBWFilter filter(40, 50);
  VecReal32 taps;
  filter.Apply(taps, 50, 1, 40);
  filter.Apply(words, 50, 1, 40, 18);
  // A value of -3 must become 262144 - 3 = 262141. Sign bits carried on into the upper part of the
  // 32-bit word would break this bound.
  for (int i = 0; i < 40; ++i) EXPECT_LT(words[i], 1u << 18);
}

TEST(RBWFilter, RefusesWhatWouldWriteOutsideItsTaps) {
  RBWFilter filter(40, 50);
  VecReal32 taps;
  VecUInt32 words;
  // 39 places cannot hold the 40 taps, and below, 33 bits do not fit a 32-bit word.
  EXPECT_THROW(filter.Apply(taps, 50, 20, 39), SorrelException);
  EXPECT_THROW(filter.Apply(words, 50, 20, 40, 33), SorrelException);
}

TEST(RBWFilter, CopiesOwnTheirWindows) {
  RBWFilter a(40, 50);
  RBWFilter b(a);
  VecUInt32 wa, wb;
  a.Apply(wa, 25, 2, 128, 32);
  RBWFilter c(40, 50);
  c = a;
  b.Apply(wb, 25, 2, 128, 32);
  EXPECT_EQ(wa[62], wb[62]);
}

// The outer taps differ, so applying them in reverse order would change the results.
VecReal32 Taps() {
  VecReal32 t(3);
  t[0] = 0.11f;
  t[1] = 0.3f;
  t[2] = 0.13f;
  return t;
}

TEST(SFIRFilter, TwoBlocksEqualOneCallAndFlushRestarts) {
  SFIRFilter filter(Taps());
  VecReal32 first, second, whole, a, b, all, again;
  DSPUtils::Ramp(first, 5, 0, 1);
  DSPUtils::Ramp(second, 5, 5, 1);
  DSPUtils::Ramp(whole, 10, 0, 1);
  filter.Apply(a, first, false);
  // The second block needs the last two inputs of the first: b[0] = 0.11 * 5 + 0.3 * 4 + 0.13 * 3
  // = 2.14. The Flush that follows clears them, or the whole ramp would not start from silence.
  filter.Apply(b, second, false);
  filter.Flush();
  filter.Apply(all, whole, false);
  filter.Flush();
  filter.Apply(again, whole, false);
  ASSERT_EQ(all.GetSize(), 10);
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(a[i], all[i]);
    EXPECT_FLOAT_EQ(b[i], all[i + 5]);
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(all[i], again[i]);
  EXPECT_FLOAT_EQ(all[0], 0.0f);
  EXPECT_FLOAT_EQ(all[1], 0.11f);
  EXPECT_FLOAT_EQ(all[9], 0.11f * 9 + 0.3f * 8 + 0.13f * 7);
}

TEST(SFIRFilter, DiscardedTransientAndInPlaceForms) {
  SFIRFilter separate(Taps()), inPlace(Taps());
  VecReal32 x, y;
  DSPUtils::Ramp(x, 10, 1, 1);
  separate.Apply(y, x, true);
  ASSERT_EQ(y.GetSize(), 8);
  inPlace.Apply(x, true);
  ASSERT_EQ(x.GetSize(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(x[i], y[i]);
  EXPECT_FLOAT_EQ(y[0], 0.11f * 3 + 0.3f * 2 + 0.13f * 1);
  VecReal32 shorter;
  DSPUtils::Ramp(shorter, 2, 0, 1);
  // Each discarding call drops its own first two outputs, even when the delay line is already
  // filled, so two inputs leave nothing.
  separate.Apply(y, shorter, true);
  EXPECT_EQ(y.GetSize(), 0);
}

TEST(SFIRFilter, ComplexPartsKeepTheirOwnDelayLines) {
  SFIRFilter cplx(Taps()), re(Taps()), im(Taps());
  VecCplx32 z(12), zy, tail;
  VecReal32 x(12), w(12), xy, wy;
  for (int i = 0; i < 12; ++i) {
    x[i] = std::sin(0.5f * i);
    w[i] = std::cos(0.2f * i) + 1;
    z[i] = {x[i], w[i]};
  }
  VecCplx32 head(z);
  head.Resize(7);
  // Filled again after Resize, so the test does not rely on the old contents surviving.
  for (int i = 0; i < 7; ++i) head[i] = z[i];
  tail.Resize(5);
  for (int i = 0; i < 5; ++i) tail[i] = z[7 + i];
  cplx.Apply(zy, head, false);
  cplx.Apply(tail, true);  // in place, transient of two values dropped
  re.Apply(xy, x, false);
  im.Apply(wy, w, false);
  for (int i = 0; i < 7; ++i) {
    EXPECT_FLOAT_EQ(zy[i].re, xy[i]);
    EXPECT_FLOAT_EQ(zy[i].im, wy[i]);
  }
  ASSERT_EQ(tail.GetSize(), 3);
  // The tail starts at sample 7 and loses two outputs, so its first value belongs to sample 9.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(tail[i].re, xy[9 + i]);
    EXPECT_FLOAT_EQ(tail[i].im, wy[9 + i]);
  }
}

TEST(SFIRFilter, CopiesCarryTheirOwnDelayLines) {
  SFIRFilter a(Taps());
  VecReal32 x, ya, yb;
  DSPUtils::Ramp(x, 6, 1, 1);
  a.Apply(ya, x, false);
  // The copy takes over the last inputs, 5 and 6. The next block then starts with 0.11 * 1 + 0.3 *
  // 6 + 0.13 * 5 = 2.56 in both filters, where an empty delay line would give 0.11.
  SFIRFilter b(a);
  a.Apply(ya, x, false);
  b.Apply(yb, x, false);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ya[i], yb[i]);
  a.Flush();
  SFIRFilter c(Taps());
  c = b;
  c.Apply(yb, x, false);
  b.Apply(ya, x, false);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ya[i], yb[i]);
}

// Apart from the centre tap 13, only odd offsets are non-zero, out to taps 0 and 26. The taps add
// up to about 1, so a slow signal keeps its level.
VecReal32 HalfBand() {
  const float odd[] = {0.3106239f, -0.0849921f, 0.0339994f, -0.0128340f, 0.0039867f, -0.0008924f, 0.0001090f};
  VecReal32 taps(27);
  taps.SetZero();
  taps[13] = 0.5f;
  for (int k = 0; k < 7; ++k) taps[13 - (2 * k + 1)] = taps[13 + (2 * k + 1)] = odd[k];
  return taps;
}

TEST(DecimationFilter, LengthsAndTheRamp) {
  DecimationFilter filter(2, HalfBand());
  // Each stage uses up 26 samples at its own rate: 26 + 2 * 26 = 78 at the input. Ten outputs need
  // 4 * 10 more, and 118 shrinks as 92, 46, 20, 10.
  EXPECT_EQ(filter.GetFilterChargeTime(), 78);
  EXPECT_EQ(filter.GetRequiredInputLength(10), 118);
  VecReal32 ramp, out;
  DSPUtils::Ramp(ramp, 118, 0, 1);
  filter.Apply(out, ramp);
  ASSERT_EQ(out.GetSize(), 10);
  // On a ramp, output j is the input at 4j + 39, the filters' combined centre, so j = 9 gives 75
  // times a gain just above 1.
  EXPECT_NEAR(out[9], 75.00014f, 1e-4);
  // Without this the complex run would start with the ramp's history and could not match out
  // exactly.
  filter.Flush();
  VecCplx32 z(ramp, ramp), zout;
  filter.Apply(zout, z);
  ASSERT_EQ(zout.GetSize(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(zout[i].re, out[i]);
    EXPECT_EQ(zout[i].im, out[i]);
  }
}

TEST(DecimationFilter, TooShortAnInputGivesAnEmptyOutput) {
  DecimationFilter filter(2, HalfBand());
  VecReal32 in, out;
  DSPUtils::Ramp(in, 77, 0, 1);
  filter.Apply(out, in);
  EXPECT_EQ(out.GetSize(), 0);
  DSPUtils::Ramp(in, 78, 0, 1);
  filter.Apply(in, in);  // in place
  EXPECT_EQ(in.GetSize(), 0);  // 52 -> 26 -> 0 values: still too short
}

TEST(StreamingSelfTests, AllPass) {
  UnitTestRecorder recorder;
  EXPECT_TRUE(RBWFilter::UnitTest(recorder));
  EXPECT_TRUE(DecimationFilter::UnitTest(recorder));
  EXPECT_TRUE(SFIRFilter::UnitTest(recorder));
}

}  // namespace
}  // namespace Sorrel
