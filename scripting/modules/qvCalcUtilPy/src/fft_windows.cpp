/*
 * Fills FFT windows selected by name and works out their gain figures. FillNamedWindow searches
 * the formula table, then the cosine sums, then a single Nyquist name, and the first match fills
 * the whole span. Formula windows go through FillFormula, which measures x from point len/2.
 * GainOf takes any filled window together with a separate length S, and only constant tables are
 * shared.
 */
#include "fft_windows.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "conditioning/fft_window.h"
#include "conditioning/window_table.h"

namespace {

using std::numbers::pi;

// The cosine sums of the window table by this module's names, centred on
// point len/2.
struct CosineSum {
  const char* name;
  // Is treats null as no match, so a row without a second spelling needs no special case.
  const char* spacedName;  // the second spelling, or null
  const FspCosineSum& sum;
};

constexpr CosineSum kCosineSums[] = {
    {"hamming", nullptr, kFspHamming},
    {"blackman", nullptr, kFspBlackman},
    {"rosenfield", nullptr, kFspRosenfield},
    {"blackmanharris3a", "blackmanharris 3a", kFspBlackmanHarris3a},
    {"blackmanharris3b", "blackmanharris 3b", kFspBlackmanHarris3b},
    {"blackmanharris4a", "blackmanharris 4a", kFspBlackmanHarris4a},
    {"blackmanharris4b", "blackmanharris 4b", kFspBlackmanHarris4b},
};

// Windows given by a formula of x, h and len.
using PointFormula = double (*)(double x, double h, double len);

// The limit at 0 is returned directly, since 0 / 0 would put a NaN at the centre of the window.
double Sinc(double y) { return y == 0 ? 1.0 : std::sin(y) / y; }

struct FormulaWindow {
  const char* name;
  PointFormula value;
};

// The lambdas capture nothing, so they convert to plain function pointers. Dividing by h + 1 keeps
// end points above zero: for length 4, "parzen" starts at 1 - 2/3, while "bartlett" starts at 0.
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
  // The halving is an integer division. Length 5 gives x from -2 to 2, but length 4 gives -2 to 1,
  // so an even window has its centre at index 2 and no matching last point.
  const double len = double(w.size()), h = double(w.size() / 2);
  for (size_t i = 0; i < w.size(); ++i) w[i] = value(double(i) - h, h, len);
}

}  // namespace

// Both 0 and 1 give 1, an exact power of two is kept, and 5 gives 8.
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
    if (Is(name, row.name) || Is(name, row.spacedName))
      return fspCentredCosineWindow(row.sum, w.data(), int32_t(w.size()));
  }
  // An unknown name is not reported: it keeps these defaults and gets the rectangular shape.
  int32_t code = kFftWindowRect;
  double rollOff = 0;
  if (Is(name, "nyquistfigure")) {
    code = kFftWindowNyquist;
    // The negated test sends NaN to 0 together with negative values, and 1.5 is cut to 1.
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
  // Covers an empty window and one whose points cancel out, where g would be 0 and the division
  // below would fail.
  if (sum == 0) return {0, 0};
  // Both figures refer to S, not to the window length. Four ones with S = 8 give g = 0.5 and 4 /
  // 0.25 / 8 = 2; with S = 4 both are 1.
  const double g = sum / double(S);
  return {g, squares / (g * g) / double(S)};
}
