// Symbol measures and hard decisions of PSK and QAM constellations.

#include "fsp/symbol_decisions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fsp {

namespace {

constexpr double kPi = std::numbers::pi;
const double kSqrt2 = std::sqrt(2.0);
constexpr double kTanPiOver8 = 0.41421356237309503;
constexpr double kTan3PiOver8 = 2.414213562373095;

// Zero counts as positive, so a value exactly on a boundary still gets a full-size decision
// instead of 0.
double Sign(double v) { return v >= 0.0 ? 1.0 : -1.0; }

const FspGridPoint kMissing32[] = {{0, 0}, {0, 5}, {5, 0}, {5, 5}};
// Grouped by corner in the same order as the missing points, two per corner: {0, 1} and {1, 0}
// stand in for {0, 0}. Reordering one table without the other would send points to the wrong
// corner.
const FspGridPoint kCandidates32[] = {{0, 1}, {1, 0}, {0, 4}, {1, 5}, {4, 0}, {5, 1}, {4, 5}, {5, 4}};

const FspGridPoint kMissing128[] = {
    {0, 0},   {0, 1},   {1, 0},   {1, 1},    //
    {0, 10},  {0, 11},  {1, 10},  {1, 11},   //
    {10, 0},  {10, 1},  {11, 0},  {11, 1},   //
    {10, 10}, {10, 11}, {11, 10}, {11, 11},
};
const FspGridPoint kCandidates128[] = {
    {0, 2},  {1, 2},  {2, 0},   {2, 1},    //
    {0, 9},  {1, 9},  {2, 10},  {2, 11},   //
    {9, 0},  {9, 1},  {10, 2},  {11, 2},   //
    {9, 10}, {9, 11}, {10, 9},  {11, 9},
};

// The cross-QAM descriptor of a grid of `size` points per axis, or null.
const FspCrossQam* CrossQamOf(int size) {
  // The entry with grid size 0 ends the table, so it has to stay last.
  for (const FspCrossQam* d = kFspCrossQam; d->gridSize != 0; ++d)
    if (d->gridSize == size) return d;
  return nullptr;
}

// Replaces a missing corner point by the candidate of its corner nearest to
// the unrounded position (u, v); the first of equally near ones wins.
void ReplaceMissingCorner(const FspCrossQam& grid, double u, double v, int& bI, int& bQ) {
  for (int corner = 0; corner < 4; ++corner) {
    const FspGridPoint* missing = grid.missing + corner * grid.missingPerCorner;
    const bool isMissing = std::any_of(missing, missing + grid.missingPerCorner,
                                       [&](const FspGridPoint& p) { return p.i == bI && p.q == bQ; });
    if (!isMissing) continue;
    const FspGridPoint* candidates = grid.candidates + corner * grid.candidatesPerCorner;
    // The distance uses u and v as they were before clamping, so points outside the grid are
    // compared from their true position. With 6 points per axis, u = 0.2 and v = 0.9 fall in the
    // missing cell (0, 0). Candidate (0, 1) is at squared distance 0.09 + 0.36 = 0.45 and (1, 0)
    // at 1.69 + 0.16 = 1.85, so (0, 1) wins.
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
    // bI and bQ now hold the replacement, and a point lies in one corner at most, so the other
    // corners need no look.
    return;
  }
}

}  // namespace

// The two counts are the table entries per corner and must match the table lengths divided by
// four. They leave 36 - 4 = 32 and 144 - 16 = 128 points.
const FspCrossQam kFspCrossQam[] = {
    {6, 1, 2, kMissing32, kCandidates32},
    {12, 4, 4, kMissing128, kCandidates128},
    {0, 0, 0, nullptr, nullptr},
};

double fspRmsAmplitude(const double* i, const double* q, int32_t n) {
  if (n <= 0) return 0.0;
  double sum = 0.0;
  for (int32_t k = 0; k < n; ++k) sum += i[k] * i[k] + q[k] * q[k];
  return std::sqrt(sum / n);
}

// Returns the magnitude of the corner point of the square grid, sqrt 2 times the mean outer level,
// which is the amplitude fspDecideQam expects. levelsPerAxis counts the levels on one side of
// zero, so 16QAM has 2.
double fspQamOuterAmplitude(const double* i, const double* q, int32_t n, int32_t levelsPerAxis) {
  if (n <= 0) return 0.0;
  double peak = 0.0;
  for (int32_t k = 0; k < n; ++k) peak = std::max({peak, std::fabs(i[k]), std::fabs(q[k])});
  // The outer level of each axis: the values above the midpoint between the
  // two outermost levels.
  const int levels = 2 * levelsPerAxis - 1;
  // Levels lie at odd multiples 1, 3, ... of half the spacing. For 16QAM with a peak of 3 the
  // floor is 3 * 2 / 3 = 2, midway between 1 and 3. With one level it is 0 and every value counts.
  const double floor = peak * (levels - 1) / levels;
  double sum = 0.0;
  int count = 0;
  for (int32_t k = 0; k < n; ++k) {
    for (const double v : {std::fabs(i[k]), std::fabs(q[k])}) {
      if (v >= floor) {
        sum += v;
        ++count;
      }
    }
  }
  return count == 0 ? 0.0 : kSqrt2 * sum / count;
}

double fspQamOriginOffset(const double* v, int32_t n, int32_t levels, double spacing) {
  // The negated comparison also turns away a NaN spacing.
  if (levels <= 0 || !(spacing > 0.0)) return 0.0;
  constexpr int kMostLevels = 16;
  levels = std::min(levels, kMostLevels);
  double sum[2][kMostLevels] = {}, count[2][kMostLevels] = {};
  for (int32_t k = 0; k < n; ++k) {
    const double magnitude = std::fabs(v[k]);
    const double index = magnitude / spacing;
    // Level m sits at (m + 0.5) spacings, so truncating the index picks the level. Values beyond
    // the outermost cell are left out, which also keeps the index inside the arrays.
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
    // A level seen on one side only has nothing to be compared with and would bias the result.
    // With levels at 1 and an offset of 0.1, the means are 1.1 and 0.9, and half their difference
    // gives back 0.1.
    if (count[0][level] == 0.0 || count[1][level] == 0.0) continue;
    total += sum[0][level] / count[0][level] - sum[1][level] / count[1][level];
    ++used;
  }
  return used == 0 ? 0.0 : total / used / 2.0;
}

double fspPskOriginOffset(const double* x, const double* y, int32_t n, int32_t sectors) {
  if (n <= 0) return 0.0;
  if (sectors < 2) {
    double sum = 0.0;
    for (int32_t k = 0; k < n; ++k) sum += x[k];
    return sum / n;
  }
  constexpr int kMostSectors = 64;
  sectors = std::min(sectors, kMostSectors);
  // Sectors of the ratio x / |y|, mirrored about the y axis; a ratio on a
  // boundary belongs to the sector below it.
  const double width = kPi / (sectors - sectors % 2);
  const double first = sectors % 2 != 0 ? width / 2.0 : width;
  double bounds[kMostSectors] = {};
  for (int k = 0; k + 1 < sectors; ++k) bounds[k] = std::tan(first - kPi / 2.0 + k * width);
  double sum[kMostSectors] = {}, count[kMostSectors] = {};
  for (int32_t k = 0; k < n; ++k) {
    int sector = 0;
    if (y[k] == 0.0) {
      // The origin has no direction and so belongs to no sector.
      if (x[k] == 0.0) continue;
      sector = x[k] > 0.0 ? sectors - 1 : 0;
    } else {
      const double ratio = x[k] / std::fabs(y[k]);
      while (sector + 1 < sectors && ratio > bounds[sector]) ++sector;
    }
    sum[sector] += x[k];
    count[sector] += 1.0;
  }
  double total = 0.0;
  int used = 0;
  // Opposite sectors have ideal means of equal size and opposite sign, so half their sum is the
  // offset: -0.9 and 1.1 give 0.1. The middle sector of an odd count is centred on x = 0, so its
  // mean is the offset itself.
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

void fspPskOriginOffsets(const double* i, const double* q, int32_t n, int32_t states, double* offsetI,
                         double* offsetQ) {
  // The sector count is the number of distinct values an ideal coordinate takes: 5 on both axes
  // for 8 states, 2 for 4 states. With 2 states Q has a single sector, and its offset is the plain
  // mean.
  const int32_t sectorsI = states > 4 ? states / 2 + 1 : 2;
  const int32_t sectorsQ = states / 2 + (states > 4 ? 1 : 0);
  *offsetI = fspPskOriginOffset(i, q, n, sectorsI);
  *offsetQ = fspPskOriginOffset(q, i, n, sectorsQ);
}

void fspQamOriginOffsets(const double* i, const double* q, int32_t n, int32_t levelsPerAxis, double* offsetI,
                         double* offsetQ) {
  // The outer amplitude is sqrt 2 times the outer level, so this is twice that level over 2 *
  // levelsPerAxis - 1. An outer level of 3 in 16QAM gives a spacing of 2.
  const double spacing = fspQamOuterAmplitude(i, q, n, levelsPerAxis) * kSqrt2 / (2 * levelsPerAxis - 1);
  *offsetI = fspQamOriginOffset(i, n, levelsPerAxis, spacing);
  *offsetQ = fspQamOriginOffset(q, n, levelsPerAxis, spacing);
}

void fspDecidePsk(const double* i, const double* q, int32_t n, int32_t states, bool axesRotated, double amplitude,
                  double* outI, double* outQ) {
  const double a = amplitude, diagonal = amplitude / kSqrt2;
  for (int32_t k = 0; k < n; ++k) {
    // Both inputs are read before either output is written, so the decisions may overwrite the
    // input arrays.
    const double x = i[k], y = q[k];
    const double si = Sign(x), sq = Sign(y);
    double di = 0.0, dq = 0.0;
    if (states == 2) {
      di = si * a;
    } else if (states == 4 && axesRotated) {
      // The nearest axis point.
      if (x < y) {
        if (x < -y) {
          di = -a;
        } else {
          dq = a;
        }
      } else if (x < -y) {
        dq = -a;
      } else {
        // Ties with x = y >= 0 end here, the origin included.
        di = a;
      }
    } else if (states != 8) {
      di = si * diagonal;
      dq = sq * diagonal;
    } else if (x == 0.0) {
      // Taken apart to avoid dividing by zero.
      dq = sq * a;
    } else {
      const double ratio = std::fabs(y / x);
      if (ratio <= kTanPiOver8) {
        di = si * a;
      } else if (ratio > kTan3PiOver8) {
        dq = sq * a;
      } else {
        di = si * diagonal;
        dq = sq * diagonal;
      }
    }
    outI[k] = di;
    outQ[k] = dq;
  }
}

void fspDecideQam(const double* i, const double* q, int32_t n, int32_t levelsPerAxis, double amplitude,
                  double* outI, double* outQ) {
  const double outer = amplitude / kSqrt2;
  if (!(outer > 0.0)) {
    std::fill(outI, outI + n, 0.0);
    std::fill(outQ, outQ + n, 0.0);
    return;
  }
  const int size = 2 * levelsPerAxis, last = size - 1;
  // half is the outer edge of the grid, half a spacing beyond the outer level. In 16QAM with outer
  // level 3, spacing is 2 and half is 4; an input of 1.4 gives u = 2.7, index 2 and the level 2 *
  // 2 - 3 = 1.
  const double spacing = 2.0 * outer / last, half = spacing * levelsPerAxis;
  const FspCrossQam* cross = CrossQamOf(size);
  for (int32_t k = 0; k < n; ++k) {
    const double u = (half + i[k]) / spacing, v = (half + q[k]) / spacing;
    int bI = std::clamp(static_cast<int>(u), 0, last);
    int bQ = std::clamp(static_cast<int>(v), 0, last);
    if (cross != nullptr) ReplaceMissingCorner(*cross, u, v, bI, bQ);
    outI[k] = spacing * bI - (half - spacing / 2.0);
    outQ[k] = spacing * bQ - (half - spacing / 2.0);
  }
}

}  // namespace fsp
