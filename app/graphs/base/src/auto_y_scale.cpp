#include "graphs/auto_y_scale.h"

#include <exception>

#include "tavik/eng_format.h"
#include "tavik/rounding.h"

namespace tavik::graphs {
namespace {

// FloorChecked without the overflow error: far-out values stay as they are.
double FloorOrKeep(double x) {
  try {
    return FloorChecked(x);
  } catch (const std::exception&) {
    return x;
  }
}

}  // namespace

YFit AutoYScale(double min, double max, double currentScale) {
  YFit fit;
  fit.scale = currentScale;
  if (max - min > 1e-12) {
    double a = static_cast<double>(Trunc1_2_5((max - min) / 10)) * 10;
    double b = (max + min) / 2 - a / 2;
    if (a != 0) b = a / 10 * FloorOrKeep(b / (a / 10));
    fit.scale = static_cast<double>(Trunc1_2_5((max - b) / 10)) * 10;
    fit.scaleChanged = true;
  }
  const double s = fit.scale;
  fit.start = (max + min) / 2 - s / 2;
  if (s != 0) fit.start = s / 10 * FloorOrKeep(fit.start / (s / 10));
  return fit;
}

}  // namespace tavik::graphs
