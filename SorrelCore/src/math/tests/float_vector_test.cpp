#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"
#include "vector_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace Sorrel {
namespace {

// Runs of one vector subtracted from overlapping runs of itself take the
// source as it was before the call, in both directions of overlap.
TEST(ComplexRunSubtraction, OverlappingRunsOfTheSameVector) {
  struct Case {
    int dstStart, srcStart, n;
  };
  for (const Case c : {Case{2, 0, 5}, Case{0, 2, 5}, Case{1, 1, 4}, Case{5, 0, 3}}) {
    VecCplx32 v(8), separate(8);
    for (int i = 0; i < 8; ++i) v[i] = separate[i] = {static_cast<float>(i * i), static_cast<float>(-i)};
    const VecCplx32 source(v);
    separate.Sub(source, c.dstStart, c.srcStart, c.n);
    v.Sub(v, c.dstStart, c.srcStart, c.n);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(v[i].re, separate[i].re) << c.dstStart << " " << c.srcStart << " at " << i;
      EXPECT_EQ(v[i].im, separate[i].im) << c.dstStart << " " << c.srcStart << " at " << i;
    }
  }
}

// Extrema ------------------------------------------------------------------

TEST(FloatVectorExtrema, WindowedMaxReportsIndexInTheWholeVector) {
  const VecReal32 v = Make<VecReal32>({1.f, 9.f, 2.f, 5.f, 7.f, 6.f, 0.f});
  float value = 0;
  int index = -1;
  v.Max(value, index, 3, 4);
  EXPECT_EQ(value, 7.0f);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(v.Max(3, 4), 7.0f);
  EXPECT_EQ(v.Max(), 9.0f);
  EXPECT_EQ(v.Min(), 0.0f);
}

TEST(FloatVectorExtrema, RealTiesKeepTheFirstOccurrence) {
  const VecReal64 v = Make<VecReal64>({3.0, 1.0, 3.0, 1.0});
  double value = 0;
  int index = -1;
  v.Max(value, index);
  EXPECT_EQ(index, 0);
  v.Min(value, index);
  EXPECT_EQ(value, 1.0);
  EXPECT_EQ(index, 1);
}

template <typename V>
class ComplexExtrema : public testing::Test {};
using ComplexTypes = testing::Types<VecCplx32, VecCplx64>;
TYPED_TEST_SUITE(ComplexExtrema, ComplexTypes);

TYPED_TEST(ComplexExtrema, BySquaredMagnitudeFirstOccurrence) {
  using C = std::remove_cvref_t<decltype(TypeParam()[0])>;
  const TypeParam v = Make<TypeParam>({C{3, 4}, C{0, 5}, C{1, 1}});
  C value{};
  int index = -1;
  v.Max(value, index);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(value.re, 3);
  EXPECT_EQ(value.im, 4);
  v.Min(value, index);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(v.Min().re, 1);
  EXPECT_EQ(v.Max().im, 4);
  const TypeParam zeros = Make<TypeParam>({C{0, 0}, C{0, 0}});
  zeros.Max(value, index);
  EXPECT_EQ(index, 0);
  const TypeParam empty;
  empty.Min(value, index);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(value.re, 0);
}

TEST(FloatVectorStatistics, StandardDeviationNeedsTwoElements) {
  EXPECT_EQ(Make<VecReal32>({5.f}).StdDev(), 0.0f);
  EXPECT_DOUBLE_EQ(Make<VecReal64>({2.0, 4.0, 4.0, 4.0, 5.0, 5.0, 7.0, 9.0}).Var(), 32.0 / 7.0);
  const Cplx32 mean = Make<VecCplx32>({Cplx32{1, 2}, Cplx32{3, -4}}).Mean();
  EXPECT_EQ(mean.re, 2);
  EXPECT_EQ(mean.im, -1);
}

// Arithmetic ---------------------------------------------------------------

TEST(FloatVectorArithmetic, OperandOrderAndChaining) {
  VecReal32 x = Make<VecReal32>({8.f, 6.f, 3.f});
  const VecReal32 v = Make<VecReal32>({2.f, 3.f, 4.f});
  VecReal32& result = (x -= v);
  EXPECT_EQ(&result, &x);
  EXPECT_EQ(x[0], 6);
  x.Sub(1.0f).Div(v);  // (x - 1) / v
  EXPECT_EQ(x[0], 2.5f);
  EXPECT_EQ(x[2], -0.5f);
  x *= 2.0f;
  x += v;
  EXPECT_EQ(x[0], 7.0f);
}

TEST(FloatVectorArithmetic, OperandsLongerThanTheVectorAreFine) {
  VecReal64 x = Make<VecReal64>({1.0, 2.0});
  const VecReal64 v = Make<VecReal64>({10.0, 20.0, 30.0});
  x.Add(v);
  EXPECT_EQ(x.GetSize(), 2);
  EXPECT_EQ(x[1], 22.0);
}

TEST(FloatVectorArithmetic, ComplexProductAndScaling) {
  VecCplx32 x = Make<VecCplx32>({Cplx32{3, 4}, Cplx32{1, -1}});
  x *= Make<VecCplx32>({Cplx32{1, 2}, Cplx32{0, 1}});
  EXPECT_EQ(x[0].re, -5);
  EXPECT_EQ(x[0].im, 10);
  EXPECT_EQ(x[1].re, 1);
  EXPECT_EQ(x[1].im, 1);
  x.Mul(0.5f);
  EXPECT_EQ(x[0].re, -2.5f);
  EXPECT_EQ(x[0].im, 5.0f);
  x *= 2.0f;
  EXPECT_EQ(x[0].im, 10.0f);
}

TEST(FloatVectorArithmetic, SubtractWithOffsets) {
  VecCplx32 x = Make<VecCplx32>({Cplx32{10, 10}, Cplx32{20, 20}, Cplx32{30, 30}, Cplx32{40, 40}});
  const VecCplx32 v = Make<VecCplx32>({Cplx32{1, 0}, Cplx32{2, 0}, Cplx32{3, 0}});
  x.Sub(v, 1, 0, 2);
  EXPECT_EQ(x[0].re, 10);
  EXPECT_EQ(x[1].re, 19);
  EXPECT_EQ(x[2].re, 28);
  EXPECT_EQ(x[3].re, 40);
  EXPECT_EQ(x[1].im, 20);
}

TEST(FloatVectorArithmetic, ZeroDivisorInVectorThrowsAfterStoringQuotients) {
  VecReal32 x = Make<VecReal32>({6.f, 1.f, 9.f});
  try {
    x /= Make<VecReal32>({2.f, 0.f, 3.f});
    FAIL() << "nothing thrown";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_DIVIDE_BY_ZERO);
    EXPECT_STREQ(e.message, "divide-by-zero error");
  }
  EXPECT_EQ(x[0], 3.0f);
  EXPECT_TRUE(std::isinf(x[1]));
  EXPECT_EQ(x[2], 3.0f);
}

TEST(FloatVectorArithmetic, ZeroConstantDivisorThrowsAndChangesNothing) {
  struct Case {
    const char* name;
    void (*action)();
  };
  const Case cases[] = {
      {"VecReal32", [] { Make<VecReal32>({1.f}).Div(0.0f); }},
      {"VecReal64", [] { Make<VecReal64>({1.0}) /= 0.0; }},
      {"VecCplx32", [] { Make<VecCplx32>({Cplx32{1, 1}}).Div(Cplx32{0, 0}); }},
      {"VecCplx64", [] { Make<VecCplx64>({Cplx64{1, 1}}) /= Cplx64{0, 0}; }},
      {"VecCplx64 by vector", [] { Make<VecCplx64>({Cplx64{1, 1}}) /= Make<VecCplx64>({Cplx64{0, 0}}); }},
  };
  for (const Case& c : cases) EXPECT_EQ(ThrownCode(c.action), SORREL_DIVIDE_BY_ZERO) << c.name;
  VecReal64 x = Make<VecReal64>({4.0, 8.0});
  EXPECT_THROW(x.Div(0.0), SorrelException);
  EXPECT_EQ(x[0], 4.0);
  EXPECT_EQ(x[1], 8.0);
}

// Copies, conversions, exchange ----------------------------------------------

TEST(FloatVectorCopy, CopiesAreDeepAndExactSize) {
  VecReal32 a = Make<VecReal32>({1.f, 2.f, 3.f});
  VecReal32 big(10);
  VecReal32 copy(a);
  copy[0] = 99;
  EXPECT_EQ(a[0], 1.0f);
  big = a;
  EXPECT_EQ(big.GetCapacity(), 3);
  EXPECT_EQ(big[2], 3.0f);
  big[2] = 7;
  EXPECT_EQ(a[2], 3.0f);
  VecReal32& self = a;
  a = self;
  EXPECT_EQ(a[1], 2.0f);
  VecCplx64 c = Make<VecCplx64>({Cplx64{1, 2}});
  VecCplx64 d;
  d = c;
  c[0].re = 5;
  EXPECT_EQ(d[0].re, 1);
}

TEST(FloatVectorCopy, ConversionsBetweenPrecisionsAndKinds) {
  const VecReal64 wide = Make<VecReal64>({0.1, -2.5});
  const VecReal32 narrow(wide);
  EXPECT_EQ(narrow[0], 0.1f);
  const VecReal64 back(narrow);
  EXPECT_EQ(back[0], static_cast<double>(0.1f));
  const VecCplx32 realOnly(narrow);
  EXPECT_EQ(realOnly[1].re, -2.5f);
  EXPECT_EQ(realOnly[1].im, 0.0f);
  const VecCplx32 pairs(narrow, Make<VecReal32>({3.f, 4.f}));
  EXPECT_EQ(pairs[1].im, 4.0f);
  const VecCplx64 widened(pairs);
  EXPECT_EQ(widened[0].re, static_cast<double>(0.1f));
  EXPECT_EQ(widened[1].im, 4.0);
  const VecCplx32 rounded(Make<VecCplx64>({Cplx64{0.1, 0.2}}));
  EXPECT_EQ(rounded[0].im, 0.2f);
  const VecCplx64 fromReal64(wide, wide);
  EXPECT_EQ(fromReal64[1].im, -2.5);
}

TEST(FloatVectorCopy, WideningAssignmentKeepsALargeEnoughBlock) {
  VecReal64 target(10);
  target = Make<VecReal32>({1.5f, 2.5f});
  EXPECT_EQ(target.GetSize(), 2);
  EXPECT_EQ(target.GetCapacity(), 10);
  EXPECT_EQ(target[1], 2.5);
  target = Make<VecReal32>({1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f, 10.f, 11.f});
  EXPECT_EQ(target.GetCapacity(), 11);
  EXPECT_EQ(target[10], 11.0);
}

TEST(FloatVectorExchange, ImportsResizeAndExportsCopyExactlyN) {
  const float f[] = {1, 2, 3};
  const double d[] = {0.1, 0.2, 0.3};
  VecReal32 r32;
  r32.Import(d, 3);
  EXPECT_EQ(r32[2], 0.3f);
  r32.Import(f, 2);
  EXPECT_EQ(r32.GetSize(), 2);
  EXPECT_EQ(r32.GetCapacity(), 3);
  double out[3] = {-1, -1, -1};
  r32.Export(out, 1);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], -1.0);
  VecReal64 r64;
  r64.Import(f, 3);
  EXPECT_EQ(r64[2], 3.0);
  r64.Import(r32);
  EXPECT_EQ(r64.GetSize(), 2);
  r32.Import(Make<VecReal64>({4.0}));
  EXPECT_EQ(r32.GetSize(), 1);

  VecCplx32 c32;
  c32.Import(d, d + 1, 2);
  EXPECT_EQ(c32[1].re, 0.2f);
  EXPECT_EQ(c32[1].im, 0.3f);
  const float interleaved[] = {1, 2, 3, 4};
  c32.Import(interleaved, 2);
  EXPECT_EQ(c32[1].re, 3.0f);
  EXPECT_EQ(c32[1].im, 4.0f);
  float re[2], im[2];
  c32.Export(re, im, 2);
  EXPECT_EQ(re[1], 3.0f);
  EXPECT_EQ(im[0], 2.0f);
  double dre[2], dim[2];
  c32.Export(dre, dim, 2);
  EXPECT_EQ(dim[1], 4.0);
  VecReal32 parts(1);
  c32.GetImag(parts);
  EXPECT_EQ(parts.GetSize(), 2);
  EXPECT_EQ(parts[1], 4.0f);
  c32.GetReal(parts);
  EXPECT_EQ(parts[0], 1.0f);
  c32.Import(parts);
  EXPECT_EQ(c32[1].im, 0.0f);

  VecCplx64 c64;
  const double pairs[] = {1, 2, 3, 4, 5, 6};
  c64.Import(pairs, 3);
  EXPECT_EQ(c64[2].im, 6.0);
  c64.Import(pairs, pairs + 3, 3);
  EXPECT_EQ(c64[0].im, 4.0);
  Cplx64 copied[3];
  c64.Export(copied, 3);
  EXPECT_EQ(copied[2].re, 3.0);
}

// Comparison and self tests ---------------------------------------------------

TEST(FloatVectorIsEqual, StrictToleranceSizesAndNaN) {
  const VecReal32 a = Make<VecReal32>({1.f, 2.f});
  std::string out = Printed([&] {
    EXPECT_FALSE(a.IsEqual(a, 0.0f));
    EXPECT_TRUE(a.IsEqual(a, 1e-6f));
    EXPECT_FALSE(a.IsEqual(Make<VecReal32>({1.f}), 1.0f));
    EXPECT_TRUE(VecReal32().IsEqual(VecReal32(), 0.0f));
    EXPECT_FALSE(Make<VecReal32>({std::nanf("")}).IsEqual(Make<VecReal32>({std::nanf("")}), 1.0f));
  });
  out = Printed([&] { EXPECT_FALSE(a.IsEqual(Make<VecReal32>({1.f, 2.5f}), 0.1f)); });
  EXPECT_EQ(out, "\n==>>2.000000000000000, Expected 2.500000000000000<<==");
  out = Printed([&] {
    EXPECT_FALSE(Make<VecCplx64>({Cplx64{1, 2}}).IsEqual(Make<VecCplx64>({Cplx64{1, 3}}), 0.5f));
  });
  EXPECT_EQ(out, "\n==>>1.000000000000000 2.000000000000000, Expected 1.000000000000000 3.000000000000000<<==");
}

}  // namespace
}  // namespace Sorrel
