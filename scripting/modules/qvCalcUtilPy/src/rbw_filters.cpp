/*
 * Samples a filter shape into a one-sided table of weights on a frequency grid and applies such
 * tables in two ways. WeightedPower centres a given table on one point of a power trace in FFT
 * order and returns the weighted sum there. VideoFilter builds its own Gaussian table and
 * multiplies a trace's spectrum by it between a forward and an inverse FFT. No state is kept
 * between calls.
 */
#include "rbw_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <numbers>

#include "fft_windows.h"
#include "conditioning/fft_ipp.h"

using fsp::fspFftIpp;

namespace {

enum class Shape { Gaussian, RaisedCosine, RootRaisedCosine, Rect, None };

// Matching is exact and case-sensitive. WeightTable calls this before it looks at the bandwidth,
// so the name must be a valid string even when no shape is needed.
Shape ShapeOf(const char* name) {
  auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };
  if (is("gaussian")) return Shape::Gaussian;
  if (is("nyquist") || is("raisedcosine")) return Shape::RaisedCosine;
  if (is("rootnyquist") || is("rootraisedcosine")) return Shape::RootRaisedCosine;
  if (is("rect")) return Shape::Rect;
  return Shape::None;
}

constexpr double kSqrtTwoPi = 2.5066282746310004535;
constexpr double kFourMinusPi = 0.8584073464102069;
// Longer tables are not asked for by any grid; refused as not to be had.
constexpr double kLongestTable = double(1 << 30);

// x and width are in bins and the peak is 1. At e = width / 2 the raised cosine gives 0.5 and its
// root cos(pi/4) = 0.707. With alpha 0 the two range tests settle every e, so the divisions by
// alpha are not reached.
double ShapeAt(Shape shape, double x, double width, double alpha) {
  const double e = std::fabs(x);
  switch (shape) {
    case Shape::Gaussian: return std::exp(-x * x / (2 * width * width));
    case Shape::RaisedCosine:
    case Shape::RootRaisedCosine:
      if (e <= width * (1 - alpha) / 2) return 1;
      if (e > width * (1 + alpha) / 2) return 0;
      if (shape == Shape::RaisedCosine) return (1 - std::sin((2 * e / width - 1) * std::numbers::pi / (2 * alpha))) / 2;
      return std::cos((alpha + 2 * e / width - 1) * std::numbers::pi / (4 * alpha));
    case Shape::Rect: return e <= width / 2 ? 1 : 0;
    case Shape::None: return 0;
  }
  return 0;
}

}  // namespace

std::optional<std::vector<double>> WeightTable(double bandWidth, double resolution, const char* filter,
                                               double rollOff, double longest) {
  const double alpha = !(rollOff > 0) ? 0.0 : rollOff > 1 ? 1.0 : rollOff;
  const Shape shape = ShapeOf(filter);
  double width = 0, length = 0;
  if (bandWidth > 0 && resolution > 0) {
    const double w = bandWidth / resolution;
    width = w;
    if (w < 4) {
      length = 1 + std::trunc(w / 2);
    } else {
      switch (shape) {
        case Shape::Gaussian:
          // The area under the Gaussian is width * sqrt(2 pi), so this makes it w bins. For w =
          // 10, width is 3.99 and the table gets 28 entries.
          width = w / kSqrtTwoPi;
          length = std::trunc(6.79 * width) + 1;
          break;
        case Shape::RaisedCosine: length = 1 + std::trunc((alpha + 1) * w / 2); break;
        case Shape::RootRaisedCosine:
          // The root shape covers width * (pi + (4 - pi) * alpha) / pi bins; this solves for an
          // area of w.
          width = w * std::numbers::pi / (std::numbers::pi + kFourMinusPi * alpha);
          length = 1 + std::trunc((alpha + 1) * width / 2);
          break;
        case Shape::Rect: length = 1 + std::trunc(w / 2); break;
        case Shape::None: length = 0; break;
      }
    }
  }
  if (!(length >= 1)) return std::vector<double>{1.0};
  length = std::min(length, longest);
  if (length > kLongestTable) return std::nullopt;
  std::vector<double> weight;
  try {
    weight.resize(size_t(length));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  for (size_t k = 0; k < weight.size(); ++k) {
    double sum = 0;
    // Ten samples from k - 0.5 to k + 0.4 soften the edge: a rect 4 bins wide gives 1, 1, 0.6.
    for (int j = 0; j < 10; ++j) sum += ShapeAt(shape, double(k) - 0.5 + 0.1 * j, width, alpha);
    weight[k] = sum / 10;
  }
  return weight;
}

double WeightedPower(size_t p, double enbw, std::span<const double> weight, std::span<const double> data) {
  const auto m = ptrdiff_t(data.size()), half = m / 2;
  const ptrdiff_t lowest = half - m, highest = half - 1;  // frequencies in bins
  const ptrdiff_t f = ptrdiff_t(p) < half ? ptrdiff_t(p) : ptrdiff_t(p) - m;
  auto at = [&](ptrdiff_t frequency) {
    // Neighbours past either end repeat the edge value instead of wrapping to the opposite end of
    // the band. With 8 points, frequency -5 reads -4, which is index 4.
    if (frequency < lowest) frequency = lowest;
    if (frequency > highest) frequency = highest;
    return data[size_t(frequency < 0 ? frequency + m : frequency)];
  };
  double sum = weight[0] * at(f);
  for (size_t k = 1; k < weight.size(); ++k) sum += weight[k] * (at(f - ptrdiff_t(k)) + at(f + ptrdiff_t(k)));
  return sum / enbw;
}

VideoFilterResult VideoFilter(double vbw, double sweep, std::span<const double> data, std::span<double> out) {
  const size_t n = data.size();
  const size_t M = 2 * PowerOfTwoAtLeast(n);
  if (M > (size_t(1) << 24)) return VideoFilterResult::TooLong;
  // Distances from bin 0 run only to M / 2, so M / 2 + 1 weights are enough.
  const std::optional<std::vector<double>> weight = WeightTable(vbw, 0.5 / sweep, "gaussian", 0, double(M / 2 + 1));
  if (!weight) return VideoFilterResult::NoMemory;
  std::vector<double> re, im;
  try {
    re.assign(M, 0.0);
    im.assign(M, 0.0);
  } catch (const std::bad_alloc&) {
    return VideoFilterResult::NoMemory;
  }
  const size_t h = n / 2;
  // The trace rotated by half its length (its halves swapped); undone below.
  // As a rotation the last point of an odd length is kept as well.
  for (size_t j = 0; j < n; ++j) re[j] = data[(j + h) % n];
  fspFftIpp(int32_t(M), re.data(), im.data(), re.data(), im.data());
  // Bins k and M - k carry weight[k]; every bin beyond the table is cleared.
  const size_t covered = std::min(weight->size(), M / 2 + 1);
  for (size_t k = 0; k < M; ++k) {
    const size_t distance = std::min(k, M - k);
    const double g = distance < covered ? (*weight)[distance] : 0.0;
    re[k] *= g;
    im[k] *= g;
  }
  fspFftIpp(-int32_t(M), re.data(), im.data(), re.data(), im.data());
  for (size_t k = 0; k < n; ++k) {
    const size_t j = (k + n - h) % n;
    // The magnitude drops the sign, so negative input does not come back negative. data was fully
    // read before this loop, so out may share its storage.
    out[k] = std::hypot(re[j], im[j]);
  }
  return VideoFilterResult::Done;
}
