#pragma once

// The indices of an ascending frequency row that lie inside [low, high].

#include <algorithm>

namespace Sorrel {

// first = the smallest index with f[first] >= low (n when there is none);
// last = the largest index with f[last] <= high (-1 when there is none).
inline void FindFrequencyWindow(int& first, int& last, const double* f, int n, double low, double high) {
  first = static_cast<int>(std::lower_bound(f, f + n, low) - f);
  last = static_cast<int>(std::upper_bound(f, f + n, high) - f) - 1;
}

}  // namespace Sorrel
