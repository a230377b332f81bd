#pragma once

// The exports of qvMath.so (tavik/c_interface.h for the rows).
//
// A complex value is two doubles, real part first: passed by value as two
// arguments, returned through a pointer to a pair (c_abs and c_arg give one
// double).
//
// fft: in-place complex FFT of n points (x real, y imaginary parts); n > 0
// forward (scaled by 1/n), n < 0 inverse over |n| points. |n| must be a power
// of two. 0, or 1 when |n| is not a power of two or the tables cannot be
// allocated (the arrays are then untouched).
// Test8087Int: vConst / vIn truncated, or 123 where the integer division
// faults. Test8087Float: *vOut = vConst / vIn, or 456.0 when the division
// raises an exception that the caller's control word leaves unmasked.
// quicksort: sorts n doubles ascending in place.
// maketable: natural cubic spline through n >= 3 points with increasing x:
// z gets each point's second derivative divided by 6. spline: *ret = the
// spline's value at t; nothing unless the last maketable had this n.
// TickToSecond: *second = period times minus the ticks from tick1 forward to
// tick2 on a wrapping 32-bit counter (never positive).

#include <cstdint>

#include "tavik/c_interface.h"

#define QVMATH_INTERFACE(X)                                                                                      \
  X(void, c_conv, (double re, double im, double* out), (re, im, out), ())                                        \
  X(void, c_conj, (double re, double im, double* out), (re, im, out), ())                                        \
  X(void, c_abs, (double re, double im, double* out), (re, im, out), ())                                         \
  X(void, c_arg, (double re, double im, double* out), (re, im, out), ())                                         \
  X(void, c_add, (double aRe, double aIm, double bRe, double bIm, double* out), (aRe, aIm, bRe, bIm, out), ())   \
  X(void, c_sub, (double aRe, double aIm, double bRe, double bIm, double* out), (aRe, aIm, bRe, bIm, out), ())   \
  X(void, c_mul, (double aRe, double aIm, double bRe, double bIm, double* out), (aRe, aIm, bRe, bIm, out), ())   \
  X(void, c_div, (double aRe, double aIm, double bRe, double bIm, double* out), (aRe, aIm, bRe, bIm, out), ())   \
  X(void, c_exp, (double re, double im, double* out), (re, im, out), ())                                         \
  X(void, c_log, (double re, double im, double* out), (re, im, out), ())                                         \
  X(void, c_pow, (double aRe, double aIm, double bRe, double bIm, double* out), (aRe, aIm, bRe, bIm, out), ())   \
  X(void, c_sin, (double re, double im, double* out), (re, im, out), ())                                         \
  X(void, c_cos, (double re, double im, double* out), (re, im, out), ())                                         \
  X(void, c_sinh, (double re, double im, double* out), (re, im, out), ())                                        \
  X(void, c_cosh, (double re, double im, double* out), (re, im, out), ())                                        \
  X(void, c_tan, (double re, double im, double* out), (re, im, out), ())                                         \
  X(void, c_tanh, (double re, double im, double* out), (re, im, out), ())                                        \
  X(void, c_sqrt, (double re, double im, double* out), (re, im, out), ())                                        \
  X(int32_t, fft, (int32_t n, double* x, double* y), (n, x, y), ())                                              \
  X(int32_t, Test8087Int, (int32_t vConst, int32_t vIn), (vConst, vIn), ())                                      \
  X(void, Test8087Float, (double vConst, double vIn, double* vOut), (vConst, vIn, vOut), ())                     \
  X(void, quicksort, (int32_t n, double* a), (n, a), ())                                                         \
  X(void, maketable, (int32_t n, double* x, double* y, double* z), (n, x, y, z), ())                             \
  X(void, spline, (int32_t n, double t, double* ret, double* x, double* y, double* z), (n, t, ret, x, y, z), ()) \
  X(uint32_t, HighWord, (uint32_t value), (value), ())                                                           \
  X(uint16_t, LowWord, (uint32_t value), (value), ())                                                            \
  X(uint32_t, SwapWords, (uint32_t value), (value), ())                                                          \
  X(void*, OffsetHuge, (void* address, int32_t offset), (address, offset), ())                                   \
  X(void, TickToSecond, (double period, uint32_t tick1, uint32_t tick2, double* second),                         \
    (period, tick1, tick2, second), ())

namespace qvmath {
TAVIK_C_INTERFACE(QVMATH_INTERFACE)
}  // namespace qvmath
