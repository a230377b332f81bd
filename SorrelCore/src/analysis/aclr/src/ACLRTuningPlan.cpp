// The tuning plan of the stitched measurement: bands from the channel table,
// one recursive search upward and one downward from the carrier, merged at
// the carrier, then the trace stretch and centre of every tuning.

#include "sorrel/ACLR.h"

#include "sorrel/DSPUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace Sorrel {

namespace {

const BandInfoTag& Band(const std::list<BandInfoTag>& bands, int i) { return *std::next(bands.begin(), i); }

void Range(VecInt16& indexes, VecInt16& types, int first, int last, const std::list<BandInfoTag>& bands) {
  const int n = last - first + 1;
  indexes.Create(n);
  types.Create(n);
  for (int i = 0; i < n; ++i) {
    indexes[i] = static_cast<short>(first + i);
    types[i] = static_cast<short>(Band(bands, first + i).type);
  }
}

// Keeps count entries of v starting at from.
void Keep(VecInt16& v, int from, int count) {
  VecInt16 kept;
  kept.Create(count);
  for (int i = 0; i < count; ++i) kept[i] = v[from + i];
  v = kept;
}

void Append(VecInt16& v, const VecInt16& tail) {
  VecInt16 joined;
  joined.Create(v.GetSize() + tail.GetSize());
  for (int i = 0; i < v.GetSize(); ++i) joined[i] = v[i];
  for (int i = 0; i < tail.GetSize(); ++i) joined[v.GetSize() + i] = tail[i];
  v = joined;
}

bool Known(int type) { return type >= 0 && type <= 2; }

}  // namespace

int ACLR::CreateBandInfo(std::list<BandInfoTag>& bands, float start, float stop, const VecReal32& centers,
                         const VecReal32& bandwidths, const VecReal32& rbws, const VecInt16& types,
                         float /*maxBandwidth*/) {
  bands.clear();
  int result = -1;
  const int n = types.GetSize();
  for (int i = 0; i < n; ++i) {
    const float c = centers[i], b = bandwidths[i], r = rbws[i];
    const float lower = c - b / 2;
    if (i == 0 && lower > start) {
      bands.push_back({start, lower, start - 2.5f * r, lower + 2.5f * r, 2});
    } else if (i > 0) {
      const float prevHi = bands.back().hi;
      if (lower > prevHi) {
        if (prevHi < 0 && 0 < lower) result = static_cast<int>(bands.size());
        bands.push_back({prevHi, lower, prevHi - 2.5f * r, lower + 2.5f * r, 2});
      }
    }
    const BandInfoTag channel{lower, c + b / 2, c - (5 * r + b) / 2, c + (5 * r + b) / 2, types[i]};
    if (channel.lo < 0 && 0 < channel.hi) result = static_cast<int>(bands.size());
    bands.push_back(channel);
  }
  if (n > 0 && bands.back().hi < stop) {
    const float hi = bands.back().hi;
    bands.push_back({hi, stop, hi - 2.5f * rbws[n - 1], stop + 2.5f * rbws[n - 1], 2});
  }
  return result;
}

bool ACLR::SearchBandUp(int& band, int s, float f, std::list<BandInfoTag>& bands) {
  const int n = static_cast<int>(bands.size());
  if (s >= n) {
    band = n - 1;
    return true;
  }
  band = s;
  if (s == n - 1) return f >= Band(bands, s).guardHi ? SearchBandUp(band, n, f, bands) : false;
  return Band(bands, s).guardHi * 0.9999 <= f ? SearchBandUp(band, s + 1, f, bands) : false;
}

bool ACLR::SearchBandDown(int& band, int s, float f, std::list<BandInfoTag>& bands) {
  if (s < 0) {
    band = 0;
    return true;
  }
  band = s;
  if (s == 0) return f <= Band(bands, 0).guardLo ? SearchBandDown(band, -1, f, bands) : false;
  return Band(bands, s).guardLo * 0.9999 >= f ? SearchBandDown(band, s - 1, f, bands) : false;
}

void ACLR::UpdateTuningInfo(TuningInfoTag& info, float frequency, const VecInt16& bandIndexes,
                            const VecInt16& bandTypes, float coverLo, float coverHi) {
  info.frequency = frequency;
  info.bandIndexes = bandIndexes;
  info.bandTypes = bandTypes;
  info.coverLo = coverLo;
  info.coverHi = coverHi;
}

void ACLR::SearchTuningUp(std::list<TuningInfoTag>& tunings, float f0, float coverLo, int s, float halfSpan,
                          float minRbw, std::list<BandInfoTag>& bands) {
  const int n = static_cast<int>(bands.size());
  const float upper = f0 + halfSpan;
  int e = s;
  const bool found = SearchBandUp(e, s, upper, bands);
  VecInt16 indexes, types;
  Range(indexes, types, s, e, bands);
  TuningInfoTag tuning;
  if (found) {
    UpdateTuningInfo(tuning, std::max(Band(bands, e).guardHi - halfSpan, 0.0f), indexes, types, coverLo,
                     Band(bands, e).hi);
    tunings.clear();
    tunings.push_back(tuning);
    return;
  }
  // Through a gap the next tuning overlaps this one by 5 minRbw and the
  // trace splits in the middle of the overlap; a channel that does not fit
  // moves whole to the next tuning, which starts at its lower guard edge.
  float nf = f0 + 2 * halfSpan - 5 * minRbw;
  float nb = upper - 2.5f * minRbw;
  const bool alone = e == s && (s == n - 1 || upper <= Band(bands, s + 1).guardLo);
  if (!alone) {
    const int lastType = Band(bands, e).type;
    const int beforeType = Band(bands, e == s ? s : e - 1).type;
    if (!Known(lastType) || !Known(beforeType)) {
      std::printf("Unexpected condition !\n");
    } else if (lastType < 2) {
      Keep(indexes, 0, indexes.GetSize() - 1);
      Keep(types, 0, types.GetSize() - 1);
      nf = Band(bands, e).guardLo + halfSpan;
      nb = Band(bands, e).lo;
    }
  }
  // A gap whose guard reaches into the channel after it: when that channel's
  // guard begins below the next tuning's lower edge, the next tuning starts
  // at the guard instead, so that it holds the whole channel.
  if (Band(bands, e).type == 2 && e + 1 < n && Band(bands, e + 1).type < 2 &&
      Band(bands, e + 1).guardLo < nf - halfSpan) {
    nf = Band(bands, e + 1).guardLo + halfSpan;
    nb = Band(bands, e + 1).lo;
  }
  SearchTuningUp(tunings, nf, nb, e, halfSpan, minRbw, bands);
  UpdateTuningInfo(tuning, f0, indexes, types, coverLo, nb);
  tunings.push_front(tuning);
}

void ACLR::SearchTuningDown(std::list<TuningInfoTag>& tunings, float f0, float coverHi, int s, float halfSpan,
                            float minRbw, std::list<BandInfoTag>& bands) {
  const float lower = f0 - halfSpan;
  int e = s;
  const bool found = SearchBandDown(e, s, lower, bands);
  VecInt16 indexes, types;
  Range(indexes, types, e, s, bands);
  TuningInfoTag tuning;
  if (found) {
    UpdateTuningInfo(tuning, std::min(Band(bands, e).guardLo + halfSpan, 0.0f), indexes, types, Band(bands, e).lo,
                     coverHi);
    tunings.clear();
    tunings.push_back(tuning);
    return;
  }
  float nf = f0 - 2 * halfSpan + 5 * minRbw;
  float nb = lower + 2.5f * minRbw;
  const bool alone = e == s && (s == 0 || lower >= Band(bands, s - 1).guardHi);
  if (!alone) {
    const int lowestType = Band(bands, e).type;
    const int aboveType = Band(bands, e == s ? s : e + 1).type;
    if (!Known(lowestType) || !Known(aboveType)) {
      std::printf("Unexpected condition !\n");
    } else if (lowestType < 2) {
      Keep(indexes, 1, indexes.GetSize() - 1);
      Keep(types, 1, types.GetSize() - 1);
      nf = Band(bands, e).guardHi - halfSpan;
      nb = Band(bands, e).hi;
    }
  }
  // The mirror of the upward search: the channel below a gap stays whole.
  if (Band(bands, e).type == 2 && e > 0 && Band(bands, e - 1).type < 2 &&
      Band(bands, e - 1).guardHi > nf + halfSpan) {
    nf = Band(bands, e - 1).guardHi - halfSpan;
    nb = Band(bands, e - 1).hi;
  }
  SearchTuningDown(tunings, nf, nb, e, halfSpan, minRbw, bands);
  UpdateTuningInfo(tuning, f0, indexes, types, nb, coverHi);
  tunings.push_front(tuning);
}

void ACLR::ComputeTraceIndex(std::list<TuningInfoTag>& tunings, VecReal64& grid) {
  if (tunings.empty()) return;
  tunings.front().firstIndex = 0;
  for (auto it = tunings.begin(); std::next(it) != tunings.end(); ++it) {
    it->lastIndex = roundToVector(it->coverHi, grid, "negative");
    std::next(it)->firstIndex = it->lastIndex + 1;
  }
  tunings.back().lastIndex = grid.GetSize() - 1;
}

void ACLR::ComputeChannelNumbers(std::list<TuningInfoTag>& tunings, std::list<BandInfoTag>& /*bands*/) {
  for (TuningInfoTag& t : tunings) {
    t.nofChannels = 0;
    for (int i = 0; i < t.bandTypes.GetSize(); ++i)
      if (t.bandTypes[i] < 2) ++t.nofChannels;
  }
}

void ACLR::AdjustTuningFrequency(std::list<TuningInfoTag>& tunings, const VecReal64& grid) {
  const int n = grid.GetSize();
  const double tolerance = (grid[n - 1] - grid[0]) / n * 0.001;
  for (TuningInfoTag& t : tunings) {
    if (t.firstIndex > t.lastIndex) continue;
    const double middle = (grid[t.firstIndex] + grid[t.lastIndex]) / 2;
    t.frequency = std::abs(middle) < tolerance ? 0.0f : static_cast<float>(middle);
  }
}

void ACLR::RemoveZeroPointTuning(std::list<TuningInfoTag>& tunings) {
  tunings.remove_if([](const TuningInfoTag& t) { return t.firstIndex > t.lastIndex; });
}

int ACLR::roundToVector(float value, const VecReal64& grid, const char* mode) {
  const int n = grid.GetSize();
  const double x = value;
  if (x < grid[0]) return 0;
  // The first index below n - 1 whose grid point lies above x (or reaches
  // it, with orEqual), else n - 1.
  const auto firstAbove = [&](bool orEqual) {
    for (int j = 0; j < n - 1; ++j)
      if (x < grid[j] || (orEqual && x <= grid[j])) return j;
    return n - 1;
  };
  const auto closest = [&] {
    const int j = firstAbove(false);
    if (j == 0) return 0;
    return x - grid[j - 1] < grid[j] - x ? j - 1 : j;
  };
  if (std::strcmp(mode, "close") == 0) return closest();
  if (std::strcmp(mode, "origin") == 0) return x > 0 ? std::max(firstAbove(false) - 1, 0) : firstAbove(true);
  if (std::strcmp(mode, "far") == 0) return x > 0 ? firstAbove(true) : std::max(firstAbove(false) - 1, 0);
  if (std::strcmp(mode, "positive") == 0) {
    for (int j = 0; j < n; ++j)
      if (grid[j] >= x) return j;
    return n - 1;  // above every grid point: the last one
  }
  if (std::strcmp(mode, "negative") == 0) {
    int last = 0;
    for (int j = 0; j < n; ++j)
      if (grid[j] <= x) last = j;
    return last;
  }
  return -99999;
}

void ACLR::TunigAlgorithm(std::list<TuningInfoTag>& tunings, std::list<BandInfoTag>& bands,
                          const VecReal32& centers, const VecReal32& bandwidths, const VecReal32& rbws,
                          const VecReal32& /*filterRollOffs*/, const VecInt16& types, float maxBandwidth,
                          float start, float stop, int nofTracePoints) {
  const int carrierBand = CreateBandInfo(bands, start, stop, centers, bandwidths, rbws, types, maxBandwidth);
  if (carrierBand < 0) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);  // no band holds the carrier inside
  const float halfSpan = maxBandwidth / 2;
  const float minRbw = rbws.Min();
  std::list<TuningInfoTag> up, down;
  SearchTuningUp(up, 0, 0, carrierBand, halfSpan, minRbw, bands);
  SearchTuningDown(down, 0, 0, carrierBand, halfSpan, minRbw, bands);

  for (auto it = down.rbegin(); it != std::prev(down.rend()); ++it) tunings.push_back(*it);
  // The centre tuning: down's first below the carrier band, up's first from it.
  TuningInfoTag centre = down.front();
  centre.coverHi = up.front().coverHi;
  const int n = centre.bandIndexes.GetSize();
  if (n > 0 && up.front().bandIndexes.GetSize() > 0 && centre.bandIndexes[n - 1] == up.front().bandIndexes[0]) {
    Keep(centre.bandIndexes, 0, n - 1);
    Keep(centre.bandTypes, 0, n - 1);
  }
  Append(centre.bandIndexes, up.front().bandIndexes);
  Append(centre.bandTypes, up.front().bandTypes);
  tunings.push_back(centre);
  for (auto it = std::next(up.begin()); it != up.end(); ++it) tunings.push_back(*it);

  VecReal64 grid;
  DSPUtils::Ramp(grid, nofTracePoints, start, (static_cast<double>(stop) - start) / (nofTracePoints - 1));
  ComputeTraceIndex(tunings, grid);
  ComputeChannelNumbers(tunings, bands);
  AdjustTuningFrequency(tunings, grid);
  RemoveZeroPointTuning(tunings);
}

}  // namespace Sorrel
