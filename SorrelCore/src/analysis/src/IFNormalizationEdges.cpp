#include "sorrel/IFNormalization.h"

#include "sorrel/MathUtils.h"
#include "sorrel/SorrelException.h"

#include <cmath>

namespace Sorrel {

namespace {

constexpr int kTerms = 5;

// Value of c[0] x^p + c[1] x^(p+2) + ... + c[4] x^(p+8).
double Poly(const VecReal64& c, double x, int p) {
  double term = p == 0 ? 1.0 : x, sum = 0.0;
  for (int t = 0; t < kTerms; ++t, term *= x * x) sum += c[t] * term;
  return sum;
}

}  // namespace

void IFNormalization::PolyEdgeFilter(VecCplx64& out, int a, int b, const VecReal64& re, const VecReal64& im,
                                     int step) {
  const int n = re.GetSize();
  const int last = n - 1;
  if (im.GetSize() != n || step < 1 || a < 0 || b < 0 || a + 1 + 4 * step > last || b + 4 * step > last)
    SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  out.Import(re, im);

  // Fits at the distances first + k * step from an end (index(distance)),
  // then the fitted values over distances 0 .. first + 3 * step.
  auto edge = [&](int first, auto index) {
    // Real: even, zero at the end (first row), through four points.
    m_edgeSystem.Resize(kTerms, kTerms);
    m_edgeRight.Resize(kTerms);
    for (int c = 0; c < kTerms; ++c) m_edgeSystem[0][c] = c == 0 ? 1.0 : 0.0;
    m_edgeRight[0] = 0.0;
    for (int k = 0; k < 4; ++k) {
      const double x = static_cast<double>(first + k * step) / n;
      for (int c = 0; c < kTerms; ++c) m_edgeSystem[k + 1][c] = std::pow(x, 2 * c);
      m_edgeRight[k + 1] = re[index(first + k * step)];
    }
    MathUtils::Inv(m_edgeInvRe, m_edgeSystem);
    MathUtils::Mul(m_edgeCoefRe, m_edgeInvRe, m_edgeRight);
    // Imaginary: odd, through five points.
    for (int k = 0; k < kTerms; ++k) {
      const double x = static_cast<double>(first + k * step) / n;
      for (int c = 0; c < kTerms; ++c) m_edgeSystem[k][c] = std::pow(x, 2 * c + 1);
      m_edgeRight[k] = im[index(first + k * step)];
    }
    MathUtils::Inv(m_edgeInvIm, m_edgeSystem);
    MathUtils::Mul(m_edgeCoefIm, m_edgeInvIm, m_edgeRight);
    for (int d = 0; d <= first + 3 * step; ++d) {
      const double x = static_cast<double>(d) / n;
      out[index(d)] = Cplx64{Poly(m_edgeCoefRe, x, 0), Poly(m_edgeCoefIm, x, 1)};
    }
  };
  edge(b, [](int d) { return d; });
  edge(a + 1, [last](int d) { return last - d; });
}

}  // namespace Sorrel
