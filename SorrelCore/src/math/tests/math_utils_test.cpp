#include "sorrel/MathUtils.h"
#include "sorrel/UnitTestRecorder.h"
#include "vector_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Sorrel {
namespace {

template <typename V>
std::vector<double> RealValues(const V& v) {
  std::vector<double> out;
  for (int i = 0; i < v.GetSize(); ++i) out.push_back(v[i]);
  return out;
}

TEST(MathUtilsIntegers, PowersOfTwoAndRoots) {
  struct Case {
    const char* name;
    int (*f)(int);
    int argument, expected;
  };
  const Case cases[] = {
      {"NextPowOf2", MathUtils::NextPowOf2, 1, 1},   {"NextPowOf2", MathUtils::NextPowOf2, 5, 8},
      {"NextPowOf2", MathUtils::NextPowOf2, 8, 8},   {"NextPowOf2", MathUtils::NextPowOf2, 0, 0},
      {"PowOf2", MathUtils::PowOf2, 1, 0},           {"PowOf2", MathUtils::PowOf2, 1024, 10},
      {"PowOf2", MathUtils::PowOf2, 1000, -1},       {"PowOf2", MathUtils::PowOf2, 0, -1},
      {"PowOf2", MathUtils::PowOf2, 1 << 30, 30},    {"PowOf2", MathUtils::PowOf2, -8, -1},
      {"Sqrt", MathUtils::Sqrt, 15, 3},              {"Sqrt", MathUtils::Sqrt, 16, 4},
      {"Sqrt", MathUtils::Sqrt, 2147395600, 46340},  {"Pow2", MathUtils::Pow2, 0, 1},
      {"Pow2", MathUtils::Pow2, 10, 1024},           {"Pow2", MathUtils::Pow2, 30, 1 << 30},
  };
  for (const Case& c : cases) EXPECT_EQ(c.f(c.argument), c.expected) << c.name << "(" << c.argument << ")";
  EXPECT_EQ(MathUtils::Pow2(20LL), 1048576LL);
  // Doubling a 32-bit value a billion times leaves nothing, at once.
  EXPECT_EQ(MathUtils::Pow2(1000000000), 0);
}

TEST(MathUtilsFixedPoint, HalvesAwayFromZeroLeftAligned) {
  EXPECT_EQ(MathUtils::ToFixedPoint(0.5f, 16), 16384 * 65536);
  EXPECT_EQ(MathUtils::ToFixedPoint(2.0f, 16), 32767 * 65536);
  EXPECT_EQ(MathUtils::ToFixedPoint(-1.0f, 16), -32767 * 65536);
  EXPECT_EQ(MathUtils::ToFixedPoint(0.0f, 16), 0);
  EXPECT_EQ(MathUtils::ToFixedPoint(-0.5f, 16), -16384 * 65536);
  EXPECT_EQ(MathUtils::ToFixedPoint(3.0f, 6.0f, 8), 64 << 24);  // 127 * 0.5 = 63.5
  EXPECT_EQ(MathUtils::ToFixedPoint(1.0f, 32), 2147483647);
  VecInt32 words;
  MathUtils::ToFixedPoint(words, Make<VecReal32>({0.5f, -1.0f}), 16);
  EXPECT_EQ(words[0], 16384 * 65536);
  EXPECT_EQ(words[1], -32767 * 65536);
}

// The in-place logarithms add the single-precision number nearest 1e-40
// before taking the logarithm in extended precision, so a zero gives the
// logarithm of that number rounded to the vector's precision.
TEST(MathUtilsFunctions, GuardedLogarithmsSincAndErf) {
  const long double floor = 1e-40f;
  VecReal32 v = Make<VecReal32>({0.f, 100.f});
  MathUtils::Log10(v);
  EXPECT_EQ(v[0], static_cast<float>(std::log10(floor)));
  EXPECT_FLOAT_EQ(v[1], 2.0f);
  VecReal64 w = Make<VecReal64>({0.0});
  MathUtils::Log10(w);
  EXPECT_DOUBLE_EQ(w[0], static_cast<double>(std::log10(floor)));
  VecReal32 ln = Make<VecReal32>({0.f});
  MathUtils::Ln(ln);
  EXPECT_EQ(ln[0], static_cast<float>(std::log(floor)));
  VecReal32 d;
  MathUtils::Log10(d, Make<VecReal32>({0.f}));
  EXPECT_EQ(d[0], -std::numeric_limits<float>::infinity());

  MathUtils::Sinc(d, Make<VecReal32>({0.f, 0.01f, 3.14159265f}), 1e-6f);
  EXPECT_EQ(d[0], 1.0f);
  EXPECT_FLOAT_EQ(d[1], 1.0f - 0.0001f / 6.0f);
  EXPECT_NEAR(d[2], 0.0f, 1e-6);

  EXPECT_EQ(MathUtils::Erf(0.0f), 0.0f);
  EXPECT_NEAR(MathUtils::Erf(1.0f), 0.8427007f, 1.5e-7);
  EXPECT_EQ(MathUtils::Erf(-0.7f), -MathUtils::Erf(0.7f));
}

TEST(MathUtilsSplicing, CopyAppendDiffAndDelete) {
  VecReal64 v = Make<VecReal64>({10.0, 20.0, 30.0, 40.0, 50.0});
  MathUtils::DeleteElement(v, Make<VecInt32>({1, 3}));
  EXPECT_EQ(RealValues(v), (std::vector<double>{10, 30, 50}));
  VecReal32 d;
  MathUtils::Diff(d, Make<VecReal32>({1.f, 4.f, 9.f}));
  EXPECT_EQ(RealValues(d), (std::vector<double>{3, 5}));
  MathUtils::Diff(d, VecReal32());
  EXPECT_EQ(d.GetSize(), 0);
  MathUtils::Append(d, Make<VecReal32>({1.f, 2.f, 3.f}), 1, 2, Make<VecReal32>({7.f}), 0, 1);
  EXPECT_EQ(RealValues(d), (std::vector<double>{2, 3, 7}));
  const VecReal32 five = Make<VecReal32>({1.f, 2.f, 3.f, 4.f, 5.f});
  MathUtils::Copy(d, five, 3);
  EXPECT_EQ(RealValues(d), (std::vector<double>{4, 5}));
  VecReal32 keep = Make<VecReal32>({0.f, 0.f, 0.f, 0.f});
  MathUtils::Copy(keep, 1, 2, five, 3);
  EXPECT_EQ(RealValues(keep), (std::vector<double>{0, 4, 5, 0}));
  VecReal64 wide;
  MathUtils::Copy(wide, 2, Make<VecUInt32>({1u, 4000000000u, 3u}), 1);
  EXPECT_EQ(RealValues(wide), (std::vector<double>{4e9, 3}));
  MathUtils::Copy(wide, 2, Make<VecInt32>({-1, -2, -3}), 0);
  EXPECT_EQ(RealValues(wide), (std::vector<double>{-1, -2}));
  VecCplx32 c = Make<VecCplx32>({Cplx32{1, 2}, Cplx32{3, 4}}), flipped, all;
  MathUtils::ConjFlip(flipped, c);
  EXPECT_EQ(flipped[0].re, 3);
  EXPECT_EQ(flipped[0].im, -4);
  MathUtils::Append(all, c, flipped);
  EXPECT_EQ(all.GetSize(), 4);
  EXPECT_EQ(all[3].im, -2);
}

TEST(MathUtilsComplex, WeightingExpjAndConversion) {
  VecCplx32 z = Make<VecCplx32>({Cplx32{1, 2}, Cplx32{3, 4}});
  MathUtils::Mul(z, Make<VecReal32>({2.f, 2.f, 10.f}));  // weights the parts over the table's length
  EXPECT_EQ(z[0].re, 2);
  EXPECT_EQ(z[0].im, 4);
  EXPECT_EQ(z[1].re, 30);
  EXPECT_EQ(z[1].im, 4);
  VecCplx64 e;
  MathUtils::Expj(e, Make<VecReal64>({0.0, M_PI / 2}));
  EXPECT_EQ(e[0].re, 1.0);
  EXPECT_NEAR(e[1].re, 0.0, 1e-15);
  EXPECT_EQ(e[1].im, 1.0);
  VecCplx64 wide;
  MathUtils::Convert(wide, z);
  EXPECT_EQ(wide[1].re, 30.0);
  MathUtils::Set(z, Cplx32{5, -5});
  EXPECT_EQ(z[1].im, -5);
  VecInt16 s(3);
  MathUtils::Set(s, short{-7});
  EXPECT_EQ(s[2], -7);
}

TEST(MathUtilsMatrices, ProductsTransposeSums) {
  const float a[] = {1, 2, 3, 4, 5, 6};
  MatReal32 m, b, c, t;
  m.Import(a, 2, 3);
  b.Import(a, 3, 2);
  MathUtils::Mul(c, m, b);
  EXPECT_EQ(c.GetRows(), 2);
  EXPECT_EQ(c.GetCols(), 2);
  EXPECT_EQ(c[0][0], 22.0f);  // 1*1 + 2*3 + 3*5
  EXPECT_EQ(c[1][1], 64.0f);  // 4*2 + 5*4 + 6*6
  MathUtils::Trns(t, m);
  EXPECT_EQ(t.GetRows(), 3);
  EXPECT_EQ(t[2][1], 6.0f);
  VecReal32 y;
  MathUtils::Mul(y, m, Make<VecReal32>({1.f, 0.f, -1.f}));
  EXPECT_EQ(RealValues(y), (std::vector<double>{-2, -2}));
  EXPECT_EQ(MathUtils::SumRow(m, 1), 15.0f);
  EXPECT_EQ(MathUtils::SumCol(m, 2), 9.0f);
}

TEST(MathUtilsMatrices, InverseAndSingularMatrices) {
  const double diagonal[] = {2, 0, 0, 4};
  const double expected[] = {0.5, 0, 0, 0.25};
  MatReal64 m, r, e;
  m.Import(diagonal, 2, 2);
  e.Import(expected, 2, 2);
  MathUtils::Inv(r, m);
  EXPECT_TRUE(r.IsEqual(e, 1e-15));
  struct Case {
    const char* name;
    std::vector<float> values;
    int rows, cols, code;
  };
  const Case cases[] = {
      {"rank one", {1, 2, 2, 4}, 2, 2, SORREL_SINGULAR_MATRIX},
      {"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 3, 3, SORREL_SINGULAR_MATRIX},
      {"not square", {1, 2, 3, 4, 5, 6}, 2, 3, SORREL_INVALID_INPUT_PARAMETER},
      {"empty", {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    MatReal32 in, out;
    in.Import(c.values.data(), c.rows, c.cols);
    const int code = ThrownCode([&] { MathUtils::Inv(out, in); });
    EXPECT_EQ(code, c.code) << c.name;
  }
  try {
    MatReal64 singular, out;
    const double values[] = {1, 2, 2, 4};
    singular.Import(values, 2, 2);
    MathUtils::Inv(out, singular);
    FAIL() << "nothing thrown";
  } catch (const SorrelException& ex) {
    EXPECT_STREQ(ex.message, "singular matrix");
  }
}

}  // namespace
}  // namespace Sorrel
