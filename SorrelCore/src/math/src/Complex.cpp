#include "sorrel/Complex.h"

#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {
namespace {

template <typename C>
C ConjOf(C z) {
  return {z.re, -z.im};
}

template <typename C>
C MulConjOf(C a, C b) {
  return {a.re * b.re + a.im * b.im, a.im * b.re - a.re * b.im};
}

template <typename C>
C RecipOf(C z) {
  const auto norm = z.re * z.re + z.im * z.im;
  return {z.re / norm, -z.im / norm};
}

}  // namespace

Cplx32 Complex::Cplx(float re, float im) { return {re, im}; }
Cplx64 Complex::Cplx(double re, double im) { return {re, im}; }
Cplx32 Complex::Cplx(float angle) { return {std::cos(angle), std::sin(angle)}; }
Cplx64 Complex::Cplx(double angle) { return {std::cos(angle), std::sin(angle)}; }
Cplx32 Complex::Conj(Cplx32 z) { return ConjOf(z); }
Cplx64 Complex::Conj(Cplx64 z) { return ConjOf(z); }
Cplx32 Complex::MulConj(Cplx32 a, Cplx32 b) { return MulConjOf(a, b); }
Cplx64 Complex::MulConj(Cplx64 a, Cplx64 b) { return MulConjOf(a, b); }
Cplx32 Complex::Recip(Cplx32 z) { return RecipOf(z); }
Cplx64 Complex::Recip(Cplx64 z) { return RecipOf(z); }
float Complex::Mag(Cplx32 z) { return std::hypot(z.re, z.im); }
double Complex::Mag(Cplx64 z) { return std::hypot(z.re, z.im); }
float Complex::MagSqr(Cplx32 z) { return z.re * z.re + z.im * z.im; }
double Complex::MagSqr(Cplx64 z) { return z.re * z.re + z.im * z.im; }
float Complex::Phase(Cplx32 z) { return std::atan2(z.im, z.re); }
double Complex::Phase(Cplx64 z) { return std::atan2(z.im, z.re); }

bool Complex::UnitTest(UnitTestRecorder& recorder) {
  const double tolerance = 9e-6;
  auto near = [tolerance](double value, double expected) { return std::fabs(value - expected) < tolerance; };
  auto nearC = [&](auto z, double re, double im) { return near(z.re, re) && near(z.im, im); };
  const Cplx32 a = Cplx(3.0f, 4.0f), b = Cplx(1.0f, 2.0f);
  const Cplx64 a64 = Cplx(3.0, 4.0), b64 = Cplx(1.0, 2.0);
  struct Case {
    const char* name;
    bool passed;
  };
  const Case cases[] = {
      {"32+", nearC(a + b, 4, 6)},
      {"64-", nearC(a64 - b64, 2, 2)},
      {"32*", nearC(a * b, -5, 10)},
      {"32 a*conj(b)", nearC(MulConj(a, b), 11, -2)},
      {"32 a/b", nearC(a / b, 2.2, -0.4)},
      {"   Mag", near(Mag(a), 5)},
      {"Phase", near(Phase(Cplx(2.0f, 1.0f)), 0.4636476)},
      {"32 1/.", nearC(Recip(a), 0.12, -0.16)},
  };
  bool all = true;
  for (const Case& c : cases) {
    recorder.AddTestRecord("Complex", c.name, c.passed);
    all = all && c.passed;
  }
  return all;
}

}  // namespace Sorrel
