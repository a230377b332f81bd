// FT, FFT, DFT and ChirpZ: the small worked transforms, plan reuse and the
// chirp-z layout. Wider numerical checks against NumPy/SciPy live in oracle/.

#include "sorrel/ChirpZ.h"
#include "sorrel/FFT.h"
#include "sorrel/FT.h"
#include "sorrel/SorrelException.h"
#include "sorrel/SorrelTimer.h"
#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace Sorrel {
namespace {

// Must stay above kWorked, whose initialiser uses it: objects in one source file are initialised
// in the order of their definitions.
const double kR3 = std::sqrt(3.0) / 2.0;

VecCplx32 Ramp32(int n) {
  VecCplx32 v(n);
  for (int i = 0; i < n; ++i) v[i] = {static_cast<float>(i), 0};
  return v;
}

// Expected bins for the input 0, 1, ... n - 1. The forward transform is unscaled and the inverse
// divides by n, so bin 0 for n = 4 is 6 forward and 6 / 4 = 1.5 inverse.
struct Worked {
  int n;
  Cplx64 forward[4];
  Cplx64 inverse[4];
};
// The row of length 3 leaves its fourth bin empty; ExpectBins reads only the first n.
const Worked kWorked[] = {
    {4, {{6, 0}, {-2, 2}, {-2, 0}, {-2, -2}}, {{1.5, 0}, {-0.5, -0.5}, {-0.5, 0}, {-0.5, 0.5}}},
    {3, {{3, 0}, {-1.5, kR3}, {-1.5, -kR3}, {}}, {{1, 0}, {-0.5, -kR3 / 3}, {-0.5, kR3 / 3}, {}}},
};

// A wrong size ends only this helper, before it can index past the result; the calling test
// carries on.
template <typename V>
void ExpectBins(const V& got, const Cplx64* want, int n, double tol) {
  ASSERT_EQ(got.GetSize(), n);
  for (int k = 0; k < n; ++k) {
    EXPECT_NEAR(got[k].re, want[k].re, tol) << "bin " << k;
    EXPECT_NEAR(got[k].im, want[k].im, tol) << "bin " << k;
  }
}

TEST(FT, WorkedTransformsOfLengthFourAndThree) {
  FT ft;
  for (const Worked& w : kWorked) {
    SCOPED_TRACE(w.n);
    VecCplx32 x = Ramp32(w.n), y;
    VecCplx64 x64(w.n), y64;
    VecReal32 r(w.n), back;
    for (int i = 0; i < w.n; ++i) {
      x64[i] = {static_cast<double>(i), 0};
      r[i] = static_cast<float>(i);
    }
    ft.Forward(y, x);
    ExpectBins(y, w.forward, w.n, 9e-6);
    ft.Inverse(y, x);
    ExpectBins(y, w.inverse, w.n, 9e-6);
    ft.Forward(y64, x64);
    ExpectBins(y64, w.forward, w.n, 1e-12);
    ft.Inverse(y64, x64);
    ExpectBins(y64, w.inverse, w.n, 1e-12);
    // Real input still yields all n bins, not just the lower half. This call also puts the forward
    // spectrum back into y, which the real inverse below needs.
    ft.Forward(y, r);
    ExpectBins(y, w.forward, w.n, 9e-6);
    ft.Inverse(back, y);
    ASSERT_EQ(back.GetSize(), w.n);
    for (int i = 0; i < w.n; ++i) EXPECT_NEAR(back[i], i, 9e-6);
  }
}

TEST(FT, PlansAreReusedAndTheBufferOnlyGrows) {
  FT ft;
  VecCplx64 big(64), small(8), out;
  big.SetZero();
  small.SetZero();
  ft.Forward(out, big);
  EXPECT_EQ(ft.GetPlanCount(), 1);
  const int bytes = ft.GetBufferSize();
  EXPECT_GT(bytes, 0);
  ft.Inverse(out, big);  // same length and type: the same plan serves
  ft.Forward(out, big);
  EXPECT_EQ(ft.GetPlanCount(), 1);
  ft.Forward(out, small);
  EXPECT_EQ(ft.GetPlanCount(), 2);
  // The shorter transform adds a plan but works in the buffer already there, so the size stays
  // that of the longest one so far.
  EXPECT_EQ(ft.GetBufferSize(), bytes);
  VecReal64 real(8);
  real.SetZero();
  ft.Forward(out, real);  // another type: another plan
  EXPECT_EQ(ft.GetPlanCount(), 3);

  FT copy(ft);
  // Plans are not copied; the copy makes its own on first use.
  EXPECT_EQ(copy.GetPlanCount(), 0);
  copy.Forward(out, small);
  EXPECT_EQ(copy.GetPlanCount(), 1);
  // Assignment drops the target's three plans and does not take over the one plan of the source,
  // hence 0.
  ft = copy;
  EXPECT_EQ(ft.GetPlanCount(), 0);
}

TEST(FT, RealInverseReadsOnlyTheLowerHalf) {
  FT ft;
  VecReal64 x(6), back, back2;
  for (int i = 0; i < 6; ++i) x[i] = std::sin(1.3 * i) + i;
  VecCplx64 spectrum;
  ft.Forward(spectrum, x);
  ft.Inverse(back, spectrum);
  // For length 6, bins 4 and 5 of a real signal's spectrum mirror bins 2 and 1. Overwriting them
  // must not matter, because bins 0 to 3 already determine the signal.
  spectrum[4] = {100, -3};
  spectrum[5] = {-7, 42};
  ft.Inverse(back2, spectrum);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(back[i], x[i], 1e-12);
    EXPECT_NEAR(back2[i], x[i], 1e-12);
  }
}

TEST(FT, EmptyInputGivesEmptyOutput) {
  FT ft;
  // The output starts with three values to show that an empty input really clears it. No plan is
  // made for length 0.
  VecCplx32 in, out(3);
  ft.Forward(out, in);
  EXPECT_EQ(out.GetSize(), 0);
  EXPECT_EQ(ft.GetPlanCount(), 0);
}

TEST(FixedTransforms, FftOrderTwoAndDftLengthThreeAgreeWithTheWorkedVectors) {
  // FFT takes the order, so 2 means length 4, while DFT takes the length itself.
  FFT fft(2);
  DFT dft(3);
  for (const Worked& w : kWorked) {
    VecCplx32 x = Ramp32(w.n), y;
    if (w.n == 4) {
      fft.Forward(y, x);
      ExpectBins(y, w.forward, 4, 9e-6);
      fft.Inverse(y, x);
      ExpectBins(y, w.inverse, 4, 9e-6);
    } else {
      dft.Forward(y, x);
      ExpectBins(y, w.forward, 3, 9e-6);
      DFT copy(dft);
      copy.Inverse(y, x);
      ExpectBins(y, w.inverse, 3, 9e-6);
    }
  }
  EXPECT_THROW(FFT(-1), SorrelException);
  EXPECT_THROW(DFT(0), SorrelException);
}

// An input whose length differs from the plan's would be read or written
// past its block: it is refused, and out is left alone.
TEST(FixedTransforms, InputsOfAnotherLengthAreRefused) {
  FFT fft16(4), fft4(2);
  DFT dft3(3);
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. Each receives all
    // three transforms and names only the one it uses.
    void (*call)(FFT&, FFT&, DFT&, VecCplx32&, const VecCplx32&);
    int inputLength;
  };
  const Case cases[] = {
      {"FFT(16) forward of 4", [](FFT& f, FFT&, DFT&, VecCplx32& o, const VecCplx32& i) { f.Forward(o, i); }, 4},
      {"FFT(16) inverse of 32", [](FFT& f, FFT&, DFT&, VecCplx32& o, const VecCplx32& i) { f.Inverse(o, i); }, 32},
      {"FFT(4) forward of 16", [](FFT&, FFT& f, DFT&, VecCplx32& o, const VecCplx32& i) { f.Forward(o, i); }, 16},
      {"FFT(4) forward of 0", [](FFT&, FFT& f, DFT&, VecCplx32& o, const VecCplx32& i) { f.Forward(o, i); }, 0},
      {"DFT(3) forward of 4", [](FFT&, FFT&, DFT& d, VecCplx32& o, const VecCplx32& i) { d.Forward(o, i); }, 4},
      {"DFT(3) inverse of 2", [](FFT&, FFT&, DFT& d, VecCplx32& o, const VecCplx32& i) { d.Inverse(o, i); }, 2},
  };
  for (const Case& c : cases) {
    // Size 5 matches none of the plans, so an output resized before the refusal would be noticed.
    VecCplx32 in = Ramp32(c.inputLength), out(5);
    try {
      c.call(fft16, fft4, dft3, out, in);
      ADD_FAILURE() << c.what << ": not refused";
    } catch (const SorrelException& e) {
      EXPECT_EQ(e.code, SORREL_INVALID_INPUT_PARAMETER) << c.what;
    }
    EXPECT_EQ(out.GetSize(), 5) << c.what;
  }
}

// A ChirpZ result is a view inside its block; transforming it in place must
// read the view, not the start of the block.
TEST(FT, InverseInPlaceOfAChirpZResultGivesTheBlockBack) {
  const int n = 8;
  VecCplx64 x(n), y;
  for (int i = 0; i < n; ++i) x[i] = {static_cast<double>(i), static_cast<double>(n - i)};
  // n points from 0 in steps of 1 / n make this the plain forward transform, so the inverse below
  // has to return x.
  ChirpZ cz(n, 1.0, n, 0.0, 1.0 / n, true);
  cz.Apply(y, x);
  // Makes sure that y really is a view in a larger block; otherwise the in-place call would not
  // test what it is meant to.
  ASSERT_GT(y.GetCapacity(), y.GetSize());
  FT ft;
  ft.Inverse(y, y);
  ASSERT_EQ(y.GetSize(), n);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(y[i].re, i, 1e-12);
    EXPECT_NEAR(y[i].im, n - i, 1e-12);
  }
}

TEST(ChirpZ, FullCircleEqualsTheForwardTransformInBothPrecisions) {
  // Bin 0 is the sum 0 + ... + 7 = 28. The other bins are -4 + 4i cot(pi k / 8), for example 4 *
  // 2.41421356 = 9.65685425 for k = 1.
  const Cplx64 want[8] = {{28, 0},  {-4, 9.65685425}, {-4, 4},  {-4, 1.65685425},
                          {-4, 0},  {-4, -1.65685425}, {-4, -4}, {-4, -9.65685425}};
  ChirpZ single(8, 1.0, 8, 0.0, 0.125, false);
  VecCplx32 out;
  single.Apply(out, Ramp32(8));
  ExpectBins(out, want, 8, 5e-5);

  // The last argument selects double precision; the object then works on VecCplx64 data.
  ChirpZ dbl(8, 1.0, 8, 0.0, 0.125, true);
  VecCplx64 in(8), out64;
  for (int i = 0; i < 8; ++i) in[i] = {static_cast<double>(i), 0};
  dbl.Apply(out64, in);
  ExpectBins(out64, want, 8, 5e-5);

  ChirpZ copy(dbl);
  VecCplx64 again;
  copy.Apply(again, in);
  ExpectBins(again, want, 8, 5e-5);
}

TEST(ChirpZ, OutputIsAViewInsideTheTransformBlock) {
  ChirpZ cz(8, 1.0, 3, 0.0, 0.125, false);
  EXPECT_EQ(cz.GetTransformLength(), 16);
  EXPECT_EQ(cz.GetChirpLength(), 15);
  VecCplx32 out;
  cz.Apply(out, Ramp32(8));
  EXPECT_EQ(out.GetSize(), 3);
  // Only three bins were asked for, but they lie in the 16-value block of the transform, so the
  // capacity shows the block and the size shows the view.
  EXPECT_EQ(out.GetCapacity(), 16);
  EXPECT_NEAR(out[0].re, 28, 5e-5);  // bin 0 of the 8-point transform
  EXPECT_NEAR(out[2].im, 4, 5e-5);
}

TEST(ChirpZ, RefusesAMismatchedCall) {
  ChirpZ cz(8, 1.0, 8, 0.0, 0.125, false);
  VecCplx64 in64(8), out64;
  in64.SetZero();
  // The object was made for single precision and refuses double data of the right length.
  EXPECT_THROW(cz.Apply(out64, in64), SorrelException);
  VecCplx32 shortIn(7), out;
  shortIn.SetZero();
  EXPECT_THROW(cz.Apply(out, shortIn), SorrelException);
  VecCplx32 same = Ramp32(8);
  // Unlike the inverse of FT, which can run in place, Apply needs an output separate from its
  // input.
  EXPECT_THROW(cz.Apply(same, same), SorrelException);
}

TEST(SelfTests, EveryClassRecordsOnlyPasses) {
  UnitTestRecorder recorder;
  EXPECT_TRUE(FT::UnitTest(recorder));
  EXPECT_TRUE(FFT::UnitTest(recorder));
  EXPECT_TRUE(DFT::UnitTest(recorder));
  EXPECT_TRUE(ChirpZ::UnitTest(recorder));
  EXPECT_TRUE(FFT::UnitTimeTest(recorder, 3, 6));
  // A self-test that returned true without recording anything would pass the checks above; the
  // count notices it.
  EXPECT_GE(recorder.GetTestCount(), 10);
  EXPECT_EQ(recorder.GetFailureCount(), 0);
}

TEST(SelfTests, TimerRecordsTheTransformRate) {
  UnitTestRecorder recorder;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(SorrelTimer::UnitTest(recorder));
  // Ends the capture before the checks, so that their messages reach the real output.
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(recorder.GetTestCount(), 1);
  EXPECT_EQ(recorder.GetFailureCount(), 0);
  int cycles = -1;
  float us = -1;
  const auto at = printed.find("SorrelTimer :");
  ASSERT_NE(at, std::string::npos) << printed;
  // The search above must succeed first, as npos is no valid offset. Both numbers have to be read
  // for a result of 2, and their starting value of -1 would fail the checks below.
  ASSERT_EQ(std::sscanf(printed.c_str() + at, "SorrelTimer :1K FFT %d cycles or %f in us", &cycles, &us), 2) << printed;
  EXPECT_GE(cycles, 0);
  EXPECT_GE(us, 0.0f);
}

}  // namespace
}  // namespace Sorrel
