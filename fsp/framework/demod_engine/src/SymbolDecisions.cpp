// Symbol amplitude and origin offset, the PSK and QAM decisions and the
// reference they make.

#include <algorithm>
#include <cmath>

#include "DemodConstants.h"
#include "GPDemodEngine.h"

namespace Sorrel {

namespace {

const double kSqrt2 = std::sqrt(2.0);
constexpr double kTanPiOver8 = 0.41421356237309503;
constexpr double kTan3PiOver8 = 2.414213562373095;

double Sign(double v) { return v >= 0.0 ? 1.0 : -1.0; }

// The cross-QAM descriptor of a grid of `size` points per axis, or null.
const CrossQamDescriptor* CrossQamOf(int size) {
  for (const CrossQamDescriptor* d = kCrossQamDescriptors; d->gridSize != 0; ++d)
    if (d->gridSize == size) return d;
  return nullptr;
}

// Replaces a missing corner point by the candidate of its corner nearest to
// the unrounded position (u, v); the first of equally near ones wins.
void ReplaceMissingCorner(const CrossQamDescriptor& grid, double u, double v, int& bI, int& bQ) {
  for (int corner = 0; corner < 4; ++corner) {
    const GridPoint* missing = grid.missing + corner * grid.missingPerCorner;
    const bool isMissing = std::any_of(missing, missing + grid.missingPerCorner,
                                       [&](const GridPoint& p) { return p.i == bI && p.q == bQ; });
    if (!isMissing) continue;
    const GridPoint* candidates = grid.candidates + corner * grid.candidatesPerCorner;
    double nearest = 0.0;
    for (int k = 0; k < grid.candidatesPerCorner; ++k) {
      // Grid point b stands for the cell [b, b + 1) of positions.
      const double di = candidates[k].i + 0.5 - u, dq = candidates[k].q + 0.5 - v;
      const double distance = di * di + dq * dq;
      if (k == 0 || distance < nearest) {
        nearest = distance;
        bI = candidates[k].i;
        bQ = candidates[k].q;
      }
    }
    return;
  }
}

}  // namespace

double GPDemodEngine::RmsAmplitude(const double* i, const double* q, int n) {
  if (n <= 0) return 0.0;
  double sum = 0.0;
  for (int k = 0; k < n; ++k) sum += i[k] * i[k] + q[k] * q[k];
  return std::sqrt(sum / n);
}

double GPDemodEngine::QamPeakAmplitude(const DemodState& state, const double* i, const double* q, int n) {
  if (n <= 0) return 0.0;
  double peak = 0.0;
  for (int k = 0; k < n; ++k) peak = std::max({peak, std::fabs(i[k]), std::fabs(q[k])});
  // The outer level of each axis: the values above the midpoint between the
  // two outermost levels.
  const int levels = 2 * state.modulation->levels - 1;
  const double floor = peak * (levels - 1) / levels;
  double sum = 0.0;
  int count = 0;
  for (int k = 0; k < n; ++k) {
    for (const double v : {std::fabs(i[k]), std::fabs(q[k])}) {
      if (v >= floor) {
        sum += v;
        ++count;
      }
    }
  }
  return count == 0 ? 0.0 : kSqrt2 * sum / count;
}

void GPDemodEngine::EstimateAmplitude(DemodState& state, const double* i, const double* q, int n) {
  state.amplitude = (state.flags & MOD_QAM) != 0 ? QamPeakAmplitude(state, i, q, n) : RmsAmplitude(i, q, n);
}

double GPDemodEngine::QamOriginOffset(const double* v, int n, int levels, double spacing) {
  if (levels <= 0 || !(spacing > 0.0)) return 0.0;
  constexpr int kMostLevels = 16;
  levels = std::min(levels, kMostLevels);
  double sum[2][kMostLevels] = {}, count[2][kMostLevels] = {};
  for (int k = 0; k < n; ++k) {
    const double magnitude = std::fabs(v[k]);
    const double index = magnitude / spacing;
    if (index >= levels) continue;
    const int side = v[k] >= 0.0 ? 0 : 1;
    sum[side][static_cast<int>(index)] += magnitude;
    count[side][static_cast<int>(index)] += 1.0;
  }
  // An offset moves the positive values out and the negative ones in by the
  // same amount.
  double total = 0.0;
  int used = 0;
  for (int level = 0; level < levels; ++level) {
    if (count[0][level] == 0.0 || count[1][level] == 0.0) continue;
    total += sum[0][level] / count[0][level] - sum[1][level] / count[1][level];
    ++used;
  }
  return used == 0 ? 0.0 : total / used / 2.0;
}

double GPDemodEngine::PskOriginOffset(const double* x, const double* y, int n, int sectors) {
  if (n <= 0) return 0.0;
  if (sectors < 2) {
    double sum = 0.0;
    for (int k = 0; k < n; ++k) sum += x[k];
    return sum / n;
  }
  constexpr int kMostSectors = 64;
  sectors = std::min(sectors, kMostSectors);
  // Sectors of the ratio x / |y|, mirrored about the y axis.
  const double width = kPi / (sectors - sectors % 2);
  const double first = sectors % 2 != 0 ? width / 2.0 : width;
  double bounds[kMostSectors] = {};
  for (int k = 0; k + 1 < sectors; ++k) bounds[k] = std::tan(first - kPi / 2.0 + k * width);
  double sum[kMostSectors] = {}, count[kMostSectors] = {};
  for (int k = 0; k < n; ++k) {
    int sector = 0;
    if (y[k] == 0.0) {
      if (x[k] == 0.0) continue;
      sector = x[k] > 0.0 ? sectors - 1 : 0;
    } else {
      const double ratio = x[k] / std::fabs(y[k]);
      while (sector + 1 < sectors && ratio >= bounds[sector]) ++sector;
    }
    sum[sector] += x[k];
    count[sector] += 1.0;
  }
  double total = 0.0;
  int used = 0;
  for (int low = 0, high = sectors - 1; low < high; ++low, --high) {
    if (count[low] == 0.0 || count[high] == 0.0) continue;
    total += (sum[low] / count[low] + sum[high] / count[high]) / 2.0;
    ++used;
  }
  const int middle = sectors / 2;
  if (sectors % 2 != 0 && count[middle] > 0.0) {
    total += sum[middle] / count[middle];
    ++used;
  }
  return used == 0 ? 0.0 : total / used;
}

void GPDemodEngine::EstimateOriginOffset(DemodState& state, const double* i, const double* q, int n) {
  const ModulationTableRow& row = *state.modulation;
  if ((state.flags & MOD_QAM) != 0) {
    const double spacing = QamPeakAmplitude(state, i, q, n) * kSqrt2 / (2 * row.levels - 1);
    state.originI = QamOriginOffset(i, n, row.levels, spacing);
    state.originQ = QamOriginOffset(q, n, row.levels, spacing);
  } else if ((state.flags & MOD_PSK) != 0) {
    const int sectorsI = row.order > 4 ? row.order / 2 + 1 : 2;
    const int sectorsQ = row.order / 2 + (row.order > 4 ? 1 : 0);
    state.originI = PskOriginOffset(i, q, n, sectorsI);
    state.originQ = PskOriginOffset(q, i, n, sectorsQ);
  }
}

void GPDemodEngine::DecidePsk(const DemodState& state, const double* i, const double* q,
                              double* outI, double* outQ, int n) {
  const double a = state.amplitude, diagonal = state.amplitude / kSqrt2;
  const int order = state.modulation->order;
  for (int k = 0; k < n; ++k) {
    const double si = Sign(i[k]), sq = Sign(q[k]);
    if (order == 2) {
      outI[k] = si * a;
      outQ[k] = 0.0;
    } else if (order != 8) {
      outI[k] = si * diagonal;
      outQ[k] = sq * diagonal;
    } else if (i[k] == 0.0) {
      outI[k] = 0.0;
      outQ[k] = sq * a;
    } else {
      const double ratio = std::fabs(q[k] / i[k]);
      if (ratio <= kTanPiOver8) {
        outI[k] = si * a;
        outQ[k] = 0.0;
      } else if (ratio > kTan3PiOver8) {
        outI[k] = 0.0;
        outQ[k] = sq * a;
      } else {
        outI[k] = si * diagonal;
        outQ[k] = sq * diagonal;
      }
    }
  }
}

void GPDemodEngine::DecideQam(const DemodState& state, const double* i, const double* q,
                              double* outI, double* outQ, int n) {
  const double outer = state.amplitude / kSqrt2;
  if (!(outer > 0.0)) {
    std::fill(outI, outI + n, 0.0);
    std::fill(outQ, outQ + n, 0.0);
    return;
  }
  const int levels = state.modulation->levels;
  const int size = 2 * levels, last = size - 1;
  const double spacing = 2.0 * outer / last, half = spacing * levels;
  const CrossQamDescriptor* cross = CrossQamOf(size);
  for (int k = 0; k < n; ++k) {
    const double u = (half + i[k]) / spacing, v = (half + q[k]) / spacing;
    int bI = std::clamp(static_cast<int>(u), 0, last);
    int bQ = std::clamp(static_cast<int>(v), 0, last);
    if (cross != nullptr) ReplaceMissingCorner(*cross, u, v, bI, bQ);
    outI[k] = spacing * bI - (half - spacing / 2.0);
    outQ[k] = spacing * bQ - (half - spacing / 2.0);
  }
}

}  // namespace Sorrel
