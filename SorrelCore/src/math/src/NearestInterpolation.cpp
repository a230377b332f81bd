#include "sorrel/NearestInterpolation.h"

#include "InPlace.h"
#include "InterpolationSupport.h"
#include "sorrel/UnitTestRecorder.h"

namespace Sorrel {
namespace {

template <typename V>
void Borders(V& b, V const& x) {
  const int n = x.GetSize();
  b.Resize(n > 1 ? n - 1 : 0);
  for (int k = 0; k + 1 < n; ++k) b[k] = (x[k] + x[k + 1]) * 0.5f;
}

template <typename V>
SorrelErrorCodeTag Nearest(V& yi, V const& x, V const& y, V const& xi, V& b) {
  const SorrelErrorCodeTag status = CheckTable(x, y);
  if (status != SORREL_NO_ERROR) return status;
  Borders(b, x);
  const int last = x.GetSize() - 2;  // index of the last border
  for (int i = 0; i < yi.GetSize(); ++i) {
    const auto q = xi[i];
    if (q < b[0]) {
      yi[i] = y[0];
    } else if (q > b[last]) {
      yi[i] = y[last + 1];
    } else if (q == b[last]) {
      yi[i] = y[last];
    } else {
      int k = last;
      while (k > 0 && b[k] > q) --k;
      yi[i] = y[k + 1];
    }
  }
  return SORREL_NO_ERROR;
}

}  // namespace

SorrelErrorCodeTag NearestInterpolation::Interpolate(VecReal64& yi, VecReal64 const& x, VecReal64 const& y,
                                                     VecReal64 const& xi) {
  return StatusOf([&] {
    return WithStableTable(yi, x, y, xi,
                           [&](VecReal64 const& a, VecReal64 const& b) { return Nearest(yi, a, b, xi, m_border64); });
  });
}

SorrelErrorCodeTag NearestInterpolation::Interpolate(VecReal32& yi, VecReal32 const& x, VecReal32 const& y,
                                                     VecReal32 const& xi) {
  return StatusOf([&] {
    return WithStableTable(yi, x, y, xi,
                           [&](VecReal32 const& a, VecReal32 const& b) { return Nearest(yi, a, b, xi, m_border32); });
  });
}

SorrelErrorCodeTag NearestInterpolation::ComputeBorder(VecReal64& b, VecReal64 const& x, VecReal64 const&) {
  Borders(b, x);
  return SORREL_NO_ERROR;
}

SorrelErrorCodeTag NearestInterpolation::ComputeBorder(VecReal32& b, VecReal32 const& x, VecReal32 const&) {
  Borders(b, x);
  return SORREL_NO_ERROR;
}

bool NearestInterpolation::UnitTest(UnitTestRecorder& recorder) {
  // Borders at 2, 4, 7, 11.5, 14.5: an inner border takes the upper
  // neighbour, the last one the lower.
  ExampleTable t({0.9, 2.0, 5.9, 14.5, 15.1});
  const double expected[] = {0, 1, -1, 10, 0};
  VecReal64 yi;
  NearestInterpolation nearest;
  bool ok = nearest.Interpolate(yi, t.x, t.y, t.xi) == SORREL_NO_ERROR && yi.GetSize() == 5;
  for (int k = 0; ok && k < 5; ++k) ok = yi[k] == expected[k];
  return recorder.AddTestRecord("NearestInterpolation", "Interpolate", ok);
}

}  // namespace Sorrel
