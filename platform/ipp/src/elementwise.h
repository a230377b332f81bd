#pragma once

// Shared pieces of the element loops: argument checks and the arithmetic of
// the interleaved complex types.

#include "ipp/ipptypes.h"

namespace ipp_detail {

// The checks every operation makes before touching memory: pointers first,
// then the length.
template <typename... Ptr>
IppStatus CheckArgs(int len, const Ptr*... ptrs) {
  if (((ptrs == nullptr) || ...)) return ippStsNullPtrErr;
  if (len < 1) return ippStsSizeErr;
  return ippStsNoErr;
}

template <typename C>
concept ComplexValue = requires(C c) { c.re; c.im; };

template <ComplexValue C>
C operator+(C a, C b) { return {a.re + b.re, a.im + b.im}; }
template <ComplexValue C>
C operator-(C a, C b) { return {a.re - b.re, a.im - b.im}; }
template <ComplexValue C>
C operator*(C a, C b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
// a * conj(b) / |b|^2; a zero divisor gives non-finite parts.
template <ComplexValue C>
C operator/(C a, C b) {
  auto norm = b.re * b.re + b.im * b.im;
  return {(a.re * b.re + a.im * b.im) / norm, (a.im * b.re - a.re * b.im) / norm};
}

inline bool IsZero(float v) { return v == 0.0f; }
inline bool IsZero(double v) { return v == 0.0; }
template <ComplexValue C>
bool IsZero(C v) { return v.re == 0 && v.im == 0; }

}  // namespace ipp_detail
