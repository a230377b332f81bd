#include "fft_windows.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "fsp/fft_window.h"

namespace {

using std::numbers::pi;

// Cosine sums a0 + a1 cos t + a2 cos 2t + a3 cos 3t, t = 2 pi x / len.
struct CosineSum {
  const char* name;
  const char* spacedName;  // the second spelling, or null
  double a[4];
};

constexpr CosineSum kCosineSums[] = {
    {"hamming", nullptr, {0.54, 0.46, 0, 0}},
    {"blackman", nullptr, {0.42, 0.5, 0.08, 0}},
    {"rosenfield", nullptr, {0.381, 0.5, 0.119, 0}},
    {"blackmanharris3a", "blackmanharris 3a", {0.44959, 0.49364, 0.05677, 0}},
    {"blackmanharris3b", "blackmanharris 3b", {0.42323, 0.49755, 0.07922, 0}},
    {"blackmanharris4a", "blackmanharris 4a", {0.40217, 0.49703, 0.09892, 0.00188}},
    {"blackmanharris4b", "blackmanharris 4b", {0.35875, 0.48829, 0.14128, 0.01168}},
};

// Windows given by a formula of x, h and len.
using PointFormula = double (*)(double x, double h, double len);

double Sinc(double y) { return y == 0 ? 1.0 : std::sin(y) / y; }

struct FormulaWindow {
  const char* name;
  PointFormula value;
};

constexpr FormulaWindow kFormulaWindows[] = {
    {"parzen", [](double x, double h, double) { return 1 - std::fabs(x) / (h + 1); }},
    {"welch", [](double x, double h, double) { return 1 - (x / (h + 1)) * (x / (h + 1)); }},
    // At one point (h = 0) the only point is the centre, value 1.
    {"bartlett", [](double x, double h, double) { return x == 0 ? 1.0 : 1 - std::fabs(x) / h; }},
    {"rootsine", [](double x, double, double n) { return std::sqrt(std::cos(pi * x / n)); }},
    {"sinelobe", [](double x, double, double n) { return std::cos(pi * x / n); }},
    {"hanning", [](double x, double, double n) { return std::pow(std::cos(pi * x / n), 2); }},
    {"sinecubed", [](double x, double, double n) { return std::pow(std::cos(pi * x / n), 3); }},
    {"sinetothe4th", [](double x, double, double n) { return std::pow(std::cos(pi * x / n), 4); }},
    {"flattop",
     [](double x, double, double n) {
       const double theta = 2 * pi * x / n;
       return (0.54 + 0.46 * std::cos(theta)) * Sinc(2 * theta);
     }},
};

bool Is(const char* name, const char* candidate) { return candidate && std::strcmp(name, candidate) == 0; }

void FillFormula(PointFormula value, std::span<double> w) {
  const double len = double(w.size()), h = double(w.size() / 2);
  for (size_t i = 0; i < w.size(); ++i) w[i] = value(double(i) - h, h, len);
}

void FillCosineSum(const double (&a)[4], std::span<double> w) {
  const double len = double(w.size()), h = double(w.size() / 2);
  for (size_t i = 0; i < w.size(); ++i) {
    const double theta = 2 * pi * (double(i) - h) / len;
    w[i] = a[0] + a[1] * std::cos(theta) + a[2] * std::cos(2 * theta) + a[3] * std::cos(3 * theta);
  }
}

}  // namespace

size_t PowerOfTwoAtLeast(size_t n) {
  size_t s = 1;
  while (s < n) s <<= 1;
  return s;
}

void FillNamedWindow(const char* name, double nyquistRollOff, std::span<double> w) {
  if (w.empty()) return;
  // The Part's order: formulas up to "flattop", then the cosine sums, then
  // "nyquistfigure"; the first exact match wins.
  for (const FormulaWindow& row : kFormulaWindows) {
    if (Is(name, row.name)) return FillFormula(row.value, w);
  }
  for (const CosineSum& row : kCosineSums) {
    if (Is(name, row.name) || Is(name, row.spacedName)) return FillCosineSum(row.a, w);
  }
  int32_t code = kFftWindowRect;
  double rollOff = 0;
  if (Is(name, "nyquistfigure")) {
    code = kFftWindowNyquist;
    rollOff = !(nyquistRollOff > 0) ? 0.0 : nyquistRollOff > 1 ? 1.0 : nyquistRollOff;
  }
  const auto n = int32_t(w.size());
  fspWindowShape(code, rollOff, w.data(), n, n);
}

WindowGain GainOf(std::span<const double> w, size_t S) {
  double sum = 0, squares = 0;
  for (double v : w) {
    sum += v;
    squares += v * v;
  }
  if (sum == 0) return {0, 0};
  const double g = sum / double(S);
  return {g, squares / (g * g) / double(S)};
}
