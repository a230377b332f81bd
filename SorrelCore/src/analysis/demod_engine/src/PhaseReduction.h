#pragma once

#include <emmintrin.h>

#include <cmath>

namespace Sorrel {

// v reduced into [0, period).
inline double ReducedPhase(double v, double period) {
  const double r = v - period * std::floor(v / period);
  return r >= period || r < 0.0 ? 0.0 : r;
}

// The same value, with the quotient v / period taken as v × inverse
// (inverse = 1 / period) where that cannot change its floor: the two
// quotients differ by far less than 1e-7 while |v / period| stays below
// 1e6, so a fraction of the product at least 1e-7 away from a whole number
// has the same floor; other values take the division.
inline double ReducedPhase(double v, double period, double inverse) {
  const double x = v * inverse;
  const double whole = std::floor(x);
  const double part = x - whole;
  if (!(std::fabs(x) < 1e6 && part > 1e-7 && part < 1.0 - 1e-7)) return ReducedPhase(v, period);
  const double r = v - period * whole;
  return r >= period || r < 0.0 ? 0.0 : r;
}

// Two doubles, element by element (GCC/Clang vectors).
typedef double PhasePair __attribute__((vector_size(16)));

// ReducedPhase(v, period, inverse) of both elements: the floor of the
// product by truncation (the fraction test keeps to products below 1e6 in
// size, where that is exact); a pair with an element outside the test
// takes the single form for each. In SSE2 intrinsics: GCC turns the lane
// masks of generic vectors into scalar compares and conversions.
// The lane part of it: false, with *reduced untouched, for a pair with an
// element outside the fraction test; else *reduced holds both reduced
// values, each in [0, period) and finite.
inline bool ReducedPhaseInLanes(PhasePair v, double period, double inverse, PhasePair* reduced) {
  const __m128d x = _mm_mul_pd(v, _mm_set1_pd(inverse));
  const __m128d size = _mm_andnot_pd(_mm_set1_pd(-0.0), x);
  const __m128d small = _mm_cmplt_pd(size, _mm_set1_pd(1e6));
  const __m128d inside = _mm_and_pd(small, x);
  const __m128d truncated = _mm_cvtepi32_pd(_mm_cvttpd_epi32(inside));
  const __m128d whole = _mm_sub_pd(truncated, _mm_and_pd(_mm_cmpgt_pd(truncated, inside), _mm_set1_pd(1.0)));
  const __m128d part = _mm_sub_pd(x, whole);
  const __m128d usable = _mm_and_pd(_mm_and_pd(small, _mm_cmpgt_pd(part, _mm_set1_pd(1e-7))),
                                    _mm_cmplt_pd(part, _mm_set1_pd(1.0 - 1e-7)));
  if (_mm_movemask_pd(usable) != 3) return false;
  const __m128d r = _mm_sub_pd(v, _mm_mul_pd(_mm_set1_pd(period), whole));
  const __m128d outside = _mm_or_pd(_mm_cmpge_pd(r, _mm_set1_pd(period)), _mm_cmplt_pd(r, _mm_setzero_pd()));
  *reduced = _mm_andnot_pd(outside, r);
  return true;
}

inline PhasePair ReducedPhase(PhasePair v, double period, double inverse) {
  PhasePair reduced;
  if (!ReducedPhaseInLanes(v, period, inverse, &reduced))
    return PhasePair{ReducedPhase(v[0], period, inverse), ReducedPhase(v[1], period, inverse)};
  return reduced;
}

// The same value for a v that mostly lies in (0, 2 × period) (a reduced
// value moved up by less than a period): below period × (1 - 2^-50) the
// quotient rounds below 1, from period up to twice that it rounds into
// [1, 2), and period is subtracted exactly; other values take the division.
inline double ReducedPhaseBelowTwoPeriods(double v, double period) {
  constexpr double kBelowOne = 1.0 - 0x1p-50;
  if (v > 0.0 && v < period * kBelowOne) return v;
  if (v >= period && v < 2.0 * period * kBelowOne) return v - period;
  return ReducedPhase(v, period);
}

// The same for both elements of a pair (SSE2 intrinsics, as above).
inline PhasePair ReducedPhaseBelowTwoPeriods(PhasePair v, double period) {
  constexpr double kBelowOne = 1.0 - 0x1p-50;
  const __m128d vPeriod = _mm_set1_pd(period);
  const __m128d first = _mm_and_pd(_mm_cmpgt_pd(v, _mm_setzero_pd()), _mm_cmplt_pd(v, _mm_set1_pd(period * kBelowOne)));
  const __m128d second =
      _mm_and_pd(_mm_cmpge_pd(v, vPeriod), _mm_cmplt_pd(v, _mm_set1_pd(2.0 * period * kBelowOne)));
  if (_mm_movemask_pd(_mm_or_pd(first, second)) != 3)
    return PhasePair{ReducedPhaseBelowTwoPeriods(v[0], period), ReducedPhaseBelowTwoPeriods(v[1], period)};
  return _mm_or_pd(_mm_and_pd(first, v), _mm_andnot_pd(first, _mm_sub_pd(v, vPeriod)));
}

}  // namespace Sorrel
