// A C interface over VectorCore's interpolators for the NumPy/SciPy
// reference tests. Returns the interpolator's status.

#include "oracle_vector.h"
#include "sorrel/InterpolationFactory.h"
#include "sorrel/Spline.h"

#include <memory>

#define ORACLE_API extern "C" __attribute__((visibility("default")))

namespace Sorrel {
namespace {

template <typename V>
int Run(Interpolation& interpolator, const double* x, int n, const double* y, int ny, const double* xi, int m,
        double* out, int* count) {
  V yi;
  const int status = interpolator.Interpolate(yi, Build<V>(x, n), Build<V>(y, ny), Build<V>(xi, m));
  *count = Store(yi, out);
  return status;
}

}  // namespace
}  // namespace Sorrel

using namespace Sorrel;

// type: the factory's number; single != 0 works in single precision. For
// the spline, start and end are the boundary derivatives (above 1e30:
// natural).
ORACLE_API int sorrel_interpolate(int type, int single, const double* x, int n, const double* y, int ny,
                                  const double* xi, int m, double start, double end, double* out, int* count) {
  InterpolationFactory factory;
  std::unique_ptr<Interpolation> interpolator(factory.MakeInterpolation(static_cast<InterpolationType>(type)));
  if (!interpolator) return -1;
  if (auto* spline = dynamic_cast<Spline*>(interpolator.get())) {
    spline->SetBoundaryCondition1(start);
    spline->SetBoundaryCondition2(end);
  }
  return single ? Run<VecReal32>(*interpolator, x, n, y, ny, xi, m, out, count)
                : Run<VecReal64>(*interpolator, x, n, y, ny, xi, m, out, count);
}
