#pragma once

// The exports of qvMath.so. A complex value is two doubles, real part first:
// passed by value as two arguments, returned through a pointer to a pair.

#include <cstdint>

#define QVMATH_API extern "C" __attribute__((visibility("default")))

QVMATH_API void c_conv(double re, double im, double* out);
QVMATH_API void c_conj(double re, double im, double* out);
QVMATH_API void c_abs(double re, double im, double* out);
QVMATH_API void c_arg(double re, double im, double* out);
QVMATH_API void c_add(double aRe, double aIm, double bRe, double bIm, double* out);
QVMATH_API void c_sub(double aRe, double aIm, double bRe, double bIm, double* out);
QVMATH_API void c_mul(double aRe, double aIm, double bRe, double bIm, double* out);
QVMATH_API void c_div(double aRe, double aIm, double bRe, double bIm, double* out);
QVMATH_API void c_exp(double re, double im, double* out);
QVMATH_API void c_log(double re, double im, double* out);
QVMATH_API void c_pow(double aRe, double aIm, double bRe, double bIm, double* out);
QVMATH_API void c_sin(double re, double im, double* out);
QVMATH_API void c_cos(double re, double im, double* out);
QVMATH_API void c_tan(double re, double im, double* out);
QVMATH_API void c_sinh(double re, double im, double* out);
QVMATH_API void c_cosh(double re, double im, double* out);
QVMATH_API void c_tanh(double re, double im, double* out);
QVMATH_API void c_sqrt(double re, double im, double* out);

// In-place complex FFT of n points (x real, y imaginary parts); n > 0 forward
// (scaled by 1/n), n < 0 inverse over |n| points. |n| must be a power of two.
// 0, or 1 when |n| is not a power of two or the tables cannot be allocated
// (the arrays are then untouched).
QVMATH_API int32_t fft(int32_t n, double* x, double* y);

// vConst / vIn truncated, or 123 where the integer division faults.
QVMATH_API int32_t Test8087Int(int32_t vConst, int32_t vIn);
// *vOut = vConst / vIn, or 456.0 when the division raises an exception that
// the caller's control word leaves unmasked.
QVMATH_API void Test8087Float(double vConst, double vIn, double* vOut);

QVMATH_API uint32_t HighWord(uint32_t value);
QVMATH_API uint16_t LowWord(uint32_t value);
QVMATH_API uint32_t SwapWords(uint32_t value);
QVMATH_API void* OffsetHuge(void* address, int32_t offset);

// *second = period times minus the ticks from tick1 forward to tick2 on a
// wrapping 32-bit counter (never positive).
QVMATH_API void TickToSecond(double period, uint32_t tick1, uint32_t tick2, double* second);

// Sorts n doubles ascending in place.
QVMATH_API void quicksort(int32_t n, double* a);

// Natural cubic spline through n >= 3 points with increasing x: z gets each
// point's second derivative divided by 6.
QVMATH_API void maketable(int32_t n, double* x, double* y, double* z);
// *ret = the spline's value at t; nothing unless the last maketable had this n.
QVMATH_API void spline(int32_t n, double t, double* ret, double* x, double* y, double* z);
