#include "graphs/peak_lists.h"

#include <algorithm>
#include <cstdlib>

#include "tavik/peak_search.h"
#include "tavik/rounding.h"

namespace tavik::graphs {

int32_t PeakLists::Separation(int width, double percent) {
  const double p = std::clamp(percent / 100, 0.01, 1.0);
  return FloorChecked(static_cast<long double>(std::max(0, width)) * p);
}

void PeakLists::Build(int width, const double* dataMax, const int32_t* mask, int32_t separation) {
  byLevel_.columns.fill(-1);
  byLevel_.levels.fill(0);
  if (width > 0)
    MaskedBufGetPeaks(width, dataMax, mask, 0, width - 1, separation, kCount, byLevel_.columns.data(),
                      byLevel_.levels.data());
  // The same peaks by column ascending (insertion sort, stable; empty
  // entries first).
  byColumn_ = byLevel_;
  for (int i = 1; i < kCount; ++i) {
    const int32_t column = byColumn_.columns[i];
    const double level = byColumn_.levels[i];
    int j = i - 1;
    for (; j >= 0 && byColumn_.columns[j] > column; --j) {
      byColumn_.columns[j + 1] = byColumn_.columns[j];
      byColumn_.levels[j + 1] = byColumn_.levels[j];
    }
    byColumn_.columns[j + 1] = column;
    byColumn_.levels[j + 1] = level;
  }
}

int32_t PeakLists::Take(const List& list, int index) {
  if (index < 0) return -1;
  current_ = index;
  return list.columns[index];
}

int32_t PeakLists::Step(bool byLevel, int32_t c, const std::string& value) {
  const List& list = byLevel ? byLevel_ : byColumn_;
  int nearest = -1;
  for (int i = 0; i < kCount; ++i)
    if (list.columns[i] != -1 &&
        (nearest < 0 || std::abs(list.columns[i] - c) < std::abs(list.columns[nearest] - c)))
      nearest = i;
  if (nearest < 0) return -1;
  const int step = value == "1" ? -1 : value == "-1" ? 1 : 0;
  if (step != 0)
    for (int i = nearest + step; i >= 0 && i < kCount; i += step)
      if (list.columns[i] != -1) {
        nearest = i;
        break;
      }
  return Take(list, nearest);
}

int32_t PeakLists::Highest() {
  int best = -1;
  for (int i = 0; i < kCount; ++i)
    if (byColumn_.columns[i] != -1 && (best < 0 || byColumn_.levels[i] > byColumn_.levels[best])) best = i;
  return Take(byColumn_, best);
}

}  // namespace tavik::graphs
