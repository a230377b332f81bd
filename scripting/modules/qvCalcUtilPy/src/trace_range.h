#pragma once

#include <algorithm>
#include <cstddef>

// The index range (start, stop) of a trace operation on a trace of the given
// length, both ends clamped into the trace.
struct TraceRange {
  ptrdiff_t start;
  ptrdiff_t stop;
};

inline TraceRange ClampRange(int start, int stop, ptrdiff_t length) {
  const ptrdiff_t last = length - 1;
  return {std::clamp<ptrdiff_t>(start, 0, std::max<ptrdiff_t>(last, 0)),
          std::clamp<ptrdiff_t>(stop, 0, std::max<ptrdiff_t>(last, 0))};
}

// Calls visit(p) for every point of the clamped range; a stop below start
// wraps round the end of the trace (0..stop, then start..length-1).
template <typename Visit>
void ForEachWrapped(int start, int stop, ptrdiff_t length, Visit&& visit) {
  if (length <= 0) return;
  const TraceRange r = ClampRange(start, stop, length);
  if (r.stop < r.start) {
    for (ptrdiff_t p = 0; p <= r.stop; ++p) visit(p);
    for (ptrdiff_t p = r.start; p < length; ++p) visit(p);
  } else {
    for (ptrdiff_t p = r.start; p <= r.stop; ++p) visit(p);
  }
}

// Calls visit(p) for every point of the clamped range, start and stop
// swapped when reversed.
template <typename Visit>
void ForEachOrdered(int start, int stop, ptrdiff_t length, Visit&& visit) {
  if (length <= 0) return;
  TraceRange r = ClampRange(start, stop, length);
  if (r.stop < r.start) std::swap(r.start, r.stop);
  for (ptrdiff_t p = r.start; p <= r.stop; ++p) visit(p);
}
