#pragma once

// Complex scalars in the platform's interleaved layout (real part first), so
// arrays of them pass unchanged to the signal-processing operations.

namespace Sorrel {

struct Cplx32 {
  float re;
  float im;
};

struct Cplx64 {
  double re;
  double im;
};

static_assert(sizeof(Cplx32) == 8 && sizeof(Cplx64) == 16);

inline Cplx32 operator+(Cplx32 a, Cplx32 b) { return {a.re + b.re, a.im + b.im}; }
inline Cplx64 operator+(Cplx64 a, Cplx64 b) { return {a.re + b.re, a.im + b.im}; }
inline Cplx32 operator-(Cplx32 a, Cplx32 b) { return {a.re - b.re, a.im - b.im}; }
inline Cplx64 operator-(Cplx64 a, Cplx64 b) { return {a.re - b.re, a.im - b.im}; }
inline Cplx32 operator*(Cplx32 a, Cplx32 b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Cplx64 operator*(Cplx64 a, Cplx64 b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// a * conj(b) / |b|^2
template <typename C>
inline C ComplexQuotient(C a, C b) {
  const auto norm = b.re * b.re + b.im * b.im;
  return {(a.re * b.re + a.im * b.im) / norm, (a.im * b.re - a.re * b.im) / norm};
}
inline Cplx32 operator/(Cplx32 a, Cplx32 b) { return ComplexQuotient(a, b); }
inline Cplx64 operator/(Cplx64 a, Cplx64 b) { return ComplexQuotient(a, b); }

}  // namespace Sorrel
