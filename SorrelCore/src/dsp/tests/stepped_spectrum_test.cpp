// Stepped spectrum: the plans, tones read back on trace points against a
// direct evaluation of the windowed transform, the split Apply1/Apply2 path
// with its carry, oversampling and copies.

#include "sorrel/SteppedSpectrum.h"
#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace Sorrel {
namespace {

// Receives the outputs of Init. The four vectors are parallel, with one entry per step: center
// frequency, bandwidth, samples to acquire and trace points to deliver.
struct Plan {
  VecReal64 centers, bandwidths;
  VecInt32 lengths, points;
  // The bandwidth the plan really achieves, which can be wider than the one requested when a fixed
  // block length is too short for it.
  double rbw = 0;
};

// The inputs of Init that vary between tests, frequencies in Hz. A fixedLength of 0 leaves the
// block length to the plan, which then follows from the window length.
struct Request {
  double span, center, rbw;
  WindowType window;
  int points;
  double stepBandwidth, fs;
  int fixedLength;
};

// Plans s for the request and returns what Init reported. It replaces any earlier plan in s, and
// the tests call it before Apply, Apply1 or Apply2, which depend on that plan. With external set,
// s takes ready-made power spectra through Apply2 only.
Plan Make(SteppedSpectrum& s, const Request& r, DetectorType detector = DETECTOR_MAXIMUM, bool external = false) {
  Plan p;
  s.Init(p.centers, p.bandwidths, p.lengths, p.points, p.rbw, r.span, r.center, r.rbw, r.window, r.points,
         r.stepBandwidth, r.fs, r.fixedLength, detector, external);
  return p;
}

// Trace points lie 1e8 / 100 = 1 MHz apart from 5.95 GHz to 6.05 GHz. The span exceeds the 36 MHz
// step bandwidth, so three steps are needed. They deliver 32, 36 and 33 points, and several tests
// below rely on these numbers.
const Request kThreeSteps{1e8, 6e9, 1e5, WINDOW_FLAT_TOP, 101, 3.6e7, 5e7, 1000};

TEST(SteppedSpectrumTest, PlanExamples) {
  {
    SteppedSpectrum s;
    Plan p = Make(s, {8.6e9, 5e9, 1e6, WINDOW_KAISER, 801, 5.93e7, 8e7, 0});
    EXPECT_EQ(s.GetWindowLength(), 178);
    EXPECT_NEAR(s.GetNoiseMarkerCorrection(), -60.2649, 2e-4);
    EXPECT_EQ(s.GetOversampling(), 3);
    // However the points are divided among the steps, they must add up to the requested trace
    // length.
    int total = 0;
    for (int i = 0; i < p.points.GetSize(); ++i) total += p.points[i];
    EXPECT_EQ(total, 801);
    EXPECT_EQ(p.lengths[0], 178);
  }
  {
    SteppedSpectrum s;
    // The 30 MHz span fits into one 36 MHz step, so the plan has a single center. The requested
    // 100 kHz would take 1885 samples at 50 MHz, but the block is fixed at 1000, so the achieved
    // bandwidth widens to 188.5 kHz.
    Request r{3e7, 6e9, 1e5, WINDOW_FLAT_TOP, 101, 3.6e7, 5e7, 1000};
    Plan p = Make(s, r);
    ASSERT_EQ(p.centers.GetSize(), 1);
    EXPECT_EQ(p.centers[0], 6e9);
    EXPECT_EQ(p.points[0], 101);
    EXPECT_EQ(p.lengths[0], 1000);
    EXPECT_NEAR(p.rbw, 188500, 0.05);
    EXPECT_FALSE(s.IsBlockAveraging());
    EXPECT_EQ(s.GetTransformLength(), 101 * s.GetZoomFactor());
    // Now the block is longer than the window: 10000 samples hold 10000 / 1885 = 5 whole windows,
    // so the requested bandwidth is met and the spectra of the five blocks are averaged.
    r.fixedLength = 10000;
    p = Make(s, r);
    EXPECT_NEAR(p.rbw, 100000, 0.05);
    EXPECT_EQ(p.lengths[0], 10000);
    EXPECT_TRUE(s.IsBlockAveraging());
    EXPECT_EQ(s.GetWindowLength(), 1885);
    VecCplx32 block;
    SteppedSpectrum::GenCW(block, 0.01, 10000);
    VecReal32 powers;
    s.Apply1(powers, block, 0);
    EXPECT_EQ(powers.GetSize(), 5 * s.GetTransformLength());  // five blocks, interleaved
  }
  {
    SteppedSpectrum s;
    Plan p = Make(s, kThreeSteps);
    ASSERT_EQ(p.centers.GetSize(), 3);
    const double centers[] = {5.968e9, 6e9, 6.032e9};
    const int points[] = {32, 36, 33};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(p.centers[i], centers[i], 1e-3);
      EXPECT_EQ(p.points[i], points[i]);
      EXPECT_EQ(p.lengths[i], 1000);
      EXPECT_EQ(p.bandwidths[i], 3.6e7);
    }
    // One trace spacing is 28 transform bins, and a full step covers 36 spacings: 36 * 28 + 1 =
    // 1009 bins, both ends counted.
    EXPECT_EQ(s.GetZoomFactor(), 28);
    EXPECT_EQ(s.GetTransformLength(), 1009);
    EXPECT_NEAR(p.rbw, 188500, 0.05);
  }
}

// The bins are placed relative to the step center, so moving only the center must change the
// reported frequency and leave the trace of the same block bit for bit equal.
TEST(SteppedSpectrumTest, CenterOnlyChangeMovesTheSingleStep) {
  SteppedSpectrum s;
  Request r{1e7, 1e9, 1e5, WINDOW_HANN, 501, 3.6e7, 5e7, 0};
  Make(s, r);
  VecCplx32 block;
  SteppedSpectrum::GenCW(block, 0.0, s.GetWindowLength());
  VecReal32 before, after;
  s.Apply(before, block, 0);
  r.center = 1.1e9;
  Plan p = Make(s, r);
  EXPECT_EQ(p.centers[0], 1.1e9);
  s.Apply(after, block, 0);
  ASSERT_EQ(after.GetSize(), before.GetSize());
  for (int i = 0; i < after.GetSize(); ++i) EXPECT_EQ(after[i], before[i]);
}

// The block that a step acquires: unit tones at the given frequencies,
// those within half the step bandwidth of the step center (the acquisition
// filter removes the others).
VecCplx32 Acquire(const std::vector<double>& tones, double center, double halfBand, double fs, int length) {
  // The band limit is inclusive, which matters for the tone at 6.05 GHz: it lies 18 MHz from the
  // last center, 6.032 GHz, right on the edge of the band. Each tone starts at phase zero in each
  // block.
  VecCplx32 block(length);
  for (int i = 0; i < length; ++i) {
    std::complex<double> v = 0;
    for (double f : tones)
      if (std::fabs(f - center) <= halfBand) v += std::polar(1.0, 2 * M_PI * (f - center) / fs * i);
    block[i] = Cplx32{static_cast<float>(v.real()), static_cast<float>(v.imag())};
  }
  return block;
}

// Power at frequency offset f (from the step center) of the block weighted
// by the window of n points normalised to sum 1, evaluated directly.
double DirectPower(const VecCplx32& block, const VecReal32& w, double f, double fs) {
  // The block must hold at least as many samples as the window. Because the weights sum to 1, a
  // unit tone exactly at f gives power 1, that is 0 dB.
  std::complex<double> sum = 0;
  for (int i = 0; i < w.GetSize(); ++i)
    sum += static_cast<double>(w[i]) * std::complex<double>(block[i].re, block[i].im) * std::polar(1.0, -2 * M_PI * f / fs * i);
  return std::norm(sum);
}

TEST(SteppedSpectrumTest, TonesOnTracePointsReadBackWithEachDetector) {
  const double start = kThreeSteps.center - kThreeSteps.span / 2;
  const double spacing = kThreeSteps.span / (kThreeSteps.points - 1);
  // Point 10 falls in the first step, 50 in the second, and 90 and 100 in the third. Point 100 is
  // also the last of the trace, which has a bin group of its own size.
  const int tonePoints[] = {10, 50, 90, 100};
  std::vector<double> tones;
  for (int k : tonePoints) tones.push_back(start + k * spacing);
  FlatTopWindow window(1000);
  VecReal32 w;
  window.GetCoefficients(w);

  for (DetectorType detector : {DETECTOR_MAXIMUM, DETECTOR_RMS, DETECTOR_SAMPLE}) {
    SteppedSpectrum s;
    Plan p = Make(s, kThreeSteps, detector);
    const int zoom = s.GetZoomFactor();
    // The bins of a step divide its 36 MHz into 1008 intervals of about 35.7 kHz, so 28 of them
    // make up one 1 MHz trace spacing.
    const double binStep = 36e6 / (s.GetTransformLength() - 1);
    std::vector<float> trace;
    std::vector<VecCplx32> blocks;
    // The steps are applied in ascending order because values can carry over from one step to the
    // next, and the pieces are joined in that order to form the trace.
    for (int step = 0; step < 3; ++step) {
      blocks.push_back(Acquire(tones, p.centers[step], 1.8e7, kThreeSteps.fs, 1000));
      VecReal32 piece;
      s.Apply(piece, blocks.back(), step);
      ASSERT_EQ(piece.GetSize(), p.points[step]);
      for (int i = 0; i < piece.GetSize(); ++i) trace.push_back(piece[i]);
    }
    ASSERT_EQ(trace.size(), 101u);
    for (int k : tonePoints) {
      // The limits are running totals of the points per step: 32 after the first and 32 + 36 = 68
      // after the second.
      const int step = k < 32 ? 0 : (k < 68 ? 1 : 2);
      const double offset = start + k * spacing - p.centers[step];
      const int group = k == 100 ? 1 : zoom;  // the last point is one bin
      double expected = 0, squares = 0;
      // A trace point stands for the bins from its own frequency upward to just below the next
      // point. The RMS detector takes the root mean square of the powers, not of the magnitudes,
      // and the sample detector takes the first bin.
      for (int m = 0; m < group; ++m) {
        const double power = DirectPower(blocks[step], w, offset + m * binStep, kThreeSteps.fs);
        expected = detector == DETECTOR_MAXIMUM ? std::max(expected, power) : expected;
        squares += power * power;
      }
      if (detector == DETECTOR_RMS) expected = std::sqrt(squares / group);
      if (detector == DETECTOR_SAMPLE) expected = DirectPower(blocks[step], w, offset, kThreeSteps.fs);
      EXPECT_NEAR(trace[k], 10 * std::log10(expected), 0.01) << "detector " << detector << " point " << k;
      // RMS is left out because the tone fills only a few of the 28 bins in its group, so the mean
      // lies well below 0 dB.
      if (detector != DETECTOR_RMS) {
        EXPECT_NEAR(trace[k], 0.0, 0.02) << "point " << k;
      }
    }
    if (detector == DETECTOR_MAXIMUM)
      for (int k = 0; k < 101; ++k) {
        bool nearTone = false;
        // The point before a tone must be excused as well: its group ends one bin, about 35.7 kHz,
        // below the tone, still inside the flat-top main lobe at fs / 1000 = 50 kHz resolution.
        for (int t : tonePoints) nearTone = nearTone || std::abs(k - t) <= 1;
        if (!nearTone) {
          EXPECT_LT(trace[k], -60.0f) << "point " << k;
        }
      }
  }
}

// A 1 GHz span of 801 points in 300 kHz steps at 781250 Hz, 30 kHz RBW,
// flat-top: 98-sample windows, bins 0.418 of fs / 98 apart. Every delivered
// point of an amplitude-2 CW reads the highest bin near the tone, and the
// flat-top shape rises about 0.006 dB above its centre value 0.4 bins off
// centre: 6.0261 dB, not 20 log10 2 = 6.0206 dB. The reference evaluates
// the window's transform at the plan's bins directly.
TEST(SteppedSpectrumTest, WideSpanCWReadsTheFlatTopPassbandPeak) {
  SteppedSpectrum s;
  const double fs = 781250, tone = 0.0128;
  Plan p = Make(s, {1e9, 1e9, 3e4, WINDOW_FLAT_TOP, 801, 3e5, fs, 0});
  const int n = s.GetWindowLength(), t = s.GetTransformLength();
  ASSERT_EQ(n, 98);
  ASSERT_EQ(s.GetZoomFactor(), 15);
  const double twoPi = 2 * static_cast<double>(3.1415927f);
  const double c[] = {0.213283237831627, 0.414006058783449, 0.279055911943775, 0.0861666667911267,
                      0.00748812465002295};
  std::vector<double> w(n);
  double sum = 0;
  for (int k = 0; k < n; ++k) {
    // The flat-top window is a cosine sum with alternating signs, symmetric over n - 1 intervals.
    // The division by the sum further down normalises it, so only the tone's amplitude sets the
    // level.
    for (int i = 0; i < 5; ++i) w[k] += (i % 2 ? -1 : 1) * c[i] * std::cos(i * twoPi * k / (n - 1));
    sum += w[k];
  }
  // Each step's bins span the points of one step: (t - 1) / zoom spacings.
  const double stepSpan = (t - 1) / s.GetZoomFactor() * (1e9 / (801 * s.GetOversampling() - 1));
  double peak = 0;
  for (int b = 0; b < t; ++b) {
    // Distance in cycles per sample from bin b to the tone, with the bins running evenly from
    // -stepSpan / 2 to +stepSpan / 2 around the step center.
    const double f = tone - (-stepSpan / 2 + b * stepSpan / (t - 1)) / fs;
    std::complex<double> v = 0;
    for (int k = 0; k < n; ++k) v += w[k] / sum * std::polar(2.0, 2 * M_PI * f * k);
    peak = std::max(peak, std::abs(v));
  }
  const double reference = 20 * std::log10(peak);
  EXPECT_NEAR(reference, 6.02611, 1e-5);

  VecCplx32 x;
  // The same block serves for each step, so the tone sits at the same offset from each center and
  // each delivered point must read the same reference level.
  SteppedSpectrum::GenCW(x, tone, p.lengths[0]);
  for (int i = 0; i < x.GetSize(); ++i) x[i] = Cplx32{2 * x[i].re, 2 * x[i].im};
  VecReal32 trace;
  int total = 0;
  for (int step = 0; step < p.centers.GetSize(); ++step) {
    s.Apply(trace, x, step);
    total += trace.GetSize();
    // A 300 kHz step is narrower than the trace spacing of 1e9 / 800 = 1.25 MHz, so many steps
    // only add to a point that a later step completes and deliver nothing themselves.
    if (trace.GetSize() > 0) {
      ASSERT_NEAR(trace[0], reference, 1e-4) << step;
    }
  }
  EXPECT_EQ(total, 801);
}

TEST(SteppedSpectrumTest, ToneOfGenCWReadsZeroDecibels) {
  SteppedSpectrum s;
  Plan p = Make(s, {1e7, 2e9, 1e5, WINDOW_FLAT_TOP, 1001, 3.6e7, 5e7, 0});
  VecCplx32 block;
  SteppedSpectrum::GenCW(block, 0.002, p.lengths[0]);
  VecReal32 trace;
  s.Apply(trace, block, 0);
  ASSERT_EQ(trace.GetSize(), 1001);
  // The tone is 0.002 * 50 MHz = 100 kHz above the center. At 10 kHz per point that is ten points
  // past the middle point 500.
  EXPECT_NEAR(trace[510], 0.0f, 0.01f);

  // The unit can change after planning: the same plan and block give the same trace, raised by 10
  // dB.
  s.SetUnit(POWER_UNIT_DB_PLUS_10);
  VecReal32 plus10;
  s.Apply(plus10, block, 0);
  for (int i = 0; i < 1001; ++i) EXPECT_NEAR(plus10[i], trace[i] + 10, 1e-4);

  SteppedSpectrum::GenCW(block, 0.0, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(block[i].re, 1.0f);
    EXPECT_EQ(block[i].im, 0.0f);
  }
}

TEST(SteppedSpectrumTest, SplitPathWithARepeatedStepEqualsApply) {
  SteppedSpectrum s;
  Plan p = Make(s, {1e7, 2e9, 1e5, WINDOW_FLAT_TOP, 1001, 3.6e7, 5e7, 0}, DETECTOR_MAXIMUM);
  VecCplx32 block;
  SteppedSpectrum::GenCW(block, 0.0123, p.lengths[0]);
  VecReal32 whole, powers, first, second;
  s.Apply(whole, block, 0);
  s.Apply1(powers, block, 0);
  // This call has another detector and its output is not checked. It is here to show that
  // repeating Apply2 for the same step starts afresh, so the second call must still equal Apply.
  s.Apply2(first, powers, 0, DETECTOR_RMS);
  s.Apply2(second, powers, 0, DETECTOR_MAXIMUM);
  ASSERT_EQ(second.GetSize(), whole.GetSize());
  for (int i = 0; i < whole.GetSize(); ++i) EXPECT_NEAR(second[i], whole[i], 9e-6);
}

TEST(SteppedSpectrumTest, SplitPathOverEveryStepWithRepeatsEqualsApply) {
  for (int fixed : {1000, 4000}) {  // the second averages four blocks of each step
    Request r = kThreeSteps;
    r.fixedLength = fixed;
    // At 200 kHz the window shrinks to about 942 samples, so 4000 samples hold four. At 100 kHz it
    // would need 1885, more than the 1000 available, so one window fills the block and nothing is
    // averaged.
    r.rbw = fixed == 4000 ? 2e5 : 1e5;
    SteppedSpectrum s;
    Plan p = Make(s, r, DETECTOR_AVERAGE);
    EXPECT_EQ(s.IsBlockAveraging(), fixed == 4000);
    std::vector<float> whole, split;
    for (int step = 0; step < p.centers.GetSize(); ++step) {
      VecCplx32 block;
      // Each step gets its own tone frequency, so values credited to the wrong step would show up
      // in the comparison.
      SteppedSpectrum::GenCW(block, 0.013 * (step + 1), p.lengths[step]);
      VecReal32 piece, powers, again;
      s.Apply(piece, block, step);
      for (int i = 0; i < piece.GetSize(); ++i) whole.push_back(piece[i]);
      s.Apply1(powers, block, step);
      s.Apply2(again, powers, step, DETECTOR_MINIMUM);  // a first try, repeated below
      s.Apply2(piece, powers, step, DETECTOR_AVERAGE);
      for (int i = 0; i < piece.GetSize(); ++i) split.push_back(piece[i]);
    }
    ASSERT_EQ(split.size(), whole.size());
    EXPECT_EQ(static_cast<int>(whole.size()), 101);
    for (size_t i = 0; i < whole.size(); ++i) EXPECT_NEAR(split[i], whole[i], 1e-4) << i;
  }
}

// Applies every step of the plan to a tone; each step must deliver the
// points Init announced. Returns the total and counts the empty steps.
int Sweep(SteppedSpectrum& s, const Plan& p, int& emptySteps) {
  // The steps must run in plan order, as leftover values pass from one to the next. An empty piece
  // is valid wherever the plan announced zero points.
  int total = 0;
  emptySteps = 0;
  for (int step = 0; step < p.centers.GetSize(); ++step) {
    VecCplx32 block;
    SteppedSpectrum::GenCW(block, 0.1, p.lengths[step]);
    VecReal32 piece;
    s.Apply(piece, block, step);
    EXPECT_EQ(piece.GetSize(), p.points[step]) << step;
    emptySteps += piece.GetSize() == 0;
    total += piece.GetSize();
  }
  return total;
}

TEST(SteppedSpectrumTest, OversampledStepsDeliverTheirShareOfPoints) {
  SteppedSpectrum s;
  Plan p = Make(s, {8.6e9, 5e9, 1e6, WINDOW_KAISER, 801, 5.93e7, 8e7, 0});
  // The trace spacing is 8.6e9 / 800 = 10.75 MHz, so a 59.3 MHz step yields about 16 values at
  // threefold oversampling, and three values make one trace point.
  ASSERT_EQ(s.GetOversampling(), 3);
  int empty = 0;
  EXPECT_EQ(Sweep(s, p, empty), 801);
  EXPECT_EQ(empty, 0);  // every step holds at least 16 trace points here

  // Three points over 100 MHz lie 50 MHz apart, wider than a 20 MHz step, so some steps complete
  // no point. The object has just finished another sweep, so the total of 3 also shows that the
  // new plan inherits no leftovers.
  Plan small = Make(s, {1e8, 5e9, 1e6, WINDOW_KAISER, 3, 2e7, 8e7, 0});
  ASSERT_GT(s.GetOversampling(), 1);
  EXPECT_EQ(Sweep(s, small, empty), 3);
  EXPECT_GT(empty, 0);  // steps whose accumulated values are fewer than r
}

TEST(SteppedSpectrumTest, RefusedRequestsAndCalls) {
  SteppedSpectrum s;
  VecCplx32 block;
  SteppedSpectrum::GenCW(block, 0.1, 1000);
  VecReal32 out;
  EXPECT_THROW(s.Apply(out, block, 0), SorrelException);  // no plan
  Plan p;
  EXPECT_THROW(s.Init(p.centers, p.bandwidths, p.lengths, p.points, p.rbw, 1e7, 1e9, 1e9, WINDOW_HANN, 101, 3.6e7,
                      5e7, 0, DETECTOR_MAXIMUM, false),
               SorrelException);  // window below two samples
  // A refused Init leaves no plan to work with, so Apply still throws.
  EXPECT_THROW(s.Apply(out, block, 0), SorrelException);
  Make(s, kThreeSteps, DETECTOR_MAXIMUM, true);  // external spectra: no transform
  EXPECT_THROW(s.Apply(out, block, 0), SorrelException);
  EXPECT_THROW(s.Apply1(out, block, 0), SorrelException);
  // 1008 powers are the 36 points of the middle step times 28 bins each. Apply2 accepts them
  // although the plan has no transform of its own.
  VecReal32 powers(1009 - 1);
  powers.SetZero();
  s.Apply2(out, powers, 1, DETECTOR_MAXIMUM);
  EXPECT_EQ(out.GetSize(), 36);
  // Steps count from 0, so 3 is one past the last of this plan.
  EXPECT_THROW(s.Apply2(out, powers, 3, DETECTOR_MAXIMUM), SorrelException);
  Make(s, kThreeSteps);
  VecCplx32 shortBlock;
  // One sample short of the 1000 that the plan asks for.
  SteppedSpectrum::GenCW(shortBlock, 0.1, 999);
  EXPECT_THROW(s.Apply(out, shortBlock, 0), SorrelException);
}

TEST(SteppedSpectrumTest, CopiesOutliveTheirOriginals) {
  auto original = std::make_unique<SteppedSpectrum>();
  Plan p = Make(*original, kThreeSteps);
  VecCplx32 block;
  SteppedSpectrum::GenCW(block, 0.05, 1000);
  VecReal32 expected;
  original->Apply(expected, block, 1);
  SteppedSpectrum copy(*original);
  SteppedSpectrum assigned;
  assigned = *original;
  // Destroying the original before the copies are used would expose a buffer or transform still
  // shared with it. The assigned object had no plan before, so the assignment must bring the whole
  // plan along.
  original.reset();
  for (SteppedSpectrum* s : {&copy, &assigned}) {
    VecReal32 out;
    s->Apply(out, block, 1);
    ASSERT_EQ(out.GetSize(), expected.GetSize());
    for (int i = 0; i < out.GetSize(); ++i) EXPECT_EQ(out[i], expected[i]);
  }
}

}  // namespace
}  // namespace Sorrel
