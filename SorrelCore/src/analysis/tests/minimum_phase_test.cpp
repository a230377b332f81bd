/*
 * Checks the phase that MinimumPhase derives from a magnitude response, against hand-computed and
 * analytic answers. Real vectors carry linear magnitudes and complex vectors carry natural-log
 * magnitudes; both forms run in single and double precision. Further tests cover output into the
 * input vector, copied objects and lengths that must be refused.
 */
#include "sorrel/MinimumPhase.h"
#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Sorrel {
namespace {

TEST(MinimumPhase, ThreeOneOneOneInBothPrecisions) {
  MinimumPhase mp;
  VecReal64 m64(4), p64;
  VecReal32 m32(4), p32;
  // Only bin 0 has a non-zero log, ln 3, so all four cepstrum values are ln 3 / 4. Folding doubles
  // the one at index 1, which gives bin 1 the phase -ln 3 / 2 = -0.549306.
  const double magnitude[] = {3, 1, 1, 1};
  for (int i = 0; i < 4; ++i) m64[i] = magnitude[i], m32[i] = static_cast<float>(magnitude[i]);
  mp.Apply(p64, m64);
  mp.Apply(p32, m32);
  ASSERT_EQ(p64.GetSize(), 4);
  ASSERT_EQ(p32.GetSize(), 4);
  EXPECT_NEAR(p64[1], -0.549306, 9e-6);
  EXPECT_NEAR(p32[1], -0.549306, 9e-6);
  EXPECT_NEAR(p64[0], 0, 1e-12);
  EXPECT_NEAR(p64[2], 0, 1e-12);
  EXPECT_NEAR(p64[3], 0.549306, 9e-6);  // odd phase of a real system
}

TEST(MinimumPhase, ConstantMagnitudeHasNoPhase) {
  MinimumPhase mp;
  VecReal64 m(64), p;
  for (int i = 0; i < 64; ++i) m[i] = 2.5;
  mp.Apply(p, m);
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(p[i], 0, 1e-12) << i;
}

// A known minimum-phase system: h = {1, -0.5} (zero inside the unit circle).
// The phase from its magnitude alone must be its own phase.
TEST(MinimumPhase, RecoversThePhaseOfAMinimumPhaseSystemFromLogMagnitude) {
  // The cepstrum of h falls as 0.5^k / k, so what wraps around at 256 points is far below the
  // 1e-12 tolerance. A much shorter length would bring aliasing into the result.
  const int n = 256;
  MinimumPhase mp;
  VecCplx64 logMag(n);
  VecCplx32 logMag32(n);
  VecReal64 expected(n), p;
  VecReal32 p32;
  for (int k = 0; k < n; ++k) {
    const double w = 2 * M_PI * k / n;
    const double re = 1 - 0.5 * std::cos(w), im = 0.5 * std::sin(w);
    logMag[k] = {std::log(std::hypot(re, im)), 0};
    logMag32[k] = {static_cast<float>(logMag[k].re), 0};
    expected[k] = std::atan2(im, re);
  }
  mp.Apply(p, logMag);
  mp.Apply(p32, logMag32);
  for (int k = 0; k < n; ++k) {
    EXPECT_NEAR(p[k], expected[k], 1e-12) << k;
    EXPECT_NEAR(p32[k], expected[k], 2e-6) << k;
  }
}

TEST(MinimumPhase, InPlace) {
  MinimumPhase mp;
  VecReal32 m(4), p;
  for (int i = 0; i < 4; ++i) m[i] = i == 0 ? 3.0f : 1.0f;
  mp.Apply(p, m);
  // This call overwrites its own input, so the separate result in p has to be computed first.
  mp.Apply(m, m);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m[i], p[i]);
}

TEST(MinimumPhase, CopiesComputeOnTheirOwn) {
  MinimumPhase a;
  VecReal64 m(8), pa, pb;
  for (int i = 0; i < 8; ++i) m[i] = 1.5 + std::cos(2 * M_PI * i / 8);
  a.Apply(pa, m);
  MinimumPhase b(a);
  // Replacing a after the copy shows that b does not depend on the object it was copied from.
  a = MinimumPhase();
  b.Apply(pb, m);
  for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(pa[i], pb[i]);
}

// The cepstrum fold needs a middle bin N / 2: lengths without one (odd, or
// below 4) are refused with 8005 in all four forms, the phase left as it was.
TEST(MinimumPhase, RefusesLengthsWithoutAMiddleBin) {
  MinimumPhase mp;
  for (int n : {0, 1, 2, 3, 5, 7, 255}) {
    SCOPED_TRACE(n);
    // The outputs get two elements holding 7, so a resize or a write before the refusal would
    // show.
    VecReal32 m32(n), p32(2);
    VecReal64 m64(n), p64(2);
    VecCplx32 l32(n);
    VecCplx64 l64(n);
    for (int i = 0; i < n; ++i) m32[i] = 1.0f, m64[i] = 1.0, l32[i] = {0, 0}, l64[i] = {0, 0};
    p32[0] = p32[1] = 7.0f;
    p64[0] = p64[1] = 7.0;
    const auto refused = [](auto call) {
      try {
        call();
      } catch (const SorrelException& e) {
        return e.code == SORREL_INVALID_INPUT_PARAMETER;
      }
      return false;
    };
    EXPECT_TRUE(refused([&] { mp.Apply(p32, m32); }));
    EXPECT_TRUE(refused([&] { mp.Apply(p64, m64); }));
    EXPECT_TRUE(refused([&] { mp.Apply(p32, l32); }));
    EXPECT_TRUE(refused([&] { mp.Apply(p64, l64); }));
    EXPECT_EQ(p32.GetSize(), 2);
    EXPECT_EQ(p32[1], 7.0f);
    EXPECT_EQ(p64[1], 7.0);
  }
  VecReal64 m(4), p;
  for (int i = 0; i < 4; ++i) m[i] = 1.0;
  EXPECT_NO_THROW(mp.Apply(p, m));  // the smallest length it serves
}

}  // namespace
}  // namespace Sorrel
