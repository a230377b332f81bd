#include "sorrel/Complex.h"
#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Sorrel {
namespace {

TEST(Complex, ScalarOperationsInBothPrecisions) {
  const Cplx32 a = Complex::Cplx(3.0f, 4.0f), b = Complex::Cplx(1.0f, 2.0f);
  const Cplx64 a64 = Complex::Cplx(3.0, 4.0), b64 = Complex::Cplx(1.0, 2.0);
  struct Case {
    const char* name;
    double re, im, wantRe, wantIm;
  };
  const Cplx32 product = a * b, mulConj = Complex::MulConj(a, b), quotient = a / b, recip = Complex::Recip(a);
  const Cplx64 quotient64 = a64 / b64, conj64 = Complex::Conj(a64), unit = Complex::Cplx(M_PI / 2);
  const Case cases[] = {
      {"product", product.re, product.im, -5, 10},
      {"a*conj(b)", mulConj.re, mulConj.im, 11, -2},
      {"a/b", quotient.re, quotient.im, 2.2, -0.4},
      {"1/a", recip.re, recip.im, 0.12, -0.16},
      {"a/b 64", quotient64.re, quotient64.im, 2.2, -0.4},
      {"conj 64", conj64.re, conj64.im, 3, -4},
      {"angle 64", unit.re, unit.im, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.re, c.wantRe, 9e-6) << c.name;
    EXPECT_NEAR(c.im, c.wantIm, 9e-6) << c.name;
  }
  EXPECT_FLOAT_EQ(Complex::Mag(a), 5.0f);
  EXPECT_FLOAT_EQ(Complex::MagSqr(a), 25.0f);
  EXPECT_NEAR(Complex::Phase(Complex::Cplx(2.0f, 1.0f)), 0.4636476, 9e-6);
  EXPECT_NEAR(Complex::Phase(Complex::Cplx(2.0, 1.0)), std::atan2(1.0, 2.0), 1e-15);
}

TEST(Complex, ReciprocalOfZeroIsNonFinite) {
  const Cplx32 r = Complex::Recip(Complex::Cplx(0.0f, 0.0f));
  EXPECT_FALSE(std::isfinite(r.re));
  EXPECT_FALSE(std::isfinite(r.im));
}

TEST(Complex, SelfTestRecordsItsEightNamedCases) {
  UnitTestRecorder recorder;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Complex::UnitTest(recorder));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(recorder.GetTestCount(), 8);
  EXPECT_EQ(recorder.GetFailureCount(), 0);
  for (const char* name : {"32+", "64-", "32*", "32 a*conj(b)", "32 a/b", "   Mag", "Phase", "32 1/."})
    EXPECT_NE(out.find(std::string(":Complex :") + name), std::string::npos) << name;
}

}  // namespace
}  // namespace Sorrel
