#pragma once

// The modified Bessel function of the first kind, order 0, by its power
// series: the shape of the Kaiser window.

namespace ipp_detail {

inline double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  const double q = x * x / 4.0;
  for (int k = 1; k < 500; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

}  // namespace ipp_detail
