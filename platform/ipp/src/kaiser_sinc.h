#pragma once

// The resamplers' low pass, a Kaiser-windowed sinc, and the table the
// arbitrary-factor resampler is designed on.

#include "bessel.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace ipp_detail {

// The low pass as a function of the time distance tau (input samples) from
// the output time: bandwidth `scale` (1, or the output/input rate ratio below
// 1) times rollOff, Kaiser-windowed over |tau| < half. Its taps at integer
// spacing add up to about 1.
struct KaiserSinc {
  double scale, rollOff, half, beta, norm;

  KaiserSinc(double scale_, double rollOff_, double half_, double beta_)
      : scale(scale_), rollOff(rollOff_), half(half_), beta(beta_), norm(ipp_detail::BesselI0(beta_)) {}

  double operator()(double tau) const {
    const double r = tau / half;
    return r <= -1.0 || r >= 1.0 ? 0.0 : Smooth(tau);
  }

  // The same without the cut at |tau| = half: the window's shape continues
  // flat beyond it, so tables can be interpolated smoothly up to the edge.
  double Smooth(double tau) const {
    const double r = tau / half;
    const double b = scale * rollOff;
    const double x = std::numbers::pi * b * tau;
    const double sinc = x == 0.0 ? 1.0 : std::sin(x) / x;
    return b * sinc * ipp_detail::BesselI0(beta * std::sqrt(std::fmax(0.0, 1.0 - r * r))) / norm;
  }
};

// The filter and its slope at `steps` points per sample (the state's design
// parameter), between which it is interpolated by cubic Hermite polynomials:
// the filter is smooth, so values and slopes carry it far more exactly than
// a line. The arbitrary-factor resampler builds its finer tables from it.
class HermiteTable {
 public:
  HermiteTable(const KaiserSinc& kernel, int steps)
      : m_steps(steps), m_value(static_cast<std::size_t>(std::ceil(kernel.half * steps) + 2)), m_slope(m_value.size()) {
    const double e = 1e-4;  // in table steps: the central difference of the smooth filter
    for (std::size_t m = 0; m < m_value.size(); ++m) {
      const double u = static_cast<double>(m);
      m_value[m] = kernel.Smooth(u / steps);
      m_slope[m] = (kernel.Smooth((u + e) / steps) - kernel.Smooth((u - e) / steps)) / (2 * e);
    }
  }

  // The filter at the distance tau >= 0, 0 from the table's last point on.
  double operator()(double tau) const {
    const double u = tau * m_steps;
    if (u >= static_cast<double>(m_value.size() - 1)) return 0.0;
    const auto m = static_cast<std::size_t>(u);
    const double f = u - static_cast<double>(m), f2 = f * f, f3 = f2 * f;
    return (2 * f3 - 3 * f2 + 1) * m_value[m] + (f3 - 2 * f2 + f) * m_slope[m] + (-2 * f3 + 3 * f2) * m_value[m + 1] +
           (f3 - f2) * m_slope[m + 1];
  }

 private:
  int m_steps;
  std::vector<double> m_value, m_slope;
};

}  // namespace ipp_detail
