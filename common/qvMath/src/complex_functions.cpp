// Complex arithmetic and elementary functions on pairs of doubles. The
// formulas keep the library's own forms (scaled modulus and division, the
// exponential-based trigonometric functions) rather than std::complex's.

#include <cmath>

#include "qvmath_exports.h"

namespace {

struct Complex {
  double re, im;
};

// Complex results leave through here. The value is already complete in z, so nothing is written
// until the calculation is over, and a null out just drops it.
void put(const Complex& z, double* out) {
  if (!out) return;
  out[0] = z.re;
  out[1] = z.im;
}

void putReal(double value, double* out) {
  if (out) *out = value;
}

// Factors out the larger magnitude, so the ratio that gets squared is at most 1 and large inputs
// don't overflow in the square. For (3, 4), q is 0.75 and 4 * sqrt(1.5625) gives 5. The zero tests
// also keep (0, 0) from reaching 0 / 0.
double modulus(double re, double im) {
  if (re == 0.0) return std::fabs(im);
  if (im == 0.0) return std::fabs(re);
  const double r = std::fabs(re), s = std::fabs(im);
  if (s > r) {
    const double q = re / im;
    return s * std::sqrt(1.0 + q * q);
  }
  const double q = im / re;
  return r * std::sqrt(1.0 + q * q);
}

Complex multiply(Complex a, Complex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// Scales by the larger part of b instead of forming its squared modulus. For (1, 2) / (3, 4), r is
// 0.75 and den is 6.25, giving (0.44, 0.08). A zero divisor takes the first branch and yields NaN
// in both parts.
Complex divide(Complex a, Complex b) {
  const double p = a.re, q = a.im, u = b.re, v = b.im;
  if (std::fabs(v) <= std::fabs(u)) {
    const double r = v / u, den = u + r * v;
    return {(p + q * r) / den, (q - p * r) / den};
  }
  const double r = u / v, den = v + r * u;
  return {(p * r + q) / den, (q * r - p) / den};
}

Complex exponential(Complex z) {
  const double e = std::exp(z.re);
  return {e * std::cos(z.im), e * std::sin(z.im)};
}

// Halving the log of the squared modulus saves a square root. The angle lies between -pi and pi.
Complex logarithm(Complex z) {
  return {0.5 * std::log(z.re * z.re + z.im * z.im), std::atan2(z.im, z.re)};
}

// (E + 1/E) / 2 and (E - 1/E) / 2 for E = e^v.
struct Hyperbolic {
  double cosh, sinh;
};

Hyperbolic hyperbolic(double v) {
  const double e = std::exp(v);
  return {(e + 1.0 / e) / 2.0, (e - 1.0 / e) / 2.0};
}

// f is the larger part of the root and the other part is im / (2f), written with e. Adding
// magnitudes avoids cancellation: (3, 4) gives f = 2 and the root (2, 1). Zero returns early
// because e would be a zero divisor.
Complex squareRoot(Complex z) {
  if (z.re == 0.0 && z.im == 0.0) return {0.0, 0.0};
  const double rootHalf = std::sqrt(0.5);
  const double e = std::sqrt(std::fabs(z.re) + modulus(z.re, z.im));
  const double f = e * rootHalf;
  // With a negative real part f becomes the imaginary part instead, so the root's real part is
  // never negative: (-3, 4) gives (1, 2).
  if (z.re >= 0.0) return {f, z.im * rootHalf / e};
  // y >= 0 holds for -0.0 too, so (-4, -0) gives (0, 2).
  return {std::fabs(z.im) * rootHalf / e, z.im >= 0.0 ? f : -f};
}

}  // namespace

TAVIK_C_EXPORT void c_conv(double re, double im, double* out) { put({re, im}, out); }

TAVIK_C_EXPORT void c_conj(double re, double im, double* out) { put({re, -im}, out); }

TAVIK_C_EXPORT void c_abs(double re, double im, double* out) { putReal(modulus(re, im), out); }

TAVIK_C_EXPORT void c_arg(double re, double im, double* out) { putReal(std::atan2(im, re), out); }

TAVIK_C_EXPORT void c_add(double aRe, double aIm, double bRe, double bIm, double* out) {
  put({aRe + bRe, aIm + bIm}, out);
}

TAVIK_C_EXPORT void c_sub(double aRe, double aIm, double bRe, double bIm, double* out) {
  put({aRe - bRe, aIm - bIm}, out);
}

TAVIK_C_EXPORT void c_mul(double aRe, double aIm, double bRe, double bIm, double* out) {
  put(multiply({aRe, aIm}, {bRe, bIm}), out);
}

TAVIK_C_EXPORT void c_div(double aRe, double aIm, double bRe, double bIm, double* out) {
  put(divide({aRe, aIm}, {bRe, bIm}), out);
}

TAVIK_C_EXPORT void c_exp(double re, double im, double* out) { put(exponential({re, im}), out); }

TAVIK_C_EXPORT void c_log(double re, double im, double* out) { put(logarithm({re, im}), out); }

// Computes exp(b * log(a)), so the angle from the logarithm selects the principal value.
TAVIK_C_EXPORT void c_pow(double aRe, double aIm, double bRe, double bIm, double* out) {
  put(exponential(multiply({bRe, bIm}, logarithm({aRe, aIm}))), out);
}

TAVIK_C_EXPORT void c_sin(double re, double im, double* out) {
  const Hyperbolic h = hyperbolic(im);
  put({std::sin(re) * h.cosh, std::cos(re) * h.sinh}, out);
}

TAVIK_C_EXPORT void c_cos(double re, double im, double* out) {
  const Hyperbolic h = hyperbolic(im);
  put({std::cos(re) * h.cosh, -std::sin(re) * h.sinh}, out);
}

TAVIK_C_EXPORT void c_sinh(double re, double im, double* out) {
  const Hyperbolic h = hyperbolic(re);
  put({std::cos(im) * h.sinh, std::sin(im) * h.cosh}, out);
}

TAVIK_C_EXPORT void c_cosh(double re, double im, double* out) {
  const Hyperbolic h = hyperbolic(re);
  put({std::cos(im) * h.cosh, std::sin(im) * h.sinh}, out);
}

// Double angles give both parts one real denominator, so no complex division is needed. With im =
// 0 this reduces to sin(2re) / (cos(2re) + 1), which is tan(re).
TAVIK_C_EXPORT void c_tan(double re, double im, double* out) {
  const Hyperbolic h = hyperbolic(2.0 * im);
  const double d = std::cos(2.0 * re) + h.cosh;
  put({std::sin(2.0 * re) / d, h.sinh / d}, out);
}

// Same form as c_tan with the roles of re and im exchanged.
TAVIK_C_EXPORT void c_tanh(double re, double im, double* out) {
  const Hyperbolic h = hyperbolic(2.0 * re);
  const double d = std::cos(2.0 * im) + h.cosh;
  put({h.sinh / d, std::sin(2.0 * im) / d}, out);
}

TAVIK_C_EXPORT void c_sqrt(double re, double im, double* out) { put(squareRoot({re, im}), out); }
