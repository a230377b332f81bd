#pragma once

// Interpolating cubic splines through y[0 .. n-1], on a grid of unit spacing
// (abscissae 0 .. n-1) or at increasing abscissae x[0 .. n-1]. A spline is
// kept as sigma[k] = its second derivative at knot k divided by 6; set up
// once, read at any number of points. Header only and stateless: every user
// compiles its own copy, all storage belongs to the caller.
//
// End conditions:
//   natural: zero second derivative at both ends (sigma[0] = sigma[n-1] = 0);
//   FMM (Forsythe, Malcolm and Moler): the third derivative at each end equals
//     that of the cubic through the first (last) four points; with three
//     points the third derivative at the ends is zero (one parabola).
// Two points or fewer give sigma = 0 (the straight line) for both.
//
// The system h[k-1] s[k-1] + 2 (x[k+1] - x[k-1]) s[k] + h[k] s[k+1] =
// slope[k] - slope[k-1] (h[k] = x[k+1] - x[k], slope[k] = (y[k+1] - y[k]) / h[k])
// is solved by forward elimination and back substitution. How a row is
// reduced by the one above is a parameter, as the users' documented
// roundings differ (equal in exact arithmetic):
//   kRatio:    r = h / diagonal; rhs -= s r; diagonal' = 2 span - h r;
//   kQuotient: rhs -= h s / diagonal; diagonal' = 2 span - h h / diagonal
//              (on the unit grid: rhs - s / d and 4 - 1 / d).
//
// The value on interval i (knots i, i+1), w = x[i+1] - x[i], u = t - x[i]:
//   y[i] + u ((y[i+1] - y[i]) / w - w (2 s[i] + s[i+1]) + u (3 s[i] + u (s[i+1] - s[i]) / w)).
// Outside the knots the first or last piece extrapolates.

#include <cstdint>

enum class FspSplineEnds { kNatural, kFmm };
enum class FspSplineReduction { kRatio, kQuotient };

// Abscissae 0, 1, .. n-1.
struct FspUniformGrid {
  static constexpr double at(int32_t k) { return static_cast<double>(k); }
  static constexpr double width(int32_t) { return 1.0; }
};

// Abscissae x[0 .. n-1], strictly increasing.
struct FspGeneralGrid {
  const double* x;
  double at(int32_t k) const { return x[k]; }
  double width(int32_t k) const { return x[k + 1] - x[k]; }
};

namespace fsp_spline_detail {

template <class Grid>
inline double Slope(const Grid& g, const double* y, int32_t k) {
  return (y[k + 1] - y[k]) / g.width(k);
}

template <class Grid>
inline double SlopeJump(const Grid& g, const double* y, int32_t k) {
  return Slope(g, y, k) - Slope(g, y, k - 1);
}

// h^2 times the third divided difference of the four knots from k0: the
// right-hand side of the first FMM end row (k0 = 0), negated for the last.
template <class Grid>
inline double FmmEndTerm(const Grid& g, const double* y, int32_t k0, double h) {
  const double third = SlopeJump(g, y, k0 + 2) / (g.at(k0 + 3) - g.at(k0 + 1)) -
                       SlopeJump(g, y, k0 + 1) / (g.at(k0 + 2) - g.at(k0));
  return third * h * h / (g.at(k0 + 3) - g.at(k0));
}

}  // namespace fsp_spline_detail

// sigmas[r][0 .. n-1] of the splines through ys[r] (r < Count) on one grid
// g, solved together: one diagonal in work (n values), the operations of
// the systems interleaved, each sigma exactly as the system alone gives it
// (its chains of divisions run side by side). No sigma may alias a y,
// another sigma or work.
template <int Count, class Grid>
void fspSplineSetUpTogether(const Grid& g, const double* const (&ys)[Count], int32_t n, double* const (&sigmas)[Count],
                            double* work, FspSplineEnds ends, FspSplineReduction reduction) {
  using namespace fsp_spline_detail;
  if (n < 3) {
    for (int r = 0; r < Count; ++r)
      for (int32_t k = 0; k < n; ++k) sigmas[r][k] = 0.0;
    return;
  }
  // Rows first .. last are solved; outside them sigma stays 0. An FMM end
  // row is -h s[end] + h s[next] = its end term. Each sigma is written once
  // before the solution: the slope jumps inside, the end terms or 0 at the
  // ends.
  const bool fmm = ends == FspSplineEnds::kFmm;
  const int32_t first = fmm ? 0 : 1, last = fmm ? n - 1 : n - 2;
  for (int r = 0; r < Count; ++r) {
    for (int32_t k = 1; k <= n - 2; ++k) sigmas[r][k] = SlopeJump(g, ys[r], k);
    const bool endTerms = fmm && n >= 4;
    sigmas[r][0] = endTerms ? FmmEndTerm(g, ys[r], 0, g.width(0)) : 0.0;
    sigmas[r][n - 1] = endTerms ? -FmmEndTerm(g, ys[r], n - 4, g.width(n - 2)) : 0.0;
  }
  auto diagonalOf = [&](int32_t k) {
    if (k == 0) return -g.width(0);
    if (k == n - 1) return -g.width(n - 2);
    return 2.0 * (g.at(k + 1) - g.at(k - 1));
  };
  work[first] = diagonalOf(first);
  for (int32_t k = first + 1; k <= last; ++k) {
    const double h = g.width(k - 1);
    if (reduction == FspSplineReduction::kRatio) {
      const double ratio = h / work[k - 1];
      for (int r = 0; r < Count; ++r) sigmas[r][k] -= sigmas[r][k - 1] * ratio;
      work[k] = diagonalOf(k) - h * ratio;
    } else {
      for (int r = 0; r < Count; ++r) sigmas[r][k] -= h * sigmas[r][k - 1] / work[k - 1];
      work[k] = diagonalOf(k) - h * h / work[k - 1];
    }
  }
  for (int r = 0; r < Count; ++r) sigmas[r][last] /= work[last];
  for (int32_t k = last - 1; k >= first; --k)
    for (int r = 0; r < Count; ++r) sigmas[r][k] = (sigmas[r][k] - g.width(k) * sigmas[r][k + 1]) / work[k];
}

// sigma[0 .. n-1] of the spline through y on the grid g; work holds n values
// (the diagonal). sigma may not alias y or work.
template <class Grid>
void fspSplineSetUp(const Grid& g, const double* y, int32_t n, double* sigma, double* work, FspSplineEnds ends,
                    FspSplineReduction reduction) {
  const double* const ys[1] = {y};
  double* const sigmas[1] = {sigma};
  fspSplineSetUpTogether<1>(g, ys, n, sigmas, work, ends, reduction);
}

// The value of a piece from its knot values y0, y1 and sigmas s0, s1 over
// width w, at u from its start; V is double or a vector of doubles (the
// same operations on each element).
template <class V>
inline V fspSplinePieceAt(V y0, V y1, V s0, V s1, double w, V u) {
  return y0 + u * ((y1 - y0) / w - w * (2.0 * s0 + s1) + u * (3.0 * s0 + u * (s1 - s0) / w));
}

// The value of the piece on interval i at t.
template <class Grid>
inline double fspSplinePiece(const Grid& g, const double* y, const double* sigma, int32_t i, double t) {
  return fspSplinePieceAt(y[i], y[i + 1], sigma[i], sigma[i + 1], g.width(i), t - g.at(i));
}

// Unit grid: the interval of t is its integer part (truncated toward zero),
// kept within 0 .. n-2 (n >= 2).
inline int32_t fspSplineUniformInterval(double t, int32_t n) {
  int32_t k = static_cast<int32_t>(t);
  if (k >= n - 1) k = n - 2;
  if (k < 0) k = 0;
  return k;
}

// Increasing abscissae: the interval below the first knot at or above t (a
// knot belongs to the interval on its left), kept within 0 .. n-2 (n >= 2).
inline int32_t fspSplineIntervalBelow(const double* x, int32_t n, double t) {
  int32_t lo = 0, hi = n - 1;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (t <= x[mid])
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo > 0 ? lo - 1 : 0;
}

// The unit-grid spline at t (n >= 2).
inline double fspSplineUniformValue(const double* y, const double* sigma, int32_t n, double t) {
  return fspSplinePiece(FspUniformGrid{}, y, sigma, fspSplineUniformInterval(t, n), t);
}

// The spline at abscissae x at t (n >= 2).
inline double fspSplineValue(const double* x, const double* y, const double* sigma, int32_t n, double t) {
  return fspSplinePiece(FspGeneralGrid{x}, y, sigma, fspSplineIntervalBelow(x, n, t), t);
}
