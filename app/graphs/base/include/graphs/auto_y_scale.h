#pragma once

// The shown Y range that "Scale:AutoYScale" fits around the values of a
// trace or row.

namespace tavik::graphs {

struct YFit {
  bool scaleChanged = false;  // the extent is new (the values span more than 1e-12)
  double scale = 0;
  double start = 0;
};

// Extent: ten times the 1-2-5 step below a tenth of the span, widened so
// that the top value fits above a start on a tenth of it; kept (as
// currentScale) when the values span nothing. Start: the centre less half
// the extent, rounded down to a tenth of the extent.
YFit AutoYScale(double min, double max, double currentScale);

}  // namespace tavik::graphs
