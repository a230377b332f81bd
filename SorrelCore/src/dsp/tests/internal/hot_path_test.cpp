// The per-block paths the analysis libraries call: the tone of ShiftFreq
// against the exact tone, and a repeated window that allocates nothing.

#include "ToneGenerator.h"
#include "ipp/testing.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/SorrelException.h"
#include "sorrel/Window.h"
#include "sorrel/WindowFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace Sorrel {
namespace {

// e^(+-j (2 pi f n + phase)) with f n reduced to one turn in extended
// precision; exact for the frequencies below, whose products with n are
// exact in extended precision.
Cplx64 ExactTone(double f, double phase, long long n, bool up) {
  const long double turns = static_cast<long double>(f) * n;
  const long double a = 2 * 3.141592653589793238462643383279502884L * (turns - std::floor(turns)) + phase;
  return {static_cast<double>(std::cos(a)), static_cast<double>((up ? 1 : -1) * std::sin(a))};
}

TEST(ToneGenerator, StaysWithin1e12OfTheExactToneOverAMillionSamples) {
  struct Case {
    double frequency;
    double phase;
    bool up;
  };
  const Case cases[] = {{1237.0 / 8192, 0.0, true}, {0.4999, 1.25, false}, {0.1234567890123, -2.5, true},
                        {3.0e-7, 0.5, true}};
  const long long count = 1 << 20;
  for (const Case& c : cases) {
    ToneGenerator tone(c.frequency, c.phase, c.up);
    Cplx64 block[ToneGenerator::kBlock];
    double worst = 0;
    for (long long start = 0; start < count; start += ToneGenerator::kBlock) {
      tone.Fill(block, start, ToneGenerator::kBlock);
      for (int k = 0; k < ToneGenerator::kBlock; k += 7) {
        const Cplx64 want = ExactTone(c.frequency, c.phase, start + k, c.up);
        worst = std::fmax(worst, std::hypot(block[k].re - want.re, block[k].im - want.im));
      }
    }
    EXPECT_LT(worst, 1e-12) << "frequency " << c.frequency;
  }
}

TEST(ShiftFreq, MultipliesByTheToneInBothDirections) {
  const int n = 3000;
  VecCplx32 x(n), up, down;
  for (int i = 0; i < n; ++i) x[i] = {std::cos(0.01f * i), std::sin(0.03f * i)};
  DSPUtils::ShiftFreq(up, x, 0.2, 0.3);
  down = x;
  DSPUtils::ShiftFreq(down, 0.2, 0.3, false);
  for (int i = 0; i < n; i += 13) {
    const double a = 2 * M_PI * 0.2 * i + 0.3;
    const double re = x[i].re, im = x[i].im;
    EXPECT_NEAR(up[i].re, re * std::cos(a) - im * std::sin(a), 2e-6);
    EXPECT_NEAR(up[i].im, re * std::sin(a) + im * std::cos(a), 2e-6);
    EXPECT_NEAR(down[i].re, re * std::cos(a) + im * std::sin(a), 2e-6);
    EXPECT_NEAR(down[i].im, -re * std::sin(a) + im * std::cos(a), 2e-6);
  }
}

// With every platform allocation refused, a second call of the same size
// still succeeds: it reuses the output's block.
class NoAllocation : public testing::Test {
 protected:
  void TearDown() override { ipp_testing::FailAllocations(false); }
};

TEST_F(NoAllocation, RepeatedWindowApplyReusesTheOutput) {
  WindowFactory factory;
  std::unique_ptr<Window> w(factory.MakeWindow(WINDOW_HANN, 256, 0.0f));
  VecCplx32 block(256), out;
  VecReal32 real(256), realOut;
  for (int i = 0; i < 256; ++i) {
    block[i] = {1.0f, -2.0f};
    real[i] = 3.0f;
  }
  w->Apply(out, block);
  w->Apply(realOut, real);
  VecReal32 c;
  w->GetCoefficients(c);
  ipp_testing::FailAllocations(true);
  for (int repeat = 0; repeat < 3; ++repeat) {
    ASSERT_NO_THROW(w->Apply(out, block));
    ASSERT_NO_THROW(w->Apply(realOut, real));
  }
  ipp_testing::FailAllocations(false);
  ASSERT_EQ(out.GetSize(), 256);
  for (int i = 0; i < 256; i += 17) {
    EXPECT_FLOAT_EQ(out[i].re, c[i]);
    EXPECT_FLOAT_EQ(out[i].im, -2.0f * c[i]);
    EXPECT_FLOAT_EQ(realOut[i], 3.0f * c[i]);
  }
  // The hook does refuse: a larger block cannot be had.
  VecCplx32 larger(512);
  ipp_testing::FailAllocations(true);
  EXPECT_THROW(w->Apply(out, larger), SorrelException);
}

}  // namespace
}  // namespace Sorrel
