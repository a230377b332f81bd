#include "sorrel/InterpolationFactory.h"

#include "sorrel/CubicHermiteInterpolation.h"
#include "sorrel/NearestInterpolation.h"
#include "sorrel/Spline.h"
#include "sorrel/UnitTestRecorder.h"

#include <memory>

namespace Sorrel {

Interpolation* InterpolationFactory::MakeInterpolation(InterpolationType type) {
  m_type = type;
  switch (type) {
    case INTERPOLATION_LINEAR: return new Interpolation;
    case INTERPOLATION_SPLINE: return new Spline;
    case INTERPOLATION_NEAREST: return new NearestInterpolation;
    case INTERPOLATION_CUBIC_HERMITE: return new CubicHermiteInterpolation;
    default: return nullptr;
  }
}

bool InterpolationFactory::UnitTest(UnitTestRecorder& recorder) {
  InterpolationFactory factory;
  std::unique_ptr<Interpolation> spline(factory.MakeInterpolation(INTERPOLATION_SPLINE));
  bool ok = dynamic_cast<Spline*>(spline.get()) != nullptr && factory.GetType() == INTERPOLATION_SPLINE;
  std::unique_ptr<Interpolation> none(factory.MakeInterpolation(static_cast<InterpolationType>(4)));
  ok = ok && none == nullptr && factory.GetType() == 4;
  return recorder.AddTestRecord("InterpolationFactory", "MakeInterpolation", ok);
}

}  // namespace Sorrel
