#include "sorrel/CubicHermiteInterpolation.h"
#include "sorrel/InterpolationFactory.h"
#include "sorrel/NearestInterpolation.h"
#include "sorrel/Spline.h"
#include "sorrel/UnitTestRecorder.h"
#include "vector_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

namespace Sorrel {
namespace {

const VecReal64 kX = Make<VecReal64, double>({1, 3, 5, 9, 14, 15});
const VecReal64 kY = Make<VecReal64, double>({0, 1, -1, 4, 10, 0});

VecReal64 Queries() {
  VecReal64 q(143);
  for (int k = 0; k < 143; ++k) q[k] = 0.9 + 0.1 * k;
  return q;
}

std::unique_ptr<Interpolation> MakeOfType(int type) {
  InterpolationFactory factory;
  return std::unique_ptr<Interpolation>(factory.MakeInterpolation(static_cast<InterpolationType>(type)));
}

template <typename V>
V Narrowed(const VecReal64& v) {
  V out(v.GetSize());
  for (int i = 0; i < v.GetSize(); ++i) out[i] = static_cast<typename V::Part>(v[i]);
  return out;
}

TEST(Interpolation, EveryClassSelfTestPasses) {
  UnitTestRecorder recorder;
  Printed([&] {
    EXPECT_TRUE(Interpolation::UnitTest(recorder));
    EXPECT_TRUE(NearestInterpolation::UnitTest(recorder));
    EXPECT_TRUE(Spline::UnitTest(recorder));
    EXPECT_TRUE(InterpolationFactory::UnitTest(recorder));
  });
  EXPECT_EQ(recorder.GetTestCount(), 6);
  EXPECT_EQ(recorder.GetFailureCount(), 0);
}

TEST(InterpolationFactory, MakesByNumberAndRecordsTheType) {
  InterpolationFactory factory;
  EXPECT_EQ(factory.GetType(), INTERPOLATION_LINEAR);
  for (int type = 0; type <= 3; ++type) {
    std::unique_ptr<Interpolation> made(factory.MakeInterpolation(static_cast<InterpolationType>(type)));
    ASSERT_NE(made, nullptr) << type;
    EXPECT_EQ(factory.GetType(), type);
    const bool spline = dynamic_cast<Spline*>(made.get()) != nullptr;
    const bool nearest = dynamic_cast<NearestInterpolation*>(made.get()) != nullptr;
    const bool hermite = dynamic_cast<CubicHermiteInterpolation*>(made.get()) != nullptr;
    EXPECT_EQ(spline, type == 1);
    EXPECT_EQ(nearest, type == 2);
    EXPECT_EQ(hermite, type == 3);
  }
  EXPECT_EQ(factory.MakeInterpolation(static_cast<InterpolationType>(4)), nullptr);
  EXPECT_EQ(factory.GetType(), 4);
  EXPECT_EQ(factory.MakeInterpolation(static_cast<InterpolationType>(-1)), nullptr);
}

TEST(Interpolation, CheckAscendingOrderBothPrecisions) {
  struct Case {
    std::initializer_list<double> x;
    bool ascending;
  };
  const Case cases[] = {{{1, 2, 2, 3}, false}, {{2, 1, 3}, false}, {{5}, true}, {{}, true}, {{-1, 0, 0.5}, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(Interpolation::CheckAscendingOrder(Make<VecReal64, double>(c.x)), c.ascending);
    VecReal32 narrow = Narrowed<VecReal32>(Make<VecReal64, double>(c.x));
    EXPECT_EQ(Interpolation::CheckAscendingOrder(narrow), c.ascending);
  }
}

// The checks of every interpolator; yi is sized to the query every time.
TEST(Interpolation, BadTablesAreRefusedWithTheQueryLength) {
  struct Case {
    int type;
    std::initializer_list<double> x, y;
    int status;
  };
  const Case cases[] = {
      {0, {1}, {1}, 8005},          {0, {1, 2, 3}, {1, 2}, 8037}, {2, {}, {}, 8005},   {2, {1, 2, 3}, {1, 2}, 8037},
      {1, {1, 2, 3}, {1, 2}, 8037}, {1, {1, 2}, {1, 2, 3}, 8037}, {1, {1}, {1}, 8005}, {3, {1, 2, 3}, {1, 2}, 8037},
  };
  const VecReal64 xi = Make<VecReal64, double>({0.5, 1.5, 2.5, 3.5});
  for (const Case& c : cases) {
    VecReal64 yi;
    VecReal32 yi32;
    std::unique_ptr<Interpolation> f = MakeOfType(c.type);
    EXPECT_EQ(f->Interpolate(yi, Make<VecReal64, double>(c.x), Make<VecReal64, double>(c.y), xi), c.status) << c.type;
    EXPECT_EQ(yi.GetSize(), 4);
    EXPECT_EQ(f->Interpolate(yi32, Narrowed<VecReal32>(Make<VecReal64, double>(c.x)),
                             Narrowed<VecReal32>(Make<VecReal64, double>(c.y)), Narrowed<VecReal32>(xi)),
              c.status)
        << c.type;
    EXPECT_EQ(yi32.GetSize(), 4);
  }
}

TEST(CubicHermiteInterpolation, FailedChecksPrintTheirReason) {
  struct Case {
    std::initializer_list<double> x, y;
    const char* text;
  };
  const Case cases[] = {
      {{1},
       {1},
       "\nSPLINE_PCHIP_SET - Fatal error!\n  Number of data points less than "
       "2.\n"},
      {{1, 3, 2},
       {1, 2, 3},
       "\nSPLINE_PCHIP_SET - Fatal error!\n  X array not strictly "
       "increasing.\n"},
      // A zero-length interval is a table that is not strictly increasing.
      {{1, 2, 2, 3},
       {1, 2, 3, 4},
       "\nSPLINE_PCHIP_SET - Fatal error!\n  X array not strictly "
       "increasing.\n"},
  };
  const VecReal64 xi = Make<VecReal64, double>({1.5});
  for (const Case& c : cases) {
    CubicHermiteInterpolation pchip;
    VecReal64 yi;
    VecReal32 yi32;
    int status = 0, status32 = 0;
    EXPECT_EQ(Printed([&] {
                status = pchip.Interpolate(yi, Make<VecReal64, double>(c.x), Make<VecReal64, double>(c.y), xi);
              }),
              c.text);
    EXPECT_EQ(status, SORREL_INVALID_INPUT_PARAMETER);
    EXPECT_EQ(Printed([&] {
                status32 =
                    pchip.Interpolate(yi32, Narrowed<VecReal32>(Make<VecReal64, double>(c.x)),
                                      Narrowed<VecReal32>(Make<VecReal64, double>(c.y)), Narrowed<VecReal32>(xi));
              }),
              c.text);
    EXPECT_EQ(status32, SORREL_INVALID_INPUT_PARAMETER);
  }
}

TEST(CubicHermiteInterpolation, EmptyQueryReportsAndSucceeds) {
  CubicHermiteInterpolation pchip;
  VecReal64 yi = Make<VecReal64, double>({7, 7});
  int status = -1;
  EXPECT_EQ(Printed([&] { status = pchip.Interpolate(yi, kX, kY, VecReal64()); }),
            "\nSPLINE_PCHIP_VAL - Fatal error!\n  Number of evaluation points less "
            "than 1.\n");
  EXPECT_EQ(status, SORREL_NO_ERROR);
  EXPECT_EQ(yi.GetSize(), 0);
}

// Runge's function and a sine on 21 points, queried at 101 points.
struct HermiteExample {
  double (*f)(double);
  double at[3];  // at -1, -0.99 and -0.01
  double tolerance;
};

double Runge(double x) { return 1 / (1 + 25 * x * x); }
double Sine(double x) { return std::sin(std::numbers::pi * x / 2); }

TEST(CubicHermiteInterpolation, RungeAndSineExamplesInBothPrecisions) {
  const HermiteExample examples[] = {{Runge, {0.0384615, 0.039181, 0.99656}, 2e-5},
                                     {Sine, {-1, -0.9998088, -0.01566099}, 1e-5}};
  VecReal64 x(21), xi(101);
  for (int k = 0; k < 21; ++k) x[k] = -1 + 0.1 * k;
  for (int k = 0; k < 101; ++k) xi[k] = -1 + 0.01 * k;
  for (const HermiteExample& e : examples) {
    VecReal64 y(21), yi;
    for (int k = 0; k < 21; ++k) y[k] = e.f(x[k]);
    CubicHermiteInterpolation pchip;
    ASSERT_EQ(pchip.Interpolate(yi, x, y, xi), SORREL_NO_ERROR);
    VecReal32 yi32;
    ASSERT_EQ(pchip.Interpolate(yi32, Narrowed<VecReal32>(x), Narrowed<VecReal32>(y), Narrowed<VecReal32>(xi)),
              SORREL_NO_ERROR);
    ASSERT_EQ(yi.GetSize(), 101);
    ASSERT_EQ(yi32.GetSize(), 101);
    const int index[3] = {0, 1, 99};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(yi[index[k]], e.at[k], e.tolerance);
      EXPECT_NEAR(yi32[index[k]], e.at[k], e.tolerance);
    }
    float one = 0;
    ASSERT_EQ(pchip.Interpolate(one, Narrowed<VecReal32>(x), Narrowed<VecReal32>(y), -0.99f), SORREL_NO_ERROR);
    EXPECT_NEAR(one, e.at[1], e.tolerance);
    double oneDouble = 0;
    ASSERT_EQ(pchip.Interpolate(oneDouble, x, y, -0.01), SORREL_NO_ERROR);
    EXPECT_NEAR(oneDouble, e.at[2], e.tolerance);
  }
}

TEST(CubicHermiteInterpolation, TwoPointsGiveTheLineAndExtremaDoNotOvershoot) {
  CubicHermiteInterpolation pchip;
  VecReal64 yi;
  const VecReal64 xi = Make<VecReal64, double>({-2, 0, 1.5, 3, 5});
  ASSERT_EQ(pchip.Interpolate(yi, Make<VecReal64, double>({0, 3}), Make<VecReal64, double>({1, 7}), xi),
            SORREL_NO_ERROR);
  for (int i = 0; i < xi.GetSize(); ++i) EXPECT_NEAR(yi[i], 1 + 2 * xi[i], 1e-12) << xi[i];
  // A peak at x = 1: the derivative there is 0, so the curve stays at or
  // below the peak on both sides and is flat at it.
  VecReal64 fine(201);
  for (int k = 0; k < 201; ++k) fine[k] = 0.01 * k;
  ASSERT_EQ(pchip.Interpolate(yi, Make<VecReal64, double>({0, 1, 2}), Make<VecReal64, double>({0, 1, 0.5}), fine),
            SORREL_NO_ERROR);
  for (int k = 0; k < 201; ++k) EXPECT_LE(yi[k], 1.0) << fine[k];
  const double e = 1e-6;
  ASSERT_EQ(pchip.Interpolate(yi, Make<VecReal64, double>({0, 1, 2}), Make<VecReal64, double>({0, 1, 0.5}),
                              Make<VecReal64, double>({1 - e, 1, 1 + e})),
            SORREL_NO_ERROR);
  EXPECT_NEAR((yi[1] - yi[0]) / e, 0.0, 1e-4);
  EXPECT_NEAR((yi[2] - yi[1]) / e, 0.0, 1e-4);
}

// The one-point forms call the vector form of the object's own class.
class Doubled : public Interpolation {
 public:
  using Interpolation::Interpolate;
  SorrelErrorCodeTag Interpolate(VecReal64& yi, VecReal64 const& x, VecReal64 const& y, VecReal64 const& xi) override {
    SorrelErrorCodeTag status = Interpolation::Interpolate(yi, x, y, xi);
    for (int i = 0; i < yi.GetSize(); ++i) yi[i] *= 2;
    return status;
  }
};

TEST(Interpolation, OnePointFormsUseTheVectorFormOfTheSubclass) {
  Doubled doubled;
  double yi = 0;
  ASSERT_EQ(doubled.Interpolate(yi, kX, kY, 2.0), SORREL_NO_ERROR);
  EXPECT_DOUBLE_EQ(yi, 1.0);  // twice the linear 0.5
  for (int type = 0; type <= 3; ++type) {
    std::unique_ptr<Interpolation> f = MakeOfType(type);
    VecReal64 all;
    ASSERT_EQ(f->Interpolate(all, kX, kY, Queries()), SORREL_NO_ERROR);
    for (int k : {0, 11, 50, 142}) {
      double one = 0;
      float one32 = 0;
      ASSERT_EQ(f->Interpolate(one, kX, kY, Queries()[k]), SORREL_NO_ERROR);
      ASSERT_EQ(f->Interpolate(one32, Narrowed<VecReal32>(kX), Narrowed<VecReal32>(kY), float(Queries()[k])),
                SORREL_NO_ERROR);
      EXPECT_DOUBLE_EQ(one, all[k]) << type << " at " << k;
      EXPECT_NEAR(one32, all[k], 1e-4) << type << " at " << k;
    }
  }
}

// The result vector may be the query, the abscissae or the ordinates.
TEST(Interpolation, InPlaceGivesWhatASeparateResultGets) {
  const VecReal64 xi = Make<VecReal64, double>({15.5, 0.5, 7.25, 3, 14.9, 1.1});
  for (int type = 0; type <= 3; ++type) {
    std::unique_ptr<Interpolation> f = MakeOfType(type);
    VecReal64 expected;
    ASSERT_EQ(f->Interpolate(expected, kX, kY, xi), SORREL_NO_ERROR);
    VecReal64 q(xi), x(kX), y(kY);
    ASSERT_EQ(f->Interpolate(q, kX, kY, q), SORREL_NO_ERROR);
    ASSERT_EQ(f->Interpolate(x, x, kY, xi), SORREL_NO_ERROR);
    ASSERT_EQ(f->Interpolate(y, kX, y, xi), SORREL_NO_ERROR);
    for (const VecReal64* got : {&q, &x, &y}) {
      ASSERT_EQ(got->GetSize(), xi.GetSize()) << type;
      for (int i = 0; i < xi.GetSize(); ++i) EXPECT_DOUBLE_EQ((*got)[i], expected[i]) << type << " at " << i;
    }
    // A query that is a view into the middle of its block.
    VecReal64 view = Make<VecReal64, double>({99, 15.5, 0.5, 7.25, 3, 14.9, 1.1});
    view.ShiftLeft(1);
    ASSERT_EQ(f->Interpolate(view, kX, kY, view), SORREL_NO_ERROR);
    for (int i = 0; i < xi.GetSize(); ++i) EXPECT_DOUBLE_EQ(view[i], expected[i]) << type << " at " << i;
  }
}

TEST(Spline, TableFormsGiveTheVectorForm) {
  Spline spline;
  spline.SetBoundaryCondition1(0.5);
  spline.SetBoundaryCondition2(-1.0);
  const VecReal32 x = Narrowed<VecReal32>(kX), y = Narrowed<VecReal32>(kY), xi = Narrowed<VecReal32>(Queries());
  VecReal32 direct, table, tabled;
  ASSERT_EQ(spline.Interpolate(direct, x, y, xi), SORREL_NO_ERROR);
  ASSERT_TRUE(spline.MakeSplineTable(table, y, x));
  ASSERT_EQ(table.GetSize(), 6);
  ASSERT_TRUE(spline.Interpolate(tabled, xi, y, x, table));
  ASSERT_EQ(tabled.GetSize(), direct.GetSize());
  for (int i = 0; i < xi.GetSize(); ++i) {
    EXPECT_EQ(tabled[i], direct[i]) << i;
    EXPECT_EQ(spline.Interpolate(xi[i], y, x, table), direct[i]) << i;
  }
  // Tables that do not fit.
  EXPECT_FALSE(spline.MakeSplineTable(table, Narrowed<VecReal32>(Make<VecReal64, double>({1, 2})), x));
  EXPECT_FALSE(spline.Interpolate(tabled, xi, y, x, Narrowed<VecReal32>(Make<VecReal64, double>({1, 2}))));
  EXPECT_TRUE(std::isnan(spline.Interpolate(2.0f, y, x, VecReal32())));
}

TEST(Spline, NaturalAndClampedEndsFollowTheSettings) {
  Spline spline;
  VecReal64 natural, clamped, again;
  ASSERT_EQ(spline.Interpolate(natural, kX, kY, Queries()), SORREL_NO_ERROR);
  spline.SetBoundaryCondition1(2.0);
  spline.SetBoundaryCondition2(-3.0);
  ASSERT_EQ(spline.Interpolate(clamped, kX, kY, Queries()), SORREL_NO_ERROR);
  // The clamped end has the given slope at x = 1 (query 1.0 and 1.1).
  EXPECT_NEAR((clamped[2] - clamped[1]) / 0.1, 2.0, 0.1);
  Spline copy(spline);
  ASSERT_EQ(copy.Interpolate(again, kX, kY, Queries()), SORREL_NO_ERROR);
  for (int i = 0; i < 143; ++i) EXPECT_EQ(again[i], clamped[i]) << i;
  copy.SetNaturalSpline();
  ASSERT_EQ(copy.Interpolate(again, kX, kY, Queries()), SORREL_NO_ERROR);
  for (int i = 0; i < 143; ++i) EXPECT_EQ(again[i], natural[i]) << i;
}

// The kept search bracket gives the same values for queries in any order,
// and a bracket left from a larger table is not used on a smaller one.
TEST(Spline, BracketCarriesOverSafely) {
  Spline spline;
  VecReal64 ascending, shuffled(Queries()), shuffledResult;
  ASSERT_EQ(spline.Interpolate(ascending, kX, kY, Queries()), SORREL_NO_ERROR);
  std::mt19937 rng(5);
  std::vector<int> order(143);
  for (int i = 0; i < 143; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), rng);
  for (int i = 0; i < 143; ++i) shuffled[i] = Queries()[order[i]];
  ASSERT_EQ(spline.Interpolate(shuffledResult, kX, kY, shuffled), SORREL_NO_ERROR);
  for (int i = 0; i < 143; ++i) EXPECT_DOUBLE_EQ(shuffledResult[i], ascending[order[i]]) << i;

  VecReal32 bigX(200), bigY(200), bigQ = Make<VecReal32, float>({190.5f}), out;
  for (int k = 0; k < 200; ++k) bigX[k] = float(k), bigY[k] = float(k % 7);
  ASSERT_EQ(spline.Interpolate(out, bigX, bigY, bigQ),
            SORREL_NO_ERROR);  // leaves a bracket near 190
  const VecReal32 x = Narrowed<VecReal32>(kX), y = Narrowed<VecReal32>(kY);
  VecReal32 table;
  Spline fresh;
  ASSERT_TRUE(fresh.MakeSplineTable(table, y, x));
  EXPECT_EQ(spline.Interpolate(7.5f, y, x, table), fresh.Interpolate(7.5f, y, x, table));
}

}  // namespace
}  // namespace Sorrel
