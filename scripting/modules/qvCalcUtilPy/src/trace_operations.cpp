/*
 * Point-by-point operations on traces held in caller-owned spans: resampling, reordering FFT
 * output, copying, filling, averaging, holding extremes and moving masked data between grids. The
 * range functions pass the destination's length and a small action to the ForEach helpers, which
 * choose the indices. Results go straight into the destination, and points not visited keep their
 * old values.
 */
#include "trace_operations.h"

#include <cmath>

#include "trace_range.h"

namespace {
// Signed, so that index arithmetic with negative offsets stays valid in comparisons.
ptrdiff_t Size(auto span) { return static_cast<ptrdiff_t>(span.size()); }
}  // namespace

// Stretches or shrinks src to dst's length by linear interpolation. An empty src leaves dst
// untouched.
void Coordinate(std::span<const double> src, std::span<double> dst) {
  const ptrdiff_t m = Size(src);
  const ptrdiff_t k = Size(dst);
  if (m == 0) return;
  const double step = static_cast<double>(m) / static_cast<double>(k);
  for (ptrdiff_t i = 0; i < k; ++i) {
    const double x = step * static_cast<double>(i);
    const ptrdiff_t j = std::min(static_cast<ptrdiff_t>(x), m - 1);
    const double fraction = x - static_cast<double>(j);
    if (j + 1 < m) {
      dst[i] = src[j] + (src[j + 1] - src[j]) * fraction;
    } else if (m == 1) {
      dst[i] = src[0];
    } else {
      // Past the last source point the final slope is continued. With 4 points spread over 8, i =
      // 7 gives x = 3.5, half a step beyond src[3].
      dst[i] = src[j] + (src[j] - src[j - 1]) * fraction;
    }
  }
}

// turning is the index in bin that receives raw[0]; the upper half of raw goes below it. With 8
// raw points and turning 4, bin[3] takes raw[7] and bin[0] takes raw[4]. Bins outside the spectrum
// are left as they were.
void SortSpectrum(int start, int stop, int turning, std::span<const double> raw, std::span<double> bin) {
  const ptrdiff_t m = Size(raw);
  const ptrdiff_t half = m / 2;
  ForEachOrdered(start, stop, Size(bin), [&](ptrdiff_t p) {
    if (p >= turning) {
      const ptrdiff_t j = p - turning;
      if (j < half) bin[p] = raw[j];
    } else {
      const ptrdiff_t j = p - turning + m;
      if (j >= half && j >= 0) bin[p] = raw[j];
    }
  });
}

template <typename T>
void CopyRange(int start, int stop, std::span<const T> src, std::span<T> dst) {
  ForEachWrapped(start, stop, Size(dst), [&](ptrdiff_t p) { dst[p] = src[p]; });
}
// The template body lives in this source file, so each element type used elsewhere needs its own
// instantiation here.
template void CopyRange<double>(int, int, std::span<const double>, std::span<double>);
template void CopyRange<int32_t>(int, int, std::span<const int32_t>, std::span<int32_t>);

// Parts of src that fall outside dst are clipped: offset -2 drops the first two points.
void CopyAtOffset(int offset, std::span<const double> src, std::span<double> dst) {
  for (ptrdiff_t i = 0; i < Size(src); ++i) {
    const ptrdiff_t target = offset + i;
    if (target >= Size(dst)) break;
    if (target >= 0) dst[target] = src[i];
  }
}

void SetRange(int start, int stop, std::span<double> trace, double value) {
  ForEachWrapped(start, stop, Size(trace), [&](ptrdiff_t p) { trace[p] = value; });
}

void AverageRange(int start, int stop, double count, std::span<const double> data, std::span<double> rslt) {
  ForEachWrapped(start, stop, Size(rslt), [&](ptrdiff_t p) {
    // count is how many traces rslt already averages: count 3, mean 10 and new value 14 give 44 /
    // 4 = 11. A count of 0 or less restarts from data.
    rslt[p] = count > 0 ? (count * rslt[p] + data[p]) / (count + 1) : data[p];
  });
}

void MaxHoldRange(int start, int stop, std::span<const double> data, std::span<double> rslt) {
  ForEachWrapped(start, stop, Size(rslt), [&](ptrdiff_t p) {
    // The negated test also replaces a held NaN with the new value.
    if (!(rslt[p] >= data[p])) rslt[p] = data[p];
  });
}

void MinHoldRange(int start, int stop, std::span<const double> data, std::span<double> rslt) {
  ForEachWrapped(start, stop, Size(rslt), [&](ptrdiff_t p) {
    // False when either side is NaN, so a held NaN stays and a NaN in data is skipped.
    if (rslt[p] > data[p]) rslt[p] = data[p];
  });
}

void CopyMaskedRange(int start, int stop, ConstMaskedTrace src, MaskedTrace dst) {
  ForEachWrapped(start, stop, Size(dst.data), [&](ptrdiff_t p) {
    dst.data[p] = src.data[p];
    dst.mask[p] = src.mask[p];
  });
}

// Takes one source point per target without interpolating. Targets outside the source get the
// nearest end value and mask -1.
void Regrid(Grid srcGrid, ConstMaskedTrace src, Grid dstGrid, MaskedTrace dst) {
  const ptrdiff_t n = Size(src.data);
  if (n == 0) return;
  const double offset = dstGrid.start - srcGrid.start;
  for (ptrdiff_t i = 0; i < Size(dst.data); ++i) {
    const double position = (static_cast<double>(i) * dstGrid.resolution + offset) / srcGrid.resolution;
    // Truncation toward zero: a position above -1 still lands on point 0. A
    // position that cannot be computed (NaN) counts as below the source.
    if (position >= static_cast<double>(n)) {
      dst.data[i] = src.data[n - 1];
      dst.mask[i] = -1;
    } else if (position > -1.0) {
      // The tests above keep j within 0 to n - 1. With source step 2, target step 1 and offset 1,
      // i = 4 gives 2.5 and reads point 2.
      const auto j = static_cast<ptrdiff_t>(position);
      dst.data[i] = src.data[j];
      dst.mask[i] = src.mask[j];
    } else {
      dst.data[i] = src.data[0];
      dst.mask[i] = -1;
    }
  }
}
