#include "sorrel/ArbRateResampler.h"
#include "sorrel/PhaseResampler.h"
#include "sorrel/RateResampler.h"
#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Sorrel {
namespace {

VecReal32 Cosine(int n, double w) {
  VecReal32 x(n);
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(std::cos(w * i));
  return x;
}

VecCplx32 Phasor(int n, double w) {
  VecCplx32 x(n);
  for (int i = 0; i < n; ++i) x[i] = {static_cast<float>(std::cos(w * i)), static_cast<float>(std::sin(w * i))};
  return x;
}

TEST(RateResampler, FlavorZeroHistoryRoomAndTone) {
  RateResampler resampler(RateResampler::RATE_5_TO_3);
  EXPECT_EQ(resampler.GetHistory(), 14);
  VecReal32 out;
  const double w = 0.1 * M_PI;
  resampler.Apply(out, Cosine(401, w));
  // 401 - 30 = 371 input samples from time 14 on: ceil(371 * 3 / 5) outputs,
  // within the room of floor((401 - 16) * 3 / 5 + 2) = 233.
  EXPECT_EQ(out.GetSize(), 223);
  for (int k = 0; k < out.GetSize(); ++k) EXPECT_NEAR(out[k], std::cos(w * (14 + 5.0 * k / 3)), 1e-3) << k;
}

TEST(RateResampler, PresetsAndFreeRatios) {
  struct Row {
    RateResampler::Flavors flavor;
    int filterLength;
    float rollOff;
  } rows[] = {{RateResampler::RATE_5_TO_3, 28, 0.75f},  {RateResampler::RATE_10_TO_3, 92, 0.9f},
              {RateResampler::RATE_5_TO_6, 28, 0.75f},  {RateResampler::RATE_2_TO_3, 28, 0.75f},
              {RateResampler::RATE_20_TO_3, 92, 0.9f}, {RateResampler::RATE_40_TO_3, 92, 0.9f}};
  for (const Row& r : rows) {
    RateResampler resampler(r.flavor);
    EXPECT_EQ(resampler.GetFilterLength(), r.filterLength) << r.flavor;
    EXPECT_EQ(resampler.GetRollOff(), r.rollOff) << r.flavor;
    EXPECT_EQ(resampler.GetAlpha(), 6.1422f);
  }
  RateResampler free(7, 4);
  EXPECT_EQ(free.GetFilterLength(), 92);
  EXPECT_EQ(free.GetRollOff(), 0.9f);
  EXPECT_THROW(RateResampler(RateResampler::RATE_FREE), SorrelException);
  EXPECT_THROW(RateResampler(0, 3), SorrelException);
}

TEST(RateResampler, ShortBlocksGiveEmptyOutputs) {
  RateResampler resampler(RateResampler::RATE_2_TO_3);  // h = 14
  VecReal32 out = Cosine(5, 0.1);
  resampler.Apply(out, Cosine(30, 0.1));  // 2 h + 2 samples
  EXPECT_EQ(out.GetSize(), 0);
  resampler.Apply(out, Cosine(31, 0.1));
  EXPECT_EQ(out.GetSize(), 2);  // times 14 and 14 + 2/3, below 15
  VecCplx32 cout;
  resampler.Apply(cout, VecCplx32(3));
  EXPECT_EQ(cout.GetSize(), 0);
}

TEST(RateResampler, InPlaceRealDataIsRefusedAndComplexDataWorks) {
  RateResampler resampler(RateResampler::RATE_2_TO_3);
  VecReal32 x = Cosine(300, 0.2);
  EXPECT_THROW(resampler.Apply(x, x), SorrelException);
  EXPECT_THROW(ArbRateResampler(1.5f).Apply(x, x), SorrelException);
  VecCplx32 z = Phasor(300, 0.2), expected;
  resampler.Apply(expected, Phasor(300, 0.2));
  resampler.Apply(z, z);
  ASSERT_EQ(z.GetSize(), expected.GetSize());
  for (int i = 0; i < z.GetSize(); ++i) EXPECT_EQ(z[i].re, expected[i].re);
}

TEST(RateResampler, CopiesOwnTheirResampler) {
  auto* original = new RateResampler(7, 4);
  RateResampler copy(*original);
  RateResampler assigned(RateResampler::RATE_5_TO_3);
  assigned = *original;
  VecReal32 expected, a, b;
  const VecReal32 in = Cosine(600, 0.2);
  original->Apply(expected, in);
  delete original;
  copy.Apply(a, in);
  assigned.Apply(b, in);
  ASSERT_EQ(a.GetSize(), expected.GetSize());
  ASSERT_EQ(b.GetSize(), expected.GetSize());
  for (int i = 0; i < a.GetSize(); ++i) {
    EXPECT_EQ(a[i], expected[i]);
    EXPECT_EQ(b[i], expected[i]);
  }
}

TEST(RateResampler, ComplexDataResamplesBothParts) {
  RateResampler resampler(RateResampler::RATE_10_TO_3);  // h = 46
  const double w = 0.05 * M_PI;
  VecCplx32 out;
  resampler.Apply(out, Phasor(800, w));
  ASSERT_GT(out.GetSize(), 200);
  for (int k = 0; k < out.GetSize(); ++k) {
    const double t = 46 + 10.0 * k / 3;
    EXPECT_NEAR(out[k].re, std::cos(w * t), 1e-3) << k;
    EXPECT_NEAR(out[k].im, std::sin(w * t), 1e-3) << k;
  }
}

TEST(ArbRateResampler, QuotedCaseAgainstTheIdealTone) {
  ArbRateResampler resampler(1.9f, 90.0f, 16, 0.9f, 6.1422f);
  VecCplx32 out;
  const int h = resampler.Apply(out, Phasor(401, M_PI / 8));
  EXPECT_EQ(h, 46);
  // floor((401 - 48) * 1.9 + 2) = 672 of room; 307 input samples give 584.
  ASSERT_EQ(out.GetSize(), 584);
  const double step = 1 / static_cast<double>(1.9f);
  EXPECT_NEAR(out[28].re, std::cos(M_PI / 8 * (46 + 28 * step)), 2e-4);   // 0.285336 ideal
  EXPECT_NEAR(out[452].im, std::sin(M_PI / 8 * (46 + 452 * step)), 2e-4); // -0.999146 ideal
}

TEST(ArbRateResampler, HistoryFollowsTheFactor) {
  VecReal32 out;
  const VecReal32 in = Cosine(2000, 0.02 * M_PI);
  EXPECT_EQ(ArbRateResampler(2.5f).Apply(out, in), 46);
  EXPECT_EQ(ArbRateResampler(0.5f).Apply(out, in), 91);
  EXPECT_EQ(ArbRateResampler(0.5f, 40.0f, 8).Apply(out, in), 41);
  // Downsampling by 2: output k at input time 91 + 2 k.
  ArbRateResampler(0.5f).Apply(out, in);
  for (int k = 0; k < out.GetSize(); ++k) EXPECT_NEAR(out[k], std::cos(0.02 * M_PI * (91 + 2 * k)), 1e-3) << k;
  EXPECT_THROW(ArbRateResampler(0.0f), SorrelException);
  EXPECT_THROW(ArbRateResampler(1.0f, 90.0f, 0), SorrelException);
}

TEST(ArbRateResampler, CopiesOwnTheirResampler) {
  auto* original = new ArbRateResampler(1.3f);
  ArbRateResampler copy(*original);
  VecReal32 expected, a;
  const VecReal32 in = Cosine(400, 0.3);
  original->Apply(expected, in);
  delete original;
  copy.Apply(a, in);
  ASSERT_EQ(a.GetSize(), expected.GetSize());
  for (int i = 0; i < a.GetSize(); ++i) EXPECT_EQ(a[i], expected[i]);
}

TEST(PhaseResampler, HalfSampleThereAndBack) {
  VecCplx32 in(101), half, back;
  for (int n = 0; n < 101; ++n)
    in[n] = {static_cast<float>(std::sin(M_PI * n / 8)), static_cast<float>(std::cos(M_PI * n / 8))};
  PhaseResampler resampler;
  int first = 0, second = 0;
  resampler.Apply(half, first, in, 0.5f);
  EXPECT_EQ(first, 14);
  half.ShiftLeft(first);
  resampler.Apply(back, second, half, -0.5f);
  EXPECT_EQ(second, 13);
  back.ShiftLeft(second);
  ASSERT_EQ(back.GetSize(), 101 - 27);
  for (int k = 0; k < back.GetSize(); ++k) {
    EXPECT_NEAR(back[k].re, in[k + 14].re, 9e-5) << k;
    EXPECT_NEAR(back[k].im, in[k + 14].im, 9e-5) << k;
  }
}

TEST(PhaseResampler, PhaseZeroIsAPlainDelay) {
  PhaseResampler resampler;
  const VecReal32 in = Cosine(50, 0.7);
  VecReal32 out;
  int shift = 0;
  resampler.Apply(out, shift, in, 0.0f);
  EXPECT_EQ(shift, 14);  // c + c
  const VecReal32& taps = resampler.GetTaps();
  for (int j = 0; j < 15; ++j) EXPECT_EQ(taps[j], j == 7 ? 1.0f : 0.0f) << j;
  for (int k = 0; k + 7 < 50; ++k) EXPECT_EQ(out[k + 7], in[k]);
}

TEST(PhaseResampler, FractionalDelayOfATone) {
  PhaseResampler resampler;
  resampler.SetFilterLength(9);  // c = 4
  const double w = 0.3;
  VecReal32 out;
  int shift = 0;
  resampler.Apply(out, shift, Cosine(200, w), 0.3f);
  for (int k = 0; shift + k < 200; ++k) EXPECT_NEAR(out[shift + k], std::cos(w * (k + 4 + 0.3)), 2e-5) << k;
}

TEST(PhaseResampler, PhaseBeyondTheTapsLeavesAUnitImpulse) {
  PhaseResampler resampler;
  VecReal32 out;
  int shift = 5;
  resampler.Apply(out, shift, Cosine(40, 0.1), 7.6f);
  EXPECT_EQ(shift, 5 + 7);
  EXPECT_EQ(resampler.GetTaps()[7], 1.0f);
  EXPECT_THROW(resampler.SetFilterLength(0), SorrelException);
}

}  // namespace
}  // namespace Sorrel
