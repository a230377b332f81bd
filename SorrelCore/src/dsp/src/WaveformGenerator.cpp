/*
 * Evaluates pulse shapes over a vector of time points and writes one float per point. Each pulse
 * method widens its float parameters to double, states its formula as a lambda and hands it to one
 * shared loop, which computes in double and rounds only the result. Apart from the Gaussian, the
 * formulas are built on sin(u)/u, so points where a denominator would vanish need no cases of
 * their own.
 */
#include "sorrel/WaveformGenerator.h"

#include "InPlace.h"

#include <cmath>

namespace Sorrel {

namespace {

constexpr double kPi = 3.14159265358979323846;

// sin(u) / u, with its series near zero.
double S(double u) {
  // The branch avoids 0/0 at u = 0. Below 1e-4 the first dropped term, u^4/120, is under 1e-18,
  // too small to change a double near 1.
  if (std::fabs(u) < 1e-4) return 1.0 - u * u / 6.0;
  return std::sin(u) / u;
}

// out[i] = pulse(t[i]), evaluated in double precision; element-wise, so out
// may be t.
template <typename Pulse>
void Evaluate(VecReal32& out, const VecReal32& t, Pulse pulse) {
  SettleIfSame(out, t);
  const int n = t.GetSize();
  out.Resize(n);
  for (int i = 0; i < n; ++i) out[i] = static_cast<float>(pulse(static_cast<double>(t[i])));
}

}  // namespace

void WaveformGenerator::RaisedCosinePulse(VecReal32& out, float rollOff, float symbolPeriod, const VecReal32& t) {
  const double a = rollOff, T = symbolPeriod;
  // The form without a singular point at |2 a x| = 1.
  Evaluate(out, t, [&](double time) {
    const double x = time / T;
    // At 2ax = 1 the last factor is S(0) = 1 and the one before it S(pi) = 0, which leaves pi/4 *
    // S(pi x).
    return (kPi / 4) * S(kPi * x) * (S((kPi / 2) * (1 + 2 * a * x)) + S((kPi / 2) * (2 * a * x - 1)));
  });
}

void WaveformGenerator::RootRaisedCosinePulse(VecReal32& out, float rollOff, float symbolPeriod,
                                              const VecReal32& t) {
  const double a = rollOff, T = symbolPeriod;
  const double scale = std::sqrt(1.0 / T);
  Evaluate(out, t, [&](double time) {
    const double x = time / T;
    // At time 0 this gives scale * (1 - a + 4a/pi), about 1.137 * scale for a = 0.5.
    return scale * ((1 - a) * S(kPi * (1 - a) * x) +
                    a * (S(kPi * (a * x + 0.25)) * std::cos(kPi * (x + 0.25)) +
                         S(kPi * (a * x - 0.25)) * std::cos(kPi * (x - 0.25))));
  });
}

void WaveformGenerator::GaussianPulse(VecReal32& out, float bandwidth, const VecReal32& t) {
  const double B = bandwidth, ln2 = std::log(2.0);
  Evaluate(out, t, [&](double time) {
    return B * std::sqrt(2 * kPi / ln2) * std::exp(-2 * kPi * kPi * B * B * time * time / ln2);
  });
}

void WaveformGenerator::SincPulse(VecReal32& out, float bandwidth, const VecReal32& t) {
  const double B = bandwidth;
  Evaluate(out, t, [&](double time) { return 2 * B * S(2 * kPi * B * time); });
}

bool WaveformGenerator::UnitTest(UnitTestRecorder&) { return true; }

}  // namespace Sorrel
