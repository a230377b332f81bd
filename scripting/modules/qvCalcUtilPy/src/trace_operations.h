#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The trace operations of the calculation module, on plain arrays. Ranges
// follow trace_range.h: the copying, setting, averaging and holding
// operations wrap a reversed range, sorting swaps it.

// Resamples src onto dst by linear interpolation (the last slope continued
// beyond the last source point); an empty src leaves dst unchanged.
void Coordinate(std::span<const double> src, std::span<double> dst);

// Puts the FFT-ordered spectrum raw into the display trace bin with its DC
// point at index turning (turning >= 0); points with no source keep their values.
void SortSpectrum(int start, int stop, int turning, std::span<const double> raw, std::span<double> bin);

// dst[p] = src[p] over the range (arrays of one length).
template <typename T>
void CopyRange(int start, int stop, std::span<const T> src, std::span<T> dst);

// dst[offset + i] = src[i] for the indices inside dst.
void CopyAtOffset(int offset, std::span<const double> src, std::span<double> dst);

// trace[p] = value over the range.
void SetRange(int start, int stop, std::span<double> trace, double value);

// Running mean: with count > 0 traces already in rslt, rslt = (count*rslt + data)/(count + 1);
// otherwise rslt = data.
void AverageRange(int start, int stop, double count, std::span<const double> data, std::span<double> rslt);

// rslt = data unless rslt >= data (a NaN in rslt is replaced).
void MaxHoldRange(int start, int stop, std::span<const double> data, std::span<double> rslt);

// rslt = data where rslt > data.
void MinHoldRange(int start, int stop, std::span<const double> data, std::span<double> rslt);

// A trace of values with its mask (0 valid, -1 invalid).
struct MaskedTrace {
  std::span<double> data;
  std::span<int32_t> mask;
};
struct ConstMaskedTrace {
  std::span<const double> data;
  std::span<const int32_t> mask;
};

// Copies values and mask entries over the range.
void CopyMaskedRange(int start, int stop, ConstMaskedTrace src, MaskedTrace dst);

// A frequency grid: the frequency of point 0 and the step between points.
struct Grid {
  double start;
  double resolution;
};

// Puts src onto the grid of dst by its lower neighbour; a destination point
// 1 bin or more below the source takes the first source value, one beyond its
// end the last, both with mask -1. An empty source leaves dst unchanged.
void Regrid(Grid srcGrid, ConstMaskedTrace src, Grid dstGrid, MaskedTrace dst);
