#pragma once

// The texts of a graph's axis labels.

#include <cstdint>
#include <string>

namespace tavik::graphs {

// Whether a format's type word is "INT" (any case).
bool IsIntFormat(const std::string& format);

// "10 k" with the unit "Hz" becomes "10" and "kHz": the part behind the last
// blank moves in front of the unit; a text without a blank stays whole.
void MovePrefixToUnit(std::string& text, std::string& unit);

// The top value of a shown range: start + extent, one less when the format
// is "INT" and that value rounds to a non-negative number (the last integer
// inside the range).
double TopLabelValue(const std::string& format, double start, double extent);

struct XLabelValues {
  std::string left, right;
};

// The X axis values (format, unit appended, ISO spaces): with span the
// centre and the extent of the XNum - 1 intervals shown, else the left and
// right edges; with scaleLabel the right one is the extent a division
// followed by "/".
XLabelValues XAxisLabelValues(const std::string& format, const std::string& unit, double xDiv,
                              bool scaleLabel, bool span, int32_t xNum, double areaXStart,
                              double areaXScale);

}  // namespace tavik::graphs
