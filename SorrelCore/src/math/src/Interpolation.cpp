#include "sorrel/Interpolation.h"

#include "InPlace.h"
#include "InterpolationSupport.h"
#include "sorrel/UnitTestRecorder.h"

#include <cmath>

namespace Sorrel {
namespace {

template <typename V>
void Slopes(V& s, V const& x, V const& y) {
  const int n = x.GetSize();
  s.Resize(n > 1 ? n - 1 : 0);
  for (int k = 0; k + 1 < n; ++k) s[k] = (y[k + 1] - y[k]) / (x[k + 1] - x[k]);
}

// The first and last segments extended outside the table; inside, the
// segment of the largest x[j] <= q, found by scanning down from the top.
template <typename V>
SorrelErrorCodeTag Linear(V& yi, V const& x, V const& y, V const& xi, V& s) {
  const SorrelErrorCodeTag status = CheckTable(x, y);
  if (status != SORREL_NO_ERROR) return status;
  Slopes(s, x, y);
  const int n = x.GetSize();
  for (int i = 0; i < yi.GetSize(); ++i) {
    const auto q = xi[i];
    if (q <= x[0]) {
      yi[i] = (q - x[0]) * s[0] + y[0];
    } else if (q >= x[n - 1]) {
      yi[i] = s[n - 2] * (q - x[n - 1]) + y[n - 1];
    } else {
      int j = n - 2;
      while (j > 0 && x[j] > q) --j;
      yi[i] = (q - x[j]) * s[j] + y[j];
    }
  }
  return SORREL_NO_ERROR;
}

template <typename V>
bool Ascending(V const& x) {
  for (int k = 0; k + 1 < x.GetSize(); ++k)
    if (!(x[k + 1] > x[k])) return false;
  return true;
}

}  // namespace

SorrelErrorCodeTag Interpolation::Interpolate(double& yi, VecReal64 const& x, VecReal64 const& y, double const& xi) {
  return InterpolateOnePoint(yi, xi, m_work64[0], m_work64[1],
                             [&](VecReal64& out, VecReal64 const& in) { return Interpolate(out, x, y, in); });
}

SorrelErrorCodeTag Interpolation::Interpolate(float& yi, VecReal32 const& x, VecReal32 const& y, float xi) {
  return InterpolateOnePoint(yi, xi, m_work32[0], m_work32[1],
                             [&](VecReal32& out, VecReal32 const& in) { return Interpolate(out, x, y, in); });
}

SorrelErrorCodeTag Interpolation::Interpolate(VecReal64& yi, VecReal64 const& x, VecReal64 const& y,
                                              VecReal64 const& xi) {
  return StatusOf([&] {
    return WithStableTable(yi, x, y, xi,
                           [&](VecReal64 const& a, VecReal64 const& b) { return Linear(yi, a, b, xi, m_slope64); });
  });
}

SorrelErrorCodeTag Interpolation::Interpolate(VecReal32& yi, VecReal32 const& x, VecReal32 const& y,
                                              VecReal32 const& xi) {
  return StatusOf([&] {
    return WithStableTable(yi, x, y, xi,
                           [&](VecReal32 const& a, VecReal32 const& b) { return Linear(yi, a, b, xi, m_slope32); });
  });
}

SorrelErrorCodeTag Interpolation::ComputeSlope(VecReal64& s, VecReal64 const& x, VecReal64 const& y) {
  Slopes(s, x, y);
  return SORREL_NO_ERROR;
}

SorrelErrorCodeTag Interpolation::ComputeSlope(VecReal32& s, VecReal32 const& x, VecReal32 const& y) {
  Slopes(s, x, y);
  return SORREL_NO_ERROR;
}

bool Interpolation::CheckAscendingOrder(VecReal32 const& x) { return Ascending(x); }

bool Interpolation::CheckAscendingOrder(VecReal64 const& x) { return Ascending(x); }

bool Interpolation::UnitTest(UnitTestRecorder& recorder) {
  ExampleTable t({0.9, 1.0, 2.0, 5.9, 15.1});
  const double expected[] = {-0.05, 0, 0.5, 0.125, -1};
  VecReal64 yi;
  Interpolation linear;
  bool ok = linear.Interpolate(yi, t.x, t.y, t.xi) == SORREL_NO_ERROR && yi.GetSize() == 5;
  for (int k = 0; ok && k < 5; ++k) ok = std::fabs(yi[k] - expected[k]) < 1e-8;
  bool all = recorder.AddTestRecord("Interpolation", "Interpolate", ok);
  VecReal64 repeated(4), swapped(3);
  repeated[0] = 1, repeated[1] = 2, repeated[2] = 2, repeated[3] = 3;
  swapped[0] = 2, swapped[1] = 1, swapped[2] = 3;
  ok = !CheckAscendingOrder(repeated) && !CheckAscendingOrder(swapped) && CheckAscendingOrder(t.x);
  all &= recorder.AddTestRecord("Interpolation", "CheckAscendingOrder", ok);
  return all;
}

}  // namespace Sorrel
