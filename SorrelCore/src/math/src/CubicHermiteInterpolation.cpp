#include "sorrel/CubicHermiteInterpolation.h"

#include "InPlace.h"
#include "InterpolationSupport.h"
#include "sorrel/SelfTestRunner.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <type_traits>

namespace Sorrel {
namespace {

// Writes a failure report to standard output: a blank line, the routine's
// heading and the reason (each text carries its own line ends).
void Report(const char* heading, const char* reason) {
  std::fputs("\n", stdout);
  std::fputs(heading, stdout);
  std::fputs(reason, stdout);
  std::fflush(stdout);
}

const char kSetFailure[] = "SPLINE_PCHIP_SET - Fatal error!\n";
const char kValFailure[] = "SPLINE_PCHIP_VAL - Fatal error!\n";
const char kChfevFailure[] = "CHFEV - Fatal error!\n";

// The checks both PCHIP steps make on the table.
bool TableChecked(const char* heading, int n, double const* x) {
  if (n < 2) {
    Report(heading, "  Number of data points less than 2.\n");
    return false;
  }
  for (int k = 1; k < n; ++k) {
    if (!(x[k] > x[k - 1])) {
      Report(heading, "  X array not strictly increasing.\n");
      return false;
    }
  }
  return true;
}

}  // namespace

double CubicHermiteInterpolation::pchst(double a, double b) {
  const double sa = a > 0 ? 1.0 : (a < 0 ? -1.0 : 0.0);
  const double sb = b > 0 ? 1.0 : (b < 0 ? -1.0 : 0.0);
  return sa * sb;
}

int CubicHermiteInterpolation::spline_pchip_set(int n, double const* x, double const* f, double* d) {
  if (!TableChecked(kSetFailure, n, x)) return -1;
  double h1 = x[1] - x[0];
  double del1 = (f[1] - f[0]) / h1;
  if (n == 2) {
    d[0] = d[1] = del1;  // the line through both points
    return 0;
  }
  double h2 = x[2] - x[1];
  double del2 = (f[2] - f[1]) / h2;
  double hsum = h1 + h2;
  // First point: three-point formula, kept shape preserving.
  d[0] = ((h1 + hsum) / hsum) * del1 - (h1 / hsum) * del2;
  if (pchst(d[0], del1) <= 0) {
    d[0] = 0;
  } else if (pchst(del1, del2) < 0 && std::fabs(d[0]) > std::fabs(3 * del1)) {
    d[0] = 3 * del1;
  }
  // Inner points: weighted harmonic mean of the adjacent slopes, 0 where
  // they differ in sign or one is 0 (a local extremum or a flat piece).
  for (int k = 1; k < n - 1; ++k) {
    if (k > 1) {
      h1 = h2;
      h2 = x[k + 1] - x[k];
      hsum = h1 + h2;
      del1 = del2;
      del2 = (f[k + 1] - f[k]) / h2;
    }
    d[k] = 0;
    if (pchst(del1, del2) > 0) {
      const double w1 = (hsum + h1) / (3 * hsum);
      const double w2 = (hsum + h2) / (3 * hsum);
      const double dmax = d_max(std::fabs(del1), std::fabs(del2));
      const double dmin = d_min(std::fabs(del1), std::fabs(del2));
      d[k] = dmin / (w1 * (del1 / dmax) + w2 * (del2 / dmax));
    }
  }
  // Last point: the three-point formula from the other side.
  d[n - 1] = ((h2 + hsum) / hsum) * del2 - (h2 / hsum) * del1;
  if (pchst(d[n - 1], del2) <= 0) {
    d[n - 1] = 0;
  } else if (pchst(del1, del2) < 0 && std::fabs(d[n - 1]) > std::fabs(3 * del2)) {
    d[n - 1] = 3 * del2;
  }
  return 0;
}

int CubicHermiteInterpolation::chfev(double x1, double x2, double f1, double f2, double d1, double d2, int ne,
                                     double const* xe, double* fe, int* next) {
  const double h = x2 - x1;
  if (h == 0) {
    Report(kChfevFailure, "  The interval [X1,X2] is of zero length.\n");
    return -2;
  }
  if (ne < 1) {
    Report(kChfevFailure, "  Number of evaluation points is less than 1.\n");
    std::printf("  NE = %d\n", ne);
    std::fflush(stdout);
    return -1;
  }
  next[0] = next[1] = 0;
  const double xmi = d_min(0, h), xma = d_max(0, h);
  const double delta = (f2 - f1) / h;
  const double e1 = (d1 - delta) / h, e2 = (d2 - delta) / h;
  const double c2 = -(e1 + e1 + e2), c3 = (e1 + e2) / h;
  for (int i = 0; i < ne; ++i) {
    const double t = xe[i] - x1;
    fe[i] = f1 + t * (d1 + t * (c2 + t * c3));
    if (t < xmi) ++next[0];
    if (t > xma) ++next[1];
  }
  return 0;
}

// Walks the intervals upward, evaluating each run of query points below the
// interval's right end with its cubic; a point left of a later interval
// (an unordered query) sends the walk back to the interval that holds it.
// Indices ir and j count from 1 as in the intervals [x[ir-2], x[ir-1]].
int CubicHermiteInterpolation::spline_pchip_val(int n, double const* x, double const* f, double const* d, int ne,
                                                double const* xe, double* fe) {
  if (!TableChecked(kValFailure, n, x)) return -1;
  if (ne < 1) {
    Report(kValFailure, "  Number of evaluation points less than 1.\n");
    return 0;  // nothing to evaluate
  }
  int jFirst = 1;
  int ir = 2;
  for (;;) {
    if (ne < jFirst) break;
    int j = ne + 1;
    for (int k = jFirst; k <= ne; ++k) {
      if (x[ir - 1] <= xe[k - 1]) {
        j = ir == n ? ne + 1 : k;
        break;
      }
    }
    const int count = j - jFirst;
    if (count != 0) {
      int next[2] = {0, 0};
      if (chfev(x[ir - 2], x[ir - 1], f[ir - 2], f[ir - 1], d[ir - 2], d[ir - 1], count, xe + jFirst - 1,
                fe + jFirst - 1, next) < 0) {
        Report(kValFailure, "  Error return from CHFEV.\n");
        return -1;
      }
      if (next[1] != 0 && ir < n) {
        Report(kValFailure, "  IR < N.\n");
        return -1;
      }
      if (next[0] != 0 && ir > 2) {
        int jNew = -1;
        for (int k = jFirst; k <= j - 1; ++k) {
          if (xe[k - 1] < x[ir - 2]) {
            jNew = k;
            break;
          }
        }
        if (jNew == -1) {
          Report(kValFailure, "  Could not bracket the data point.\n");
          return -1;
        }
        j = jNew;
        int i = 1;
        while (i <= ir - 1 && !(xe[j - 1] < x[i - 1])) ++i;
        ir = i_max(1, i - 1);
      }
      jFirst = j;
    }
    ++ir;
    if (n < ir) break;
  }
  return 0;
}

SorrelErrorCodeTag CubicHermiteInterpolation::Interpolate(VecReal64& yi, VecReal64 const& xIn, VecReal64 const& yIn,
                                                          VecReal64 const& xiIn) {
  return StatusOf([&] {
    StableSource<VecReal64> xs(yi, xIn), ys(yi, yIn), xis(yi, xiIn);
    const VecReal64& x = xs;
    const VecReal64& y = ys;
    const VecReal64& xi = xis;
    const int n = x.GetSize();
    yi.Resize(xi.GetSize());
    if (y.GetSize() != n) return SORREL_INTERPOLATION_LENGTH_MISMATCH;
    m_derivative.Resize(n);
    if (spline_pchip_set(n, DataOf(x), DataOf(y), DataOf(m_derivative)) != 0) return SORREL_INVALID_INPUT_PARAMETER;
    if (spline_pchip_val(n, DataOf(x), DataOf(y), DataOf(m_derivative), xi.GetSize(), DataOf(xi), DataOf(yi)) != 0)
      return SORREL_INVALID_INPUT_PARAMETER;
    return SORREL_NO_ERROR;
  });
}

// Works in double precision on copies held in the base's work vectors.
SorrelErrorCodeTag CubicHermiteInterpolation::Interpolate(VecReal32& yi, VecReal32 const& x, VecReal32 const& y,
                                                          VecReal32 const& xi) {
  return StatusOf([&] {
    m_work64[0] = x;
    m_work64[1] = y;
    m_work64[2] = xi;
    const SorrelErrorCodeTag status =
        CubicHermiteInterpolation::Interpolate(m_work64[3], m_work64[0], m_work64[1], m_work64[2]);
    const VecReal64& result = m_work64[3];
    yi.Resize(result.GetSize());
    for (int i = 0; i < result.GetSize(); ++i) yi[i] = static_cast<float>(result[i]);
    return status;
  });
}

namespace {

// The self-test's objects: the interpolator, reached only through the
// base's virtual forms, and the tables x (21 points from -1 to 1) and query
// points xi (101 points from -1 to 1) in both precisions.
struct CubicHermiteSelfTest {
  static constexpr double kTolerance = 1e-5;
  static constexpr float kHalfPi = 3.1415927f * 0.5f;

  std::unique_ptr<Interpolation> interpolator{new CubicHermiteInterpolation};
  VecReal64 x{21}, xi{101};
  VecReal32 x32{21}, xi32{101}, sine32{21};
  CubicHermiteSelfTest() {
    for (int i = 0; i < 21; ++i) {
      x[i] = 0.1 * i - 1;
      x32[i] = 0.1f * static_cast<float>(i) - 1.0f;
      sine32[i] = std::sin(x32[i] * kHalfPi);
    }
    for (int i = 0; i < 101; ++i) {
      xi[i] = 0.01 * i - 1;
      xi32[i] = 0.01f * static_cast<float>(i) - 1.0f;
    }
  }

  // Points 0, 1 and 99 of the result against the three expected values.
  // (in the vector's precision, tolerance included).
  template <typename Vector>
  static bool ThreePoints(const Vector& yi, double first, double second, double last) {
    using T = std::remove_cvref_t<decltype(yi[0])>;
    const double tolerance = static_cast<T>(kTolerance);
    return yi.GetSize() == 101 && WithinSelfTestTolerance<T>(yi[0], static_cast<T>(first), tolerance) &&
           WithinSelfTestTolerance<T>(yi[1], static_cast<T>(second), tolerance) &&
           WithinSelfTestTolerance<T>(yi[99], static_cast<T>(last), tolerance);
  }
  static bool Runge(CubicHermiteSelfTest& f) {
    VecReal64 y(21), yi;
    for (int i = 0; i < 21; ++i) y[i] = 1 / (25 * f.x[i] * f.x[i] + 1);
    f.interpolator->Interpolate(yi, f.x, y, f.xi);
    return ThreePoints(yi, 0.0384615, 0.039181, 0.99655);
  }
  static bool Sine(CubicHermiteSelfTest& f) {
    VecReal64 y(21), yi;
    for (int i = 0; i < 21; ++i) y[i] = std::sin(f.x[i] * kHalfPi);
    f.interpolator->Interpolate(yi, f.x, y, f.xi);
    return ThreePoints(yi, -1, -0.9998088, -0.01566099);
  }
  static bool SineReal32(CubicHermiteSelfTest& f) {
    VecReal32 yi;
    f.interpolator->Interpolate(yi, f.x32, f.sine32, f.xi32);
    return ThreePoints(yi, -1, -0.9998088, -0.01566099);
  }
  static bool SineScalar(CubicHermiteSelfTest& f) {
    float value = 0;
    f.interpolator->Interpolate(value, f.x32, f.sine32, -0.99f);
    return WithinSelfTestTolerance(value, -0.9998088f, static_cast<float>(kTolerance));
  }
};

}  // namespace

bool CubicHermiteInterpolation::UnitTest(UnitTestRecorder& recorder) {
  using F = CubicHermiteSelfTest;
  static const SelfTestCase<F> cases[] = {
      {"Interpolate-I", F::Runge},
      {"Interpolate-II", F::Sine},
      {"Interpolate-II Real32", F::SineReal32},
      {"Interpolate-II Scale", F::SineScalar},
  };
  return RunSelfTest(recorder, "CubicHermiteInterpolation", cases);
}

}  // namespace Sorrel
