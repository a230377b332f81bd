#pragma once

// The spline's point-by-point evaluation as it was before the vector forms
// galloped: every point bisects the window widened from the last point's
// bracket. The tests hold the library to it bit for bit; the TD-SCDMA
// benchmark times the library against it.

namespace Sorrel::test {

class ReferenceSplint {
 public:
  // The spline at q over the table (x, y) with second derivatives `table`.
  template <typename V, typename T>
  T operator()(int n, V const& x, V const& y, T const* table, T q) {
    if (m_hi >= n || m_lo >= m_hi) m_lo = m_hi = 0;
    if (m_lo != 0 || m_hi != 0) {
      if (m_hi < n - 2) {
        m_hi += 2;
      } else {
        m_lo = m_lo < 3 ? 0 : m_lo - 2;
        m_hi = n - 1;
      }
    } else {
      m_lo = 0;
      m_hi = n - 1;
    }
    if ((q < x[m_lo] && q < x[m_hi]) || (q > x[m_lo] && q > x[m_hi])) {
      m_lo = 0;
      m_hi = n - 1;
    }
    while (m_hi - m_lo > 1) {
      const int k = (m_hi + m_lo) / 2;
      if (q < x[k])
        m_hi = k;
      else
        m_lo = k;
    }
    const T h = x[m_hi] - x[m_lo];
    if (h == 0) return y[m_hi];
    const T a = (x[m_hi] - q) / h, b = (q - x[m_lo]) / h;
    return a * y[m_lo] + b * y[m_hi] + ((a * a * a - a) * table[m_lo] + (b * b * b - b) * table[m_hi]) * (h * h) / 6;
  }

  // yi[i] = the spline at xi[i] in order, the bracket carrying over; yi
  // sized to xi.
  template <typename V, typename T>
  void Each(V& yi, V const& xi, V const& y, V const& x, T const* table) {
    yi.Resize(xi.GetSize());
    for (int i = 0; i < xi.GetSize(); ++i) yi[i] = (*this)(x.GetSize(), x, y, table, xi[i]);
  }

  // Forgets the bracket, as making a table does.
  void Clear() { m_lo = m_hi = 0; }

 private:
  int m_lo = 0, m_hi = 0;
};

}  // namespace Sorrel::test
