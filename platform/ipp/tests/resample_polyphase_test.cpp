/*
 * Runs the fixed-ratio and arbitrary-factor polyphase resamplers through allocation, processing
 * and release, and checks their outputs, counts, times and refusals. Time is counted in input
 * samples from the source pointer; the caller owns it, and each processing call reads it, writes
 * outputs below time + len and moves it on. Accuracy is judged in two ways: cosines, whose value
 * between samples is known in closed form, and noise, compared with slow reference loops that
 * evaluate a KaiserSinc kernel directly. Start times leave room for the filter to reach back
 * without reading before the buffer.
 */
#include "ipp/ipps.h"
#include "kaiser_sinc.h"
#include "resample_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

// w is in radians per sample, so the ideal resampled value at a fractional time t is simply cos(w
// t).
std::vector<float> Tone(int n, double w) {
  std::vector<float> x(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(w * i));
  return x;
}

TEST(IppResamplePolyphaseFixed, TimesCountAndNormFollowTheCall) {
  IppsResamplingPolyphaseFixed_32f* state = nullptr;
  ASSERT_EQ(ippsResamplePolyphaseFixedInitAlloc_32f(&state, 5, 3, 28, 0.75f, 6.1422f, ippAlgHintAccurate), ippStsNoErr);
  const double w = 0.1;
  const std::vector<float> x = Tone(400, w);
  std::vector<float> y(300, -7.0f);
  // A length of 28 puts 14 taps on each side, so an output at 14.5 needs inputs 1 to 28 and stays
  // inside x.
  double time = 14.5;
  int produced = 0;
  ASSERT_EQ(ippsResamplePolyphaseFixed_32f(state, x.data(), 100, y.data(), 2.0f, &time, &produced), ippStsNoErr);
  // Times 14.5, 14.5 + 5/3, ... below 114.5: 60 outputs, scaled by the norm.
  EXPECT_EQ(produced, 60);
  // The 60 steps of 5/3 cover exactly 100 inputs, so the time left is 114.5, the first output time
  // not yet produced.
  EXPECT_DOUBLE_EQ(time, 14.5 + 60 * 5.0 / 3);
  for (int k = 0; k < produced; ++k) EXPECT_NEAR(y[static_cast<std::size_t>(k)], 2 * std::cos(w * (14.5 + 5.0 * k / 3)), 2e-3) << k;
  EXPECT_EQ(y[60], -7.0f);  // nothing beyond the produced count
  // The next call continues from the time left behind.
  const double next = time;
  // The source pointer is not advanced by 100: time already holds the position within x. Outputs
  // now run from 114.5 to below 214.5 and reach about 14 inputs further, which the 400 samples
  // cover.
  ASSERT_EQ(ippsResamplePolyphaseFixed_32f(state, x.data(), 100, y.data(), 1.0f, &time, &produced), ippStsNoErr);
  EXPECT_NEAR(y[0], std::cos(w * next), 2e-3);
  EXPECT_EQ(ippsResamplePolyphaseFixedFree_32f(state), ippStsNoErr);
}

TEST(IppResamplePolyphaseFixed, ReducedRatesShareTheirTables) {
  IppsResamplingPolyphaseFixed_32f *a = nullptr, *b = nullptr;
  // 10 to 6 divides by its common factor 2 to give 5 to 3, so both states must agree exactly, not
  // merely within a tolerance.
  ASSERT_EQ(ippsResamplePolyphaseFixedInitAlloc_32f(&a, 10, 6, 28, 0.75f, 6.1422f, ippAlgHintFast), ippStsNoErr);
  ASSERT_EQ(ippsResamplePolyphaseFixedInitAlloc_32f(&b, 5, 3, 28, 0.75f, 6.1422f, ippAlgHintFast), ippStsNoErr);
  const std::vector<float> x = Tone(200, 0.3);
  std::vector<float> ya(200), yb(200);
  double ta = 14, tb = 14;
  int na = 0, nb = 0;
  ippsResamplePolyphaseFixed_32f(a, x.data(), 150, ya.data(), 1.0f, &ta, &na);
  ippsResamplePolyphaseFixed_32f(b, x.data(), 150, yb.data(), 1.0f, &tb, &nb);
  ASSERT_EQ(na, nb);
  for (int k = 0; k < na; ++k) EXPECT_EQ(ya[static_cast<std::size_t>(k)], yb[static_cast<std::size_t>(k)]);
  ippsResamplePolyphaseFixedFree_32f(a);
  ippsResamplePolyphaseFixedFree_32f(b);
}

// Outputs summed side by side give the bits of outputs summed one at a time,
// on and off the grid of phases, at a time just below a whole sample, for
// counts that leave a part group at the end.
TEST(IppResamplePolyphaseFixed, GivesTheBitsOfOneOutputAtATime) {
  struct Case {
    int inRate, outRate, len;
    float rollOff;
  };
  const Case cases[] = {{5, 3, 28, 0.75f}, {10, 3, 92, 0.9f}, {5, 6, 28, 0.75f}, {2, 3, 28, 0.75f}, {40, 6, 92, 0.9f}};
  std::uint32_t seed = 777;
  std::vector<float> x(2000);
  // The fixed seed repeats the same noise on every run. Unsigned arithmetic wraps at 2^32, and the
  // upper 24 bits fit a float exactly, so values fall in [-1, 1).
  for (float& v : x) v = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / (1 << 23) - 1.0f;
  for (const Case& c : cases) {
    IppsResamplingPolyphaseFixed_32f* state = nullptr;
    ASSERT_EQ(ippsResamplePolyphaseFixedInitAlloc_32f(&state, c.inRate, c.outRate, c.len, c.rollOff, 6.1422f,
                                                      ippAlgHintAccurate),
              ippStsNoErr);
    const int g = std::gcd(c.inRate, c.outRate), in = c.inRate / g, out = c.outRate / g;
    const double half = c.len / 2.0;
    const int reach = static_cast<int>(std::ceil(half));
    // The first argument narrows the kernel only when the rate drops: 5 to 3 gives 0.6, while 5 to
    // 6 is capped at 1.
    const ipp_detail::KaiserSinc kernel(std::fmin(1.0, static_cast<double>(out) / in), c.rollOff, half, 6.1422f);
    // With 3 phases, 0 is on the grid and 0.3 gives phase 0.9, which is off it. 1e-7 gives 3e-7,
    // within the 1e-6 tolerance, so it snaps to phase 0. 1 - 1e-8 gives 2.99999997, which rounds
    // to 3 and must become phase 0 of the next sample.
    for (const double offset : {0.0, 0.3, 1e-7, 1.0 - 1e-8}) {
      // From 5 to 3 at offset 0, lengths 301 to 304 give 181, 182, 182 and 183 outputs, so the
      // size of the last group varies.
      for (const int len : {1, 2, 301, 302, 303, 304}) {
        const double start = reach + 1 + offset;
        // Both buffers start with the same marker, so comparing them whole also catches a write
        // beyond the produced count.
        std::vector<float> y(1000, -7.0f), expected(1000, -7.0f);
        double time = start;
        int produced = 0;
        ASSERT_EQ(ippsResamplePolyphaseFixed_32f(state, x.data(), len, y.data(), 0.7f, &time, &produced), ippStsNoErr);
        const int count = ipp_reference::ResampleFixedOneByOne(kernel, in, out, reach, x.data(), len, expected.data(),
                                                              0.7f, start);
        ASSERT_EQ(produced, count) << c.inRate << "/" << c.outRate << " from " << start << " over " << len;
        // Exact equality requires the time to come from one multiplication by the count; adding
        // the step repeatedly could round differently.
        EXPECT_EQ(time, start + produced * (static_cast<double>(in) / out));
        EXPECT_EQ(std::memcmp(y.data(), expected.data(), sizeof(float) * y.size()), 0)
            << c.inRate << "/" << c.outRate << " from " << start << " over " << len;
      }
    }
    ippsResamplePolyphaseFixedFree_32f(state);
  }
}

TEST(IppResamplePolyphase, DownsamplingRejectsWhatTheOutputCannotCarry) {
  IppsResamplingPolyphase_32f* state = nullptr;
  ASSERT_EQ(ippsResamplePolyphaseInitAlloc_32f(&state, 40.0f, 16, 0.9f, 6.1422f, ippAlgHintAccurate), ippStsNoErr);
  const int n = 1000;
  // Below the output's Nyquist frequency a tone passes; far above it is removed.
  for (const auto& [w, passes] : {std::pair{0.2 * M_PI * 0.5, true}, std::pair{0.8 * M_PI, false}}) {
    const std::vector<float> x = Tone(n, w);
    std::vector<float> y(n);
    // At a factor of 0.5 the half window of 20 stretches to 40 inputs, and one more gives 41.
    // Taking 84 off the length leaves the same room at the end.
    double time = 41;
    int produced = 0;
    ASSERT_EQ(ippsResamplePolyphase_32f(state, x.data(), n - 84, y.data(), 0.5, 1.0f, &time, &produced), ippStsNoErr);
    // Each output advances 2 inputs, so 916 inputs give 458 outputs.
    EXPECT_EQ(produced, (n - 84 + 1) / 2);
    double worst = 0;
    for (int k = 0; k < produced; ++k) {
      // Unfiltered, the 0.8 pi tone would fold to 0.4 pi at the halved rate, so near-zero output
      // shows it was removed before decimation.
      const double expected = passes ? std::cos(w * (41 + 2 * k)) : 0.0;
      worst = std::fmax(worst, std::fabs(y[static_cast<std::size_t>(k)] - expected));
    }
    EXPECT_LT(worst, passes ? 1e-3 : 2e-3) << w;
  }
  EXPECT_EQ(ippsResamplePolyphaseFree_32f(state), ippStsNoErr);
}

// Its tables stand for the filter itself: every output of a call matches the
// sum over the exact filter at every tap, on noise that fills the whole pass
// band, for factors on and off the grid of tabulated phases, at and below 1.
TEST(IppResamplePolyphase, FollowsItsFilterAtEveryTap) {
  struct Case {
    float window;
    int steps;
    double factor;
  };
  // 1.9f widened to double is about 1.89999998, not the double 1.9.
  const Case cases[] = {{90.0f, 16, 1.0},  {90.0f, 16, static_cast<double>(1.9f)}, {180.0f, 16, 4.0}, {90.0f, 16, 3.7},
                        {21.0f, 1000, 1.3}, {90.0f, 16, 0.5},                       {40.0f, 8, 0.37}};
  std::uint32_t seed = 12345;
  std::vector<float> x(3000);
  for (float& v : x) v = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / (1 << 23) - 1.0f;
  for (const Case& c : cases) {
    const double half = c.window / 2.0;
    // Below a factor of 1 the filter stretches in input time: a window of 90 at 0.5 reaches 90
    // inputs each way, so history is 91 and len 2817.
    const double history = std::ceil(half / std::fmin(1.0, c.factor)) + 1;
    const int len = static_cast<int>(x.size() - 2 * history) - 1;
    IppsResamplingPolyphase_32f* state = nullptr;
    ASSERT_EQ(ippsResamplePolyphaseInitAlloc_32f(&state, c.window, c.steps, 0.9f, 6.1422f, ippAlgHintAccurate), ippStsNoErr);
    // The cutoff argument stays 1.0 even for factors below 1, because ResampleEveryTap does the
    // stretching and scaling itself.
    const ipp_detail::KaiserSinc filter(1.0, 0.9f, half, 6.1422f);
    // The cast drops the fraction and the count rounds up, so the spare 2 covers it: 2817 inputs
    // at 0.5 give 1409 outputs in a room of 1410.
    const auto room = static_cast<std::size_t>(len * c.factor) + 2;
    std::vector<float> y(room), expected(room);
    // From a whole sample on, some outputs fall just past a whole sample,
    // where the last tap's distance is just below half and the tap counts.
    for (const double start : {history, history + 0.3}) {
      double time = start;
      int produced = 0;
      ASSERT_EQ(ippsResamplePolyphase_32f(state, x.data(), len, y.data(), c.factor, 1.0f, &time, &produced), ippStsNoErr);
      const int count = ipp_reference::ResampleEveryTap(filter, half, x.data(), len, expected.data(), c.factor, start);
      ASSERT_EQ(produced, count) << c.factor;
      double worst = 0;
      for (int k = 0; k < produced; ++k)
        worst = std::fmax(worst, std::fabs(y[static_cast<std::size_t>(k)] - expected[static_cast<std::size_t>(k)]));
      EXPECT_LT(worst, 2e-5) << c.window << " " << c.steps << " " << c.factor << " from " << start;
    }
    ippsResamplePolyphaseFree_32f(state);
  }
}

TEST(IppResamplePolyphase, RefusesBadArguments) {
  IppsResamplingPolyphaseFixed_32f* fixed = nullptr;
  IppsResamplingPolyphase_32f* arb = nullptr;
  EXPECT_EQ(ippsResamplePolyphaseFixedInitAlloc_32f(nullptr, 5, 3, 28, 0.75f, 6.0f, ippAlgHintNone), ippStsNullPtrErr);
  EXPECT_EQ(ippsResamplePolyphaseFixedInitAlloc_32f(&fixed, 0, 3, 28, 0.75f, 6.0f, ippAlgHintNone), ippStsSizeErr);
  EXPECT_EQ(ippsResamplePolyphaseFixedInitAlloc_32f(&fixed, 5, 3, 0, 0.75f, 6.0f, ippAlgHintNone), ippStsSizeErr);
  EXPECT_EQ(ippsResamplePolyphaseFixedInitAlloc_32f(&fixed, 5, 3, 28, 1.5f, 6.0f, ippAlgHintNone), ippStsSizeErr);
  // A refused allocation must leave the caller's pointer null, so there is nothing to free.
  EXPECT_EQ(fixed, nullptr);
  EXPECT_EQ(ippsResamplePolyphaseInitAlloc_32f(&arb, 0.5f, 16, 0.9f, 6.0f, ippAlgHintNone), ippStsSizeErr);
  EXPECT_EQ(ippsResamplePolyphaseInitAlloc_32f(&arb, 90.0f, 0, 0.9f, 6.0f, ippAlgHintNone), ippStsSizeErr);
  // Tables beyond 2^26 values are refused rather than attempted.
  EXPECT_EQ(ippsResamplePolyphaseInitAlloc_32f(&arb, 1e6f, 16, 0.9f, 6.0f, ippAlgHintNone), ippStsMemAllocErr);
  EXPECT_EQ(arb, nullptr);
  // The calls below need a valid state, so that each refusal comes from the one bad argument it
  // passes.
  ASSERT_EQ(ippsResamplePolyphaseInitAlloc_32f(&arb, 90.0f, 16, 0.9f, 6.0f, ippAlgHintNone), ippStsNoErr);
  float x[200] = {}, y[400] = {};
  // 46 is the half window of 45 plus one, a valid start at a factor of 1.
  double time = 46;
  int produced = 0;
  EXPECT_EQ(ippsResamplePolyphase_32f(arb, x, 10, y, 0.0, 1.0f, &time, &produced), ippStsSizeErr);
  // An empty input is an error here, not a success with zero outputs.
  EXPECT_EQ(ippsResamplePolyphase_32f(arb, x, 0, y, 1.0, 1.0f, &time, &produced), ippStsSizeErr);
  EXPECT_EQ(ippsResamplePolyphase_32f(arb, x, 10, y, 1.0, 1.0f, nullptr, &produced), ippStsNullPtrErr);
  EXPECT_EQ(ippsResamplePolyphaseFree_32f(arb), ippStsNoErr);
  // Unlike free(), releasing null reports an error.
  EXPECT_EQ(ippsResamplePolyphaseFree_32f(nullptr), ippStsNullPtrErr);
  EXPECT_EQ(ippsResamplePolyphaseFixedFree_32f(nullptr), ippStsNullPtrErr);
}

}  // namespace
