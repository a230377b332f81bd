#include "sorrel/Spline.h"

#include "InPlace.h"
#include "InterpolationSupport.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace Sorrel {
namespace {

// Second derivatives of the cubic spline through (x, y), natural at an end
// whose derivative exceeds the threshold, clamped to it otherwise. Solves the
// tridiagonal system by decomposition into u and back substitution, forming
// every value in extended precision.
template <typename V, typename T>
void SecondDerivatives(int n, V const& x, V const& y, T* table, double* u, double start, double end, double threshold) {
  using L = long double;
  if (start > threshold) {
    table[0] = 0;
    u[0] = 0;
  } else {
    const L h = L(x[1]) - x[0];
    table[0] = T(-0.5);
    u[0] = double((3.0L / h) * ((L(y[1]) - y[0]) / h - start));
  }
  for (int k = 1; k < n - 1; ++k) {
    const L span = L(x[k + 1]) - x[k - 1];
    const L sig = (L(x[k]) - x[k - 1]) / span;
    const L p = sig * table[k - 1] + 2;
    table[k] = T((sig - 1) / p);
    const L jump = (L(y[k + 1]) - y[k]) / (L(x[k + 1]) - x[k]) - (L(y[k]) - y[k - 1]) / (L(x[k]) - x[k - 1]);
    u[k] = double((6 * jump / span - sig * u[k - 1]) / p);
  }
  L q = 0, v = 0;
  if (!(end > threshold)) {
    const L h = L(x[n - 1]) - x[n - 2];
    q = 0.5L;
    v = (3.0L / h) * (end - (L(y[n - 1]) - y[n - 2]) / h);
  }
  table[n - 1] = T((v - q * u[n - 2]) / (q * table[n - 2] + 1));
  for (int k = n - 2; k >= 0; --k) table[k] = T(L(table[k]) * table[k + 1] + u[k]);
}

// The bracket [lo, hi] kept from the last point widened into the window the
// search for q starts from: two knots further up (two down as well at the
// top of the table), the whole table when there is no bracket or q lies
// outside the window.
template <typename V, typename T>
[[gnu::always_inline]] inline void SearchWindow(int n, V const& x, T q, int& lo, int& hi) {
  if (hi >= n || lo >= hi) lo = hi = 0;  // a bracket from a larger table
  if (lo != 0 || hi != 0) {
    if (hi < n - 2) {
      hi += 2;
    } else {
      lo = lo < 3 ? 0 : lo - 2;
      hi = n - 1;
    }
  } else {
    lo = 0;
    hi = n - 1;
  }
  if ((q < x[lo] && q < x[hi]) || (q > x[lo] && q > x[hi])) {
    lo = 0;
    hi = n - 1;
  }
}

// The cubic piece between the knots lo and hi at q.
template <typename V, typename T>
[[gnu::always_inline]] inline T PieceAt(V const& x, V const& y, T const* table, T q, int lo, int hi) {
  const T h = x[hi] - x[lo];
  if (h == 0) return y[hi];
  const T a = (x[hi] - q) / h, b = (q - x[lo]) / h;
  return a * y[lo] + b * y[hi] + ((a * a * a - a) * table[lo] + (b * b * b - b) * table[hi]) * (h * h) / 6;
}

// The spline at q by bisection of the search window; [lo, hi] is the bracket
// kept from the last point and becomes this point's. Works on any table.
template <typename V, typename T>
T SplineAt(int n, V const& x, V const& y, T const* table, T q, int& lo, int& hi) {
  SearchWindow(n, x, q, lo, hi);
  while (hi - lo > 1) {
    const int k = (hi + lo) / 2;
    if (q < x[k])
      hi = k;
    else
      lo = k;
  }
  return PieceAt(x, y, table, q, lo, hi);
}

using FloatLanes = float __attribute__((vector_size(16)));
using DoubleLanes = double __attribute__((vector_size(16)));

// True when x[0] <= x[1] <= ... <= x[n-1] (a NaN anywhere makes it false).
// Compares a vector's worth of neighbours at a time.
template <typename T>
bool NonDecreasing(int n, T const* x) {
  using Lanes = std::conditional_t<std::is_same_v<T, float>, FloatLanes, DoubleLanes>;
  constexpr int kLanes = static_cast<int>(sizeof(Lanes) / sizeof(T));
  decltype(Lanes{} <= Lanes{}) falls{};
  int k = 0;
  for (; k + kLanes < n; k += kLanes) {
    Lanes here, next;
    std::memcpy(&here, x + k, sizeof here);
    std::memcpy(&next, x + k + 1, sizeof next);
    falls |= ~(here <= next);
  }
  for (int lane = 0; lane < kLanes; ++lane)
    if (falls[lane] != 0) return false;
  for (; k + 1 < n; ++k)
    if (!(x[k] <= x[k + 1])) return false;
  return true;
}

// The knot at which the bisection of the window [lo, hi] ends when x is
// non-decreasing and q is not NaN: the last k in [lo, hi - 1] with
// x[k] <= q, or lo when there is none (q below the table). Found by
// galloping out from the guess and bisecting the span that holds it, so a
// query near the guess takes a few comparisons whatever the window.
template <typename V, typename T>
int LastKnotAtOrBelow(V const& x, T q, int lo, int hi, int guess) {
  // below: lo or a knot at or below q; above: hi or a knot above q.
  int below, above;
  const int k = guess < lo ? lo : guess > hi - 1 ? hi - 1 : guess;
  if (x[k] <= q) {
    below = k;
    for (int step = 1;; step *= 2) {
      above = step >= hi - below ? hi : below + step;
      if (above == hi || q < x[above]) break;
      below = above;
    }
  } else {
    above = k;
    for (int step = 1;; step *= 2) {
      below = step >= above - lo ? lo : above - step;
      if (below == lo || !(q < x[below])) break;
      above = below;
    }
  }
  while (above - below > 1) {
    const int mid = below + (above - below) / 2;
    if (q < x[mid])
      above = mid;
    else
      below = mid;
  }
  return below;
}

// yi[i] = the spline at xi[i] for every i < count, the bracket [lo, hi]
// carrying over from point to point. On a non-decreasing table (checked when
// there are enough points to pay for the check) the interval is found by
// galloping from where the last step predicts, which gives the bisection's
// interval exactly; a NaN query, or any other table, takes the bisection.
// yi may be xi: each point is read before its result is written.
template <typename V, typename T>
void SplineAtEach(int count, V& yi, V const& xi, int n, V const& x, V const& y, T const* table, int& lo, int& hi) {
  const bool gallop = count >= n / 64 && NonDecreasing(n, DataOf(x));
  int stride = 0;  // how far the last point moved the bracket
  for (int i = 0; i < count; ++i) {
    const T q = xi[i];
    if (!gallop || q != q) {
      yi[i] = SplineAt(n, x, y, table, q, lo, hi);
      continue;
    }
    const int last = lo;
    SearchWindow(n, x, q, lo, hi);
    lo = LastKnotAtOrBelow(x, q, lo, hi, last + stride);
    hi = lo + 1;
    stride = lo - last;
    yi[i] = PieceAt(x, y, table, q, lo, hi);
  }
}

bool TableFits(VecReal32 const& y, VecReal32 const& x, VecReal32 const& table) {
  const int n = x.GetSize();
  return n >= 2 && y.GetSize() == n && table.GetSize() == n;
}

// The vector forms: sets up the table, then evaluates every query point in
// order, the bracket [lo, hi] carrying over. setUp(n, x, y, table) is the
// spline's own set-up.
template <typename V, typename SetUp>
SorrelErrorCodeTag SplineVector(V& yi, V const& x, V const& y, V const& xi, V& table, SetUp setUp, int& lo, int& hi) {
  const int n = x.GetSize();
  if (y.GetSize() != n) return SORREL_INTERPOLATION_LENGTH_MISMATCH;
  if (n < 2) return SORREL_INVALID_INPUT_PARAMETER;
  try {
    table.Resize(n);
  } catch (const SorrelException&) {
    return SORREL_MEMORY_ALLOCATION_ERROR;
  }
  if (!setUp(n, x, y, &table[0])) return SORREL_MEMORY_ALLOCATION_ERROR;
  SplineAtEach(yi.GetSize(), yi, xi, n, x, y, &table[0], lo, hi);
  return SORREL_NO_ERROR;
}

// The set-up with its work array u; clears the bracket.
template <typename V, typename T>
bool SetUpTable(int n, V const& x, V const& y, T* table, VecReal64& u, double start, double end, double threshold,
                int& lo, int& hi) {
  try {
    u.Resize(n);
  } catch (const SorrelException&) {
    return false;
  }
  SecondDerivatives(n, x, y, table, &u[0], start, end, threshold);
  lo = hi = 0;
  return true;
}

}  // namespace

SorrelErrorCodeTag Spline::Interpolate(double& yi, VecReal64 const& x, VecReal64 const& y, double const& xi) {
  return InterpolateOnePoint(yi, xi, m_in64, m_out64,
                             [&](VecReal64& out, VecReal64 const& in) { return Spline::Interpolate(out, x, y, in); });
}

SorrelErrorCodeTag Spline::Interpolate(float& yi, VecReal32 const& x, VecReal32 const& y, float xi) {
  return InterpolateOnePoint(yi, xi, m_in32, m_out32,
                             [&](VecReal32& out, VecReal32 const& in) { return Spline::Interpolate(out, x, y, in); });
}

SorrelErrorCodeTag Spline::Interpolate(VecReal64& yi, VecReal64 const& x, VecReal64 const& y, VecReal64 const& xi) {
  return StatusOf([&] {
    auto setUp = [this](auto&&... v) { return SplineInit(v...); };
    return WithStableTable(yi, x, y, xi, [&](auto const& a, auto const& b) {
      return SplineVector(yi, a, b, xi, m_table64, setUp, m_lower, m_upper);
    });
  });
}

SorrelErrorCodeTag Spline::Interpolate(VecReal32& yi, VecReal32 const& x, VecReal32 const& y, VecReal32 const& xi) {
  return StatusOf([&] {
    auto setUp = [this](auto&&... v) { return SplineInit(v...); };
    return WithStableTable(yi, x, y, xi, [&](auto const& a, auto const& b) {
      return SplineVector(yi, a, b, xi, m_table32, setUp, m_lower, m_upper);
    });
  });
}

bool Spline::MakeSplineTable(VecReal32& table, VecReal32 const& yIn, VecReal32 const& xIn) {
  const int n = xIn.GetSize();
  if (n < 2 || yIn.GetSize() != n) return false;
  try {
    StableSource<VecReal32> xs(table, xIn), ys(table, yIn);
    table.Resize(n);
    return SplineInit(n, xs.get(), ys.get(), &table[0]);
  } catch (const SorrelException&) {
    return false;
  }
}

bool Spline::Interpolate(VecReal32& yi, VecReal32 const& xi, VecReal32 const& yIn, VecReal32 const& xIn,
                         VecReal32 const& tableIn) {
  if (!TableFits(yIn, xIn, tableIn)) return false;
  try {
    StableSource<VecReal32> xs(yi, xIn), ys(yi, yIn), ts(yi, tableIn);
    SettleIfSame(yi, xi);
    yi.Resize(xi.GetSize());
    SplineAtEach(yi.GetSize(), yi, xi, xs.get().GetSize(), xs.get(), ys.get(), DataOf(ts.get()), m_lower, m_upper);
    return true;
  } catch (const SorrelException&) {
    return false;
  }
}

float Spline::Interpolate(float xi, VecReal32 const& y, VecReal32 const& x, VecReal32 const& table) {
  if (!TableFits(y, x, table)) return std::numeric_limits<float>::quiet_NaN();
  return Splint(x.GetSize(), x, y, DataOf(table), xi);
}

bool Spline::SplineInit(int n, VecReal32 const& x, VecReal32 const& y, float* table) {
  return SetUpTable(n, x, y, table, m_setUpWork, m_startDerivative, m_endDerivative, m_naturalThreshold, m_lower,
                    m_upper);
}

bool Spline::SplineInit(int n, VecReal64 const& x, VecReal64 const& y, double* table) {
  return SetUpTable(n, x, y, table, m_setUpWork, m_startDerivative, m_endDerivative, m_naturalThreshold, m_lower,
                    m_upper);
}

float Spline::Splint(int n, VecReal32 const& x, VecReal32 const& y, float const* table, float xi) {
  return SplineAt(n, x, y, table, xi, m_lower, m_upper);
}

double Spline::Splint(int n, VecReal64 const& x, VecReal64 const& y, double const* table, double xi) {
  return SplineAt(n, x, y, table, xi, m_lower, m_upper);
}

bool Spline::UnitTest(UnitTestRecorder& recorder) {
  ExampleTable t({0.9, 1.0, 2.0, 5.9, 15.1});
  const double expected[] = {-0.094367, 0, 0.833590, -1.437648, -1.102918};
  VecReal64 yi;
  Spline spline;
  bool ok = spline.Interpolate(yi, t.x, t.y, t.xi) == SORREL_NO_ERROR && yi.GetSize() == 5;
  for (int k = 0; ok && k < 5; ++k) ok = std::fabs(yi[k] - expected[k]) < 1e-6;
  bool all = recorder.AddTestRecord("Spline", "Interpolate", ok);
  VecReal32 x32(t.x), y32(t.y), xi32(t.xi), table, direct, tabled;
  ok = spline.MakeSplineTable(table, y32, x32) && spline.Interpolate(tabled, xi32, y32, x32, table) &&
       spline.Interpolate(direct, x32, y32, xi32) == SORREL_NO_ERROR && direct.GetSize() == tabled.GetSize();
  for (int k = 0; ok && k < direct.GetSize(); ++k) ok = direct[k] == tabled[k];
  all &= recorder.AddTestRecord("Spline", "MakeSplineTable", ok);
  return all;
}

}  // namespace Sorrel
