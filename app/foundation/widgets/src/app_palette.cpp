#include "widgets/app_palette.h"

#include <algorithm>
#include <cmath>

namespace tavik::ui {
namespace {

// The step of the blue and red ramps, applied in extended precision to a
// value kept as a double.
constexpr long double kRampStep = 3.7L;

uint8_t Clamp(long double value) { return uint8_t(std::clamp<long double>(value, 0, 255)); }

// value squared scaled to full: the double factor value·full/256/256 times the
// value in extended precision, rounded to nearest with ties to even.
uint8_t SquareRamp(double value, double full) {
  double factor = value * full / 256 / 256;
  return Clamp(std::nearbyint(static_cast<long double>(value) * factor));
}

void Set(PaletteEntry& entry, long double r, long double g, long double b, uint8_t flags) {
  entry = {Clamp(r), Clamp(g), Clamp(b), flags};
}

constexpr uint8_t kStaticColors[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

constexpr uint8_t kFurtherColors[4][3] = {{0, 224, 224}, {128, 128, 255}, {224, 128, 128}, {128, 255, 128}};

// One step of the 101-step colour scale from blue over cyan, green and yellow
// to red, one channel changing by 8 per step.
void ColorScaleStep(int i, PaletteEntry& entry) {
  if (i < 25) return Set(entry, 0, 8 * i, 200, PC_NOCOLLAPSE);
  if (i < 50) return Set(entry, 0, 200, 200 - 8 * (i - 25), PC_NOCOLLAPSE);
  if (i < 75) return Set(entry, 8 * (i - 50), 200, 0, PC_NOCOLLAPSE);
  Set(entry, 200, 200 - 8 * (i - 75), 0, PC_NOCOLLAPSE);
}

}  // namespace

QList<QRgb> LogicalPalette::ColorTable() const {
  QList<QRgb> table;
  table.reserve(int(entries.size()));
  for (const PaletteEntry& e : entries) table.push_back(qRgb(e.red, e.green, e.blue));
  return table;
}

LogicalPalette CreateAppPalette() {
  LogicalPalette palette;
  auto& e = palette.entries;
  for (int i = 0; i < 10; ++i) {
    Set(e[i], kStaticColors[i][0], kStaticColors[i][1], kStaticColors[i][2], 0);
    Set(e[246 + i], kStaticColors[10 + i][0], kStaticColors[10 + i][1], kStaticColors[10 + i][2], 0);
  }
  Set(e[10], 0, 0, 1, PC_NOCOLLAPSE);
  Set(e[11], 255, 255, 254, PC_NOCOLLAPSE);

  double b = 256;
  for (int i = 0; i < 20; ++i) b = double(b - kRampStep);
  for (int i = 12; i <= 31; ++i) {
    e[i] = {0, 0, SquareRamp(b, 200), PC_NOCOLLAPSE};
    b = double(b + kRampStep);
  }
  for (int i = 0; i <= 100; ++i) ColorScaleStep(i, e[32 + i]);
  double r = double(256 - kRampStep);
  for (int i = 133; i <= 152; ++i) {
    e[i] = {SquareRamp(r, 200), 0, 0, PC_NOCOLLAPSE};
    r = double(r - kRampStep);
  }
  for (int n = 0; n < 12; ++n) Set(e[153 + n], 8 * (n + 1), 200, 96 - 8 * n, PC_NOCOLLAPSE);
  for (int v = 182; v <= 255; ++v) {
    uint8_t g = SquareRamp(v, 224);
    e[165 + v - 182] = {g, g, g, PC_NOCOLLAPSE};
  }
  for (int i = 0; i < 4; ++i)
    Set(e[239 + i], kFurtherColors[i][0], kFurtherColors[i][1], kFurtherColors[i][2], PC_NOCOLLAPSE);
  for (int i = 243; i <= 245; ++i) Set(e[i], 0, 0, 0, PC_NOCOLLAPSE);
  return palette;
}

}  // namespace tavik::ui
