// Digital zoom and digital source: the planning examples, the length
// arithmetic, the self test and copies. SciPy comparisons in oracle/.

#include "sorrel/DigitalSource.h"
#include "sorrel/DigitalZoom.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace Sorrel {
namespace {

// A linear congruential generator with a fixed seed, so every call yields the same sequence and a
// shorter block is a prefix of a longer one. The state relies on unsigned wraparound; 16 of its
// bits are scaled to the range from -0.5 up to, but not including, 0.5.
VecCplx32 Noise(int n) {
  VecCplx32 v(n);
  unsigned state = 12345;
  auto next = [&state]() {
    state = state * 1103515245u + 12345u;
    return static_cast<float>((state >> 8) & 0xffff) / 65536.0f - 0.5f;
  };
  // The braces fix the order of the two draws: the real part takes the first, the imaginary part
  // the second.
  for (int i = 0; i < n; ++i) v[i] = Cplx32{next(), next()};
  return v;
}

// Three halving stages and the final one divide the rate by 16: 2.5e7 / 16 = 1.5625e6. The
// required input is 16 * 2969 window samples plus 582 for the filters, 48086 in total. Both ways
// of setting the source must give this same plan.
TEST(DigitalZoomTest, PlanOfTheThreeMegahertzOffsetBand) {
  DigitalZoom constructed(1e9, 1e7, 2.5e7);
  DigitalZoom defaulted;
  defaulted.SetSource(1e9, 1e7, 2.5e7);
  for (DigitalZoom* zoom : {&constructed, &defaulted}) {
    EXPECT_EQ(zoom->SetParameters(1.003e9, 1e6, 1000, WINDOW_BLACKMAN_HARRIS, 0), 48086);
    EXPECT_EQ(zoom->GetStageCount(), 3);
    EXPECT_TRUE(zoom->HasFinalStage());
    EXPECT_DOUBLE_EQ(zoom->GetDecimatedSampFreq(), 1.5625e6);
    EXPECT_EQ(zoom->GetWindowLength(), 2969);
    EXPECT_EQ(zoom->GetOutputPoints(), 1001);
  }
}

// The source reaches up to 1e9 + 5e6. A centre of 1.0045e9 with a span of 1e6 ends exactly on that
// edge and is accepted. An overshoot of 2e-6 is refused with -1, one of 5e-7 is tolerated, so the
// comparison must keep a small margin for rounding.
TEST(DigitalZoomTest, BandOutsideTheSourceIsRefusedAndKeepsThePlan) {
  DigitalZoom zoom(1e9, 1e7, 2.5e7);
  EXPECT_EQ(zoom.SetParameters(1.0045e9, 1e6, 1000, WINDOW_BLACKMAN_HARRIS, 0), 48086);
  EXPECT_EQ(zoom.SetParameters(1.0045e9 + 2e-6, 1e6, 1000, WINDOW_BLACKMAN_HARRIS, 0), -1);
  EXPECT_EQ(zoom.SetParameters(0.9955e9 - 2e-6, 1e6, 1000, WINDOW_BLACKMAN_HARRIS, 0), -1);
  EXPECT_EQ(zoom.SetParameters(1.0045e9 + 5e-7, 1e6, 1000, WINDOW_BLACKMAN_HARRIS, 0), 48086);
  EXPECT_EQ(zoom.GetWindowLength(), 2969);
}

// Unlike a band outside the source, which returns -1, these arguments throw. The new plan must
// therefore be checked completely before any of the old one is replaced.
TEST(DigitalZoomTest, UnusableRbwOrWindowIsRefusedAndKeepsThePlan) {
  DigitalZoom zoom(1e9, 1e7, 2.5e7);
  ASSERT_EQ(zoom.SetParameters(1.003e9, 1e6, 1000, WINDOW_BLACKMAN_HARRIS, 0), 48086);
  EXPECT_THROW(zoom.SetParameters(1.003e9, 1e6, 0, WINDOW_BLACKMAN_HARRIS, 0), SorrelException);
  EXPECT_THROW(zoom.SetParameters(1.003e9, 1e6, 1e-9, WINDOW_BLACKMAN_HARRIS, 0), SorrelException);
  // The resolution of 2000 differs from the planned 1000, so a partly stored plan would show in
  // the window length below.
  EXPECT_THROW(zoom.SetParameters(1.003e9, 1e6, 2000, static_cast<WindowType>(7), 0), SorrelException);
  EXPECT_EQ(zoom.GetWindowLength(), 2969);
  VecReal32 out;
  double spacing = 0;
  // The old plan must still run, not just report its numbers: its 48086 samples give its 1001
  // points.
  zoom.Apply(out, spacing, Noise(48086));
  EXPECT_EQ(out.GetSize(), 1001);
}

// The span asked for equals the source's whole span of 1e7, so there is nothing to decimate and
// the plan has no halving stages at all.
TEST(DigitalZoomTest, FullSpanNeverAddsTheFinalStage) {
  DigitalZoom zoom(1e9, 1e7, 2.5e7);
  EXPECT_GT(zoom.SetParameters(1e9, 1e7, 1e4, WINDOW_HANN, 0), 0);
  EXPECT_FALSE(zoom.HasFinalStage());
  EXPECT_EQ(zoom.GetStageCount(), 0);
}

TEST(DigitalZoomTest, SelfTestAndBinSpacing) {
  UnitTestRecorder recorder;
  EXPECT_TRUE(DigitalZoom::UnitTest(recorder));
  EXPECT_EQ(recorder.GetTestCount(), 2);
  EXPECT_EQ(recorder.GetFailureCount(), 0);

  DigitalZoom zoom(1e9, 1e7, 2.5e7);
  const int length = zoom.SetParameters(1.003e9, 1e6, 1000, WINDOW_BLACKMAN_HARRIS, 0);
  VecReal32 out;
  double spacing = 0;
  zoom.Apply(out, spacing, Noise(length));
  ASSERT_EQ(out.GetSize(), 1001);
  // The 1001 points include both ends of the band, which leaves 1000 intervals over the span of
  // 1e6.
  EXPECT_DOUBLE_EQ(spacing, 1e6 / 1000);
}

// Covers three states in which Apply must throw: before any plan, with 200 samples fewer than the
// plan asks for, and after SetSource, even though the block then has the length of the former
// plan.
TEST(DigitalZoomTest, ApplyWithoutPlanOrWithAShortSourceIsRefused) {
  DigitalZoom zoom(1e9, 1e7, 2.5e7);
  VecReal32 out;
  double spacing = 0;
  EXPECT_THROW(zoom.Apply(out, spacing, Noise(100)), SorrelException);
  const int length = zoom.SetParameters(1.003e9, 1e6, 1000, WINDOW_BLACKMAN_HARRIS, 0);
  EXPECT_THROW(zoom.Apply(out, spacing, Noise(length - 200)), SorrelException);
  zoom.SetSource(1e9, 2e7, 5e7);  // a new source drops the plan
  EXPECT_THROW(zoom.Apply(out, spacing, Noise(length)), SorrelException);
}

// SetSource is called after SetUnit and must undo it. An all-zero block tells the units apart: in
// decibels it reads the finite floor of -400, a value that a linear power, never negative, cannot
// take.
TEST(DigitalZoomTest, NewSourceResetsTheUnitToDecibels) {
  DigitalZoom zoom(1e9, 1e7, 2.5e7);
  zoom.SetUnit(POWER_UNIT_LINEAR);
  zoom.SetSource(1e9, 1e7, 2e7);
  const int length = zoom.SetParameters(1e9, 1e6, 1e4, WINDOW_HANN, 0);
  VecCplx32 zeros(length);
  zeros.SetZero();
  VecReal32 out;
  double spacing = 0;
  zoom.Apply(out, spacing, zeros);
  EXPECT_NEAR(out[0], -400.0f, 1e-3f);
}

// The original is destroyed before either copy runs, so a copy that still pointed into its
// filters, window or plan would be caught here. Copy construction and assignment are both covered.
TEST(DigitalZoomTest, CopiesOutliveTheirOriginals) {
  auto original = std::make_unique<DigitalZoom>(1e9, 1e7, 2.5e7);
  const int length = original->SetParameters(1.001e9, 2e6, 1e4, WINDOW_KAISER, 0);
  const VecCplx32 source = Noise(length);
  VecReal32 expected;
  double spacing = 0;
  original->Apply(expected, spacing, source);
  DigitalZoom copy(*original);
  DigitalZoom assigned;
  assigned = *original;
  original.reset();
  for (DigitalZoom* z : {&copy, &assigned}) {
    VecReal32 out;
    z->Apply(out, spacing, source);
    ASSERT_EQ(out.GetSize(), expected.GetSize());
    for (int i = 0; i < out.GetSize(); ++i) EXPECT_FLOAT_EQ(out[i], expected[i]);
  }
}

TEST(DigitalSourceTest, PlanningExamples) {
  DigitalSource source;
  // Two halvings take the rate from 50 to 12.5. The filters need 78 extra input samples, so 990
  // outputs require 4 * 990 + 78 = 4038, and the pre-charge time of 39 is half of the 78.
  source.SetSource(260, 40, 50);
  EXPECT_EQ(source.SetParameters(255, 6.1), 78);
  EXPECT_EQ(source.GetStageCount(), 2);
  EXPECT_FALSE(source.HasFinalStage());
  EXPECT_DOUBLE_EQ(source.GetSampFreq(), 12.5);
  EXPECT_EQ(source.GetRequiredOrigDataLen(990), 4038);
  EXPECT_EQ(source.GetPreChargeTime(), 39);
  VecCplx32 out;
  source.Apply(out, Noise(4038));
  EXPECT_EQ(out.GetSize(), 990);

  source.SetSource(1e9, 1e7, 2.5e7);
  EXPECT_EQ(source.SetParameters(1e9, 1e6), 582);
  EXPECT_EQ(source.GetStageCount(), 3);
  EXPECT_TRUE(source.HasFinalStage());
  double fs = 0;
  int length = 0;
  // The reverse calculation: (10582 - 582) / 16 = 625 outputs, and asking for 625 outputs leads
  // back to 10582 inputs.
  source.GetOutputParameters(fs, length, 10582);
  EXPECT_EQ(length, 625);
  EXPECT_DOUBLE_EQ(fs, 1.5625e6);
  EXPECT_EQ(source.GetRequiredOrigDataLen(625), 10582);
  source.Apply(out, Noise(10582));
  EXPECT_EQ(out.GetSize(), 625);
}

TEST(DigitalSourceTest, FullSpanPassesTheShiftedBlock) {
  DigitalSource source;
  source.SetSource(1e9, 1e7, 2.5e7);
  // With no filter stage there are no extra samples to supply, hence 0; the offset of 2.5e6 at a
  // rate of 2.5e7 is 0.1 cycles per sample.
  EXPECT_EQ(source.SetParameters(1e9 + 2.5e6, 1e7), 0);
  EXPECT_DOUBLE_EQ(source.GetSampFreq(), 2.5e7);
  const VecCplx32 in = Noise(100);
  VecCplx32 out;
  source.Apply(out, in);
  ASSERT_EQ(out.GetSize(), 100);
  // Shifted by -0.1 cycles per sample (0.9 after reduction).
  for (int i = 0; i < 100; ++i) {
    const double p = 2 * M_PI * 0.9 * i;
    const double re = in[i].re * std::cos(p) - in[i].im * std::sin(p);
    const double im = in[i].re * std::sin(p) + in[i].im * std::cos(p);
    EXPECT_NEAR(out[i].re, re, 1e-5);
    EXPECT_NEAR(out[i].im, im, 1e-5);
  }
}

TEST(DigitalSourceTest, MaxSpanLimit) {
  DigitalSource source;
  source.SetSource(1e9, 1e7, 2.5e7);
  // At the full rate the limit is the source's span of 1e7, not 0.8 * 2.5e7 = 2e7; at 6.25e6 it is
  // 0.8 of the rate, 5e6.
  const struct {
    double rate;
    double limit;
  } rows[] = {{2.5e7, 1e7}, {2.4e7, 1e7}, {1.25e7, 1e7}, {1.24e7, 1e7}, {6.25e6, 5e6},
              {2.5e7 / 3, 0.8 * 2.5e7 / 4}, {2.5e7 / 3.5, 0.8 * 2.5e7 / 2}};
  for (const auto& row : rows) EXPECT_DOUBLE_EQ(source.GetMaxSpanLimit(row.rate), row.limit) << row.rate;
}

TEST(DigitalSourceTest, TablesAreHalfBandWithUnitGain) {
  const struct {
    int taps;
    const float* coefs;
    int count;
  } filters[] = {{DigitalSource::halfBandFilterTaps, DigitalSource::halfBandFilterCoefs, 20},
                 {DigitalSource::halfBandLastFilterTaps, DigitalSource::halfBandLastFilterCoefs, 29},
                 {DigitalZoom::halfBandFilterTaps, DigitalZoom::halfBandFilterCoefs, 20},
                 {DigitalZoom::halfBandLastFilterTaps, DigitalZoom::halfBandLastFilterCoefs, 29}};
  for (const auto& f : filters) {
    // The tables store the centre tap and then one side's taps at odd distances, as the even ones
    // are zero in a half-band filter. For 51 taps that is 1 + 13 = 14 entries.
    const int used = (f.taps + 1) / 4 + 1;
    double gain = f.coefs[0];
    // Each stored side tap occurs on both sides of the centre and so counts twice.
    for (int m = 1; m < used; ++m) gain += 2 * f.coefs[m];
    EXPECT_NEAR(gain, 1.0, 1e-4) << f.taps;  // the 51-tap table sums to 1.000044
    for (int m = used; m < f.count; ++m) EXPECT_EQ(f.coefs[m], 0.0f);
  }
  // The two classes must keep separate tables, even if the contents agree.
  EXPECT_NE(static_cast<const void*>(DigitalZoom::halfBandFilterCoefs),
            static_cast<const void*>(DigitalSource::halfBandFilterCoefs));
}

}  // namespace
}  // namespace Sorrel
