#include "graphs/color_mapping.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tavik/peak_search.h"
#include "tavik/rounding.h"

namespace tavik::graphs {
namespace {

ColorRamp MakeColorRamp() {
  ColorRamp ramp{};
  int red = 0, green = 0, blue = 200;
  for (int i = 0; i < kColorSteps; ++i) {
    ramp[i] = qRgb(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
    if (i >= 43 && i <= 67) red += 8;
    if (i >= 6 && i <= 30) green += 8;
    if (i >= 68 && i <= 92) green -= 8;
    if (i >= 31 && i <= 55) blue -= 8;
  }
  return ramp;
}

ColorRamp MakeGreyRamp() {
  ColorRamp ramp{};
  for (int i = 0; i < kColorSteps; ++i) ramp[i] = qRgb(2 * i, 2 * i, 2 * i);
  return ramp;
}

// The step of a value, limited to 0 .. 99 before it becomes an integer.
int StepOf(double steps) { return int(std::clamp(std::floor(steps), 0.0, double(kColorSteps - 1))); }

}  // namespace

const ColorRamp& SpectrogramColorRamp() {
  static const ColorRamp ramp = MakeColorRamp();
  return ramp;
}

const ColorRamp& SpectrogramGreyRamp() {
  static const ColorRamp ramp = MakeGreyRamp();
  return ramp;
}

QRgb BackgroundEntry(bool whiteBackground) {
  return whiteBackground ? qRgb(255, 255, 254) : qRgb(0, 0, 1);
}

int32_t DataToC(const ValueRange& range, double value) {
  if (range.yScale == 0 || std::isnan(value)) return kFirstStepIndex;
  int step;
  if (range.degrees) {
    step = StepOf((value + 270) / 4.5);
    if (step < 20) step += 80;
  } else {
    const double steps = (value - range.yStart) / range.yScale * kColorSteps;
    step = std::isnan(steps) ? 0 : StepOf(steps);
  }
  return kFirstStepIndex + step;
}

ColorPalette BuildPalette(const PaletteView& view) {
  int64_t count = kColorSteps, offset = 0;
  if (view.range.yScale != 0) {
    count = std::clamp<int64_t>(RoundHalfEven(view.areaYScale * 100 / view.range.yScale), 1, 1000);
    offset = RoundHalfEven((view.areaYStart - view.range.yStart) * 100 / view.range.yScale);
  }
  std::vector<int32_t> points(size_t(count) + 1);
  MakePointArray(0, kColorSteps, int32_t(count), points.data());

  const ColorRamp& ramp = view.monochrome ? SpectrogramGreyRamp() : SpectrogramColorRamp();
  // Monochrome on white shows low values light and high values dark.
  const bool reversed = view.monochrome && view.whiteBackground;
  auto entry = [&](int step) { return ramp[reversed ? kColorSteps - 1 - step : step]; };

  ColorPalette palette;
  palette.fill(qRgb(0, 0, 0));
  palette[kBackgroundIndex] = BackgroundEntry(view.whiteBackground);
  for (int q = 0; q < kColorSteps; ++q) {
    QRgb color;
    if (q < offset)
      color = entry(0);
    else if (q < offset + count)
      color = entry(points[size_t(q - offset)]);
    else
      color = entry(kColorSteps - 1);
    palette[kFirstStepIndex + q] = color;
  }
  return palette;
}

}  // namespace tavik::graphs
