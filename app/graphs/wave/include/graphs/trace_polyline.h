#pragma once

// The polylines of one trace over a range of plot columns: each run of
// unmasked columns becomes one polyline, so a masked column breaks the trace.

#include <cstdint>
#include <string_view>
#include <vector>

#include <QPoint>

#include "graphs/plot_coordinates.h"

namespace tavik::graphs {

enum class Compression { Sample, MinMax, Max, Min };

// "Sample", "MinMax", "Max", "Min" (any case); MinMax for anything else.
Compression CompressionByName(std::string_view name);

// Points per column at most (MinMax); the polyline buffer holds this many
// per plot column.
inline constexpr int kPolylinePointsPerColumn = 3;

// From start, skips masked columns (mask != 0), then adds the points of the
// unmasked run up to last: MinMax (e, min), (e, max), (e + 1, max); Min
// (e, min), (e + 1, min); Sample and Max (e, max), (e + 1, max), rows by
// YToYp. start moves past the run (to the masked column after it + 1, or
// last + 1). Gives the number of points in points (cleared first; its
// capacity is kept, so a buffer reserved once never reallocates).
int BuildTracePolyline(Compression mode, const double* dataMin, const double* dataMax,
                       const int32_t* mask, int last, int& start, const PlotCoordinates& coords,
                       std::vector<QPoint>& points);

}  // namespace tavik::graphs
