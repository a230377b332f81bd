#pragma once

// The texts of a graph's axis labels.

#include <array>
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

// The prefix move for the three (value, unit) pairs of the Y axis texts
// (bottom, its unit, middle, its unit, top, its unit).
void MovePrefixesToUnits(std::array<std::string, 6>& texts);

// The Y axis texts of a shown range (format, ISO spaces): bottom and top
// with the unit; with more than one division the extent of a division in
// the middle, with the middle unit (the unit when empty) followed by "/".
// The prefixes moved in front of the units.
std::array<std::string, 6> YAxisLabelTexts(const std::string& format, const std::string& unit,
                                           const std::string& middleUnit, double yDiv, double start,
                                           double extent);

}  // namespace tavik::graphs
