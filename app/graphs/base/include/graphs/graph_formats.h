#pragma once

// The formats a graph takes when the header names none.

#include <string>
#include <string_view>

namespace tavik::graphs {

struct XFormats {
  std::string format;       // marker X values
  std::string labelFormat;  // X axis labels
};

// A non-empty header format serves both; else "Hz" and "s" give
// "ENG;0.##########" / "ENG;0.######", "dB" and "PI" "FLT;0.###", any other
// unit "ENG;0.###" (units compared without regard to case).
XFormats DefaultXFormats(std::string_view headerFormat, std::string_view xUnit);

// The formats of a value axis shown along the plot's X axis: a non-empty
// header format serves both; else "Hz" and "s" give the fine pair of
// DefaultXFormats, any other unit DefaultYFormat for both.
XFormats ValueAxisXFormats(std::string_view headerFormat, std::string_view unit, std::string_view middleUnit);

// A non-empty header format as it is; else by the units ("Hz"/"s", then the
// middle unit or the unit "dB", then "PI").
std::string DefaultYFormat(std::string_view headerFormat, std::string_view yUnit,
                           std::string_view yMiddleUnit);

// The axis-label form of a Y format: "FLT;0.###" / "ENG;0.###" for those
// types, else the format itself.
std::string ShortFormat(std::string_view format);

// The type word of a format text (the text before ";").
std::string FormatType(std::string_view format);

}  // namespace tavik::graphs
