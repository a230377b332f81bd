// The math utilities' self-test: element-wise vector math (cases under
// "MathUtils") and the fixed-point and matrix utilities (under "MatUtils"),
// on one set of objects.

#include "FixedPointSelfTest.h"
#include "SelfTestVectors.h"
#include "sorrel/MatReal32.h"
#include "sorrel/MatReal64.h"
#include "sorrel/MathUtils.h"
#include "sorrel/SelfTestRunner.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecInt32.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"
#include "sorrel/VecUInt32.h"

#include <cmath>

namespace Sorrel {
namespace {

constexpr float kSingle = kSelfTestSingleTolerance;
constexpr float kDouble = kSelfTestDoubleTolerance;
constexpr float kPi = 3.1415927f;

using R32 = std::initializer_list<float>;
using R64 = std::initializer_list<double>;
using C32 = std::initializer_list<Cplx32>;
using C64 = std::initializer_list<Cplx64>;

VecReal32 Real32(R32 values) { return VectorOf<VecReal32>(values); }
VecReal64 Real64(R64 values) { return VectorOf<VecReal64>(values); }
VecCplx32 Cplx32Of(C32 values) { return VectorOf<VecCplx32>(values); }
VecCplx64 Cplx64Of(C64 values) { return VectorOf<VecCplx64>(values); }

// The self-test's objects: H (five 9s after "Set", 0 .. 4 after
// "DeleteElement"), M = (i, i), V and VU = 0 .. 4, P (the double destination
// of the integer copies) and the 4 x 4 matrix G.
struct MathUtilsSelfTest {
  VecReal32 h{5};
  VecCplx64 m{5};
  VecInt32 v{5};
  VecUInt32 vu{5};
  VecReal64 p;
  MatReal32 g = MatrixOf<MatReal32, float>(4, 4, {1.8f, 2.88f, 2.05f, -0.89f, 5.25f, -2.95f, -0.95f, -3.8f, 1.58f,
                                                  -2.69f, -2.9f, -1.04f, -1.11f, -0.66f, -0.59f, 0.8f});
  MathUtilsSelfTest() {
    for (int i = 0; i < 5; ++i) {
      m[i] = Cplx64{double(i), double(i)};
      v[i] = i;
      vu[i] = static_cast<unsigned>(i);
    }
  }
  MatReal64 WideG() const {
    MatReal64 wide(4, 4);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) wide[r][c] = g[r][c];
    return wide;
  }
  MatReal32 TransposedG() const {
    MatReal32 t(4, 4);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) t[r][c] = g[c][r];
    return t;
  }
  static VecReal32 Nines() { return Real32({9, 9, 9, 9, 9}); }
  VecReal32 HPlusTenth() const {
    VecReal32 shifted(h);
    shifted += 0.1f;
    return shifted;
  }
};

using F = MathUtilsSelfTest;
using MU = MathUtils;

const SelfTestCase<F> kVectorCases[] = {
    {"Set",
     [](F& f) {
       MU::Set(f.h, 9.0f);
       return f.h.IsEqual(F::Nines(), kSingle);
     }},
    {"Flip",
     [](F&) {
       VecReal32 a(5);
       a = F::Nines();
       MU::Flip(a);
       MU::Flip(a);
       return a.IsEqual(F::Nines(), kSingle);
     }},
    {"DeleteElement",
     [](F& f) {
       VecReal64 a = Real64({0, 1, 2, 3, 4, 5});
       MU::DeleteElement(a, VectorOf<VecInt32>({0, 3, 4}));
       for (int i = 0; i < 5; ++i) f.h[i] = static_cast<float>(i);
       return a.IsEqual(Real64({1, 2, 5}), kDouble);
     }},
    {"Copy-VecReal32",
     [](F& f) {
       VecReal32 d;
       MU::Copy(d, f.h, 2);
       return d.IsEqual(Real32({2, 3, 4}), kSingle);
     }},
    {"Copy-VecCplx64",
     [](F& f) {
       VecCplx64 d;
       MU::Copy(d, f.m, 2);
       return d.IsEqual(Cplx64Of({{2, 2}, {3, 3}, {4, 4}}), kDouble);
     }},
    {"Copy-VecInt32",
     [](F& f) {
       VecInt32 d;
       MU::Copy(d, 3, f.v, 2);
       return d.IsEqual(VectorOf<VecInt32>({2, 3, 4}), 0);
     }},
    {"Copy-VecUInt32",
     [](F& f) {
       VecUInt32 d;
       MU::Copy(d, 3, f.vu, 2);
       return d.IsEqual(VectorOf<VecUInt32>({2u, 3u, 4u}), 0);
     }},
    {"Copy-VecInt32 to VecReal64",
     [](F& f) {
       MU::Copy(f.p, 3, f.v, 2);
       return f.p.IsEqual(Real64({2, 3, 4}), kDouble);
     }},
    {"Copy-VecUInt32 to VecReal64",
     [](F& f) {
       MU::Copy(f.p, 3, f.vu, 2);
       return f.p.IsEqual(Real64({2, 3, 4}), kDouble);
     }},
    {"Conj",
     [](F& f) {
       VecCplx64 once, twice;
       MU::Conj(once, f.m);
       MU::Conj(twice, once);
       return twice.IsEqual(f.m, kDouble);
     }},
    {"Append",
     [](F& f) {
       VecReal32 d;
       MU::Append(d, Real32({-1, 0, 1}), 1, 2, Real32({0, 1, 2, 3, 4}), 2, 3);
       return d.IsEqual(f.h, kSingle);
     }},
    {"Abs-Real",
     [](F& f) {
       VecReal32 negated(f.h), d;
       negated *= -1.0f;
       MU::Abs(d, negated);
       return d.IsEqual(f.h, kSingle);
     }},
    {"Abs-Cplx",
     [](F&) {
       VecReal32 d;
       MU::Abs(d, Cplx32Of({{3, 4}, {1, 0}}));
       return d.IsEqual(Real32({5, 1}), kSingle);
     }},
    {"Ave",
     [](F&) {
       VecReal32 x = Real32({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), y, d;
       y = x;
       MU::Ave(d, x, y);
       return y.IsEqual(d, kSingle);
     }},
    {"Sqr-Real",
     [](F& f) {
       VecReal32 d;
       MU::Sqr(d, f.h);
       return d.IsEqual(Real32({0, 1, 4, 9, 16}), kSingle);
     }},
    {"Sqr-Cplx",
     [](F& f) {
       VecCplx64 d(5);
       MU::Sqr(d, f.m);
       return d.IsEqual(Cplx64Of({{0, 0}, {0, 2}, {0, 8}, {0, 18}, {0, 32}}), kDouble);
     }},
    {"Sqrt-Real",
     [](F& f) {
       VecReal32 d;
       MU::Sqrt(d, f.h);
       return d.IsEqual(Real32({0.0f, 1.0f, static_cast<float>(std::sqrt(2.0)), static_cast<float>(std::sqrt(3.0)),
                                2.0f}),
                        kSingle);
     }},
    {"Floor",
     [](F&) {
       VecCplx32 d;
       MU::Floor(d, Cplx32Of({{2.3f, -2.3f}, {-2.3f, 2.3f}, {-2, 0}}));
       return d.IsEqual(Cplx32Of({{2, -3}, {-3, 2}, {-2, 0}}), kSingle);
     }},
    {"Ceil",
     [](F&) {
       VecCplx32 d;
       MU::Ceil(d, Cplx32Of({{2.3f, -2.3f}, {-2.3f, 2.3f}, {-2, 0}}));
       return d.IsEqual(Cplx32Of({{3, -2}, {-2, 3}, {-2, 0}}), kSingle);
     }},
    {"Cos",
     [](F& f) {
       VecReal32 d;
       MU::Cos(d, f.h);
       return d.IsEqual(Real32({1, 0.5403023f, -0.41614684f, -0.9899925f, -0.6536436f}), kSingle);
     }},
    {"Log10",
     [](F& f) {
       VecReal32 d;
       MU::Log10(d, f.HPlusTenth());
       return d.GetSize() > 0 && WithinSelfTestTolerance(d[0], -1.0f, kSingle);
     }},
    {"Log10 in-place",
     [](F& f) {
       VecReal32 a = f.HPlusTenth();
       MU::Log10(a);
       return WithinSelfTestTolerance(a[0], -1.0f, kSingle);
     }},
    {"PowOf2", [](F&) { return MU::PowOf2(14) < 0 && MU::PowOf2(64) == 6; }},
    {"Pow",
     [](F& f) {
       VecReal32 powered, squared;
       MU::Pow(powered, f.h, 2.0f);
       MU::Sqr(squared, f.h);
       return powered.IsEqual(squared, kSingle);
     }},
    {"Pow10",
     [](F& f) {
       VecReal32 d;
       MU::Pow10(d, f.h);
       return d.IsEqual(Real32({1, 10, 100, 1000, 10000}), kSingle);
     }},
    {"Sinc VecReal32",
     [](F&) {
       VecReal32 d(4);
       MU::Sinc(d, Real32({0, 0.1f, 0.2f, 0.3f}), kSingle);
       return d.IsEqual(Real32({1, 0.99833417f, 0.99334663f, 0.98506737f}), kSingle);
     }},
    {"Sinc VecReal64",
     [](F&) {
       VecReal64 d(4);
       MU::Sinc(d, VecReal64(Real32({0, 0.1f, 0.2f, 0.3f})), kSingle);
       return d.IsEqual(VecReal64(Real32({1, 0.99833417f, 0.99334663f, 0.98506737f})), kSingle);
     }},
    {"Erf VecReal32",
     [](F&) {
       VecReal32 d(3);
       MU::Erf(d, Real32({-1.2f, 0, 0.7f}));
       return d.IsEqual(Real32({-0.910314f, 0, 0.6778012f}), kSingle);
     }},
    {"Erf VecReal64",
     [](F&) {
       VecReal64 d(3);
       MU::Erf(d, Real64({-1.2, 0, 0.7}));
       return d.IsEqual(Real64({-0.91031397822964, 0, 0.67780119383742}), kDouble);
     }},
    {"Erf Real32",
     [](F&) {
       return WithinSelfTestTolerance(MU::Erf(-1.2f), -0.910314f, kSingle) &&
              WithinSelfTestTolerance(MU::Erf(0.0f), 0.0f, kSingle) &&
              WithinSelfTestTolerance(MU::Erf(0.7f), 0.6778012f, kSingle);
     }},
    {"Exp",
     [](F&) {
       VecReal32 d32(3);
       VecReal64 d64(3);
       MU::Exp(d32, Real32({0, 1, -2}));
       MU::Exp(d64, Real64({0, 1, -2}));
       return d32.IsEqual(Real32({1, 2.7182817f, 0.13533528f}), kSingle) &&
              d64.IsEqual(Real64({1, 2.71828182845905, 0.13533528323661}), kDouble);
     }},
    {"Expj -- Imaginary argument",
     [](F&) {
       VecCplx32 d32(3);
       VecCplx64 d64(3);
       MU::Expj(d32, Real32({0, kPi, -2}));
       MU::Expj(d64, Real64({0, 3.14159265358979, -2}));
       return d32.IsEqual(Cplx32Of({{1, 0}, {-1, 0}, {-0.41614684f, -0.9092974f}}), kSingle) &&
              d64.IsEqual(Cplx64Of({{1, 0}, {-1, 0}, {-0.41614683654714, -0.90929742682568}}), kDouble);
     }},
    {"Diff",
     [](F&) {
       VecReal32 d, ones(3);
       MU::Diff(d, Real32({0, 1, 2, 3}));
       MU::Set(ones, 1.0f);
       return ones.IsEqual(d, kSingle);
     }},
};

const SelfTestCase<F> kMatrixCases[] = {
    {"ToFixPoint",
     [](F&) {
       return CheckFixedPointConversions({static_cast<int (*)(float, int)>(&MU::ToFixedPoint),
                                          static_cast<int (*)(float, float, int)>(&MU::ToFixedPoint),
                                          static_cast<void (*)(VecInt32&, const VecReal32&, int)>(&MU::ToFixedPoint)});
     }},
    {"Inv Real32",
     [](F& f) {
       MatReal32 once(4, 4), twice(4, 4);
       MU::Inv(once, f.g);
       MU::Inv(twice, once);
       return twice.IsEqual(f.g, kSingle);
     }},
    {"Inv Real64",
     [](F& f) {
       const MatReal64 wide = f.WideG();
       MatReal64 once(4, 4), twice(4, 4);
       MU::Inv(once, wide);
       MU::Inv(twice, once);
       return twice.IsEqual(wide, static_cast<double>(kDouble));
     }},
    {"Trnspose Real32",
     [](F& f) {
       MatReal32 t(4, 4);
       MU::Trns(t, f.g);
       return t.IsEqual(f.TransposedG(), kSingle);
     }},
    {"Trnspose Real64",
     [](F& f) {
       MatReal64 t(4, 4), expected(4, 4);
       const MatReal32 transposed = f.TransposedG();
       for (int r = 0; r < 4; ++r)
         for (int c = 0; c < 4; ++c) expected[r][c] = transposed[r][c];
       MU::Trns(t, f.WideG());
       return t.IsEqual(expected, static_cast<double>(kDouble));
     }},
    {"Mat*Vec",
     [](F&) {
       MatReal64 o(4, 3);
       for (int i = 0; i < 4; ++i)
         for (int j = 0; j < 3; ++j) o[i][j] = i + j;
       VecReal64 d(4);
       MU::Mul(d, o, Real64({1, -2, 2}));
       return d.IsEqual(Real64({2, 3, 4, 5}), kDouble);
     }},
    {"Mat*Mat",
     [](F&) {
       MatReal64 m(2, 4), l(4, 2), h(2, 2);
       for (int i = 0; i < 2; ++i)
         for (int j = 0; j < 4; ++j) {
           m[i][j] = i + j;
           l[j][i] = i + j + 3;
         }
       MU::Mul(h, m, l);
       return h.IsEqual(MatrixOf<MatReal64, double>(2, 2, {32, 38, 50, 60}), static_cast<double>(kDouble));
     }},
    {"Atan2",
     [](F&) {
       VecReal32 d;
       MU::Atan2(d, Real32({0, 1, -1, 0}), Real32({0, 0, 0, 1}));
       return Real32({0, kPi * 0.5f, -kPi * 0.5f, 0}).IsEqual(d, kSingle);
     }},
};

}  // namespace

bool MathUtils::UnitTest(UnitTestRecorder& recorder) {
  MathUtilsSelfTest fixture;
  RunSelfTest(recorder, "MathUtils", std::span<const SelfTestCase<F>>(kVectorCases), fixture);
  RunSelfTest(recorder, "MatUtils", std::span<const SelfTestCase<F>>(kMatrixCases), fixture);
  return true;
}

}  // namespace Sorrel
