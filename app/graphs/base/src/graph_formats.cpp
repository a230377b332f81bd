#include "graphs/graph_formats.h"

#include "tavik/text_helpers.h"

namespace tavik::graphs {
namespace {

constexpr const char* kFineEng = "ENG;0.##########";
constexpr const char* kCoarseEng = "ENG;0.###";
constexpr const char* kCoarseFlt = "FLT;0.###";

bool IsTimeOrFrequency(std::string_view unit) { return SameText(unit, "Hz") || SameText(unit, "s"); }

}  // namespace

XFormats DefaultXFormats(std::string_view headerFormat, std::string_view xUnit) {
  if (!headerFormat.empty()) return {std::string(headerFormat), std::string(headerFormat)};
  if (IsTimeOrFrequency(xUnit)) return {kFineEng, "ENG;0.######"};
  if (SameText(xUnit, "dB") || SameText(xUnit, "PI")) return {kCoarseFlt, kCoarseFlt};
  return {kCoarseEng, kCoarseEng};
}

std::string DefaultYFormat(std::string_view headerFormat, std::string_view yUnit,
                           std::string_view yMiddleUnit) {
  if (!headerFormat.empty()) return std::string(headerFormat);
  if (IsTimeOrFrequency(yUnit)) return kFineEng;
  std::string_view decibelUnit = yMiddleUnit.empty() ? yUnit : yMiddleUnit;
  if (SameText(decibelUnit, "dB")) return kCoarseFlt;
  if (SameText(yUnit, "PI")) return kCoarseFlt;
  return kCoarseEng;
}

XFormats ValueAxisXFormats(std::string_view headerFormat, std::string_view unit, std::string_view middleUnit) {
  if (headerFormat.empty() && IsTimeOrFrequency(unit)) return DefaultXFormats(headerFormat, unit);
  std::string format = DefaultYFormat(headerFormat, unit, middleUnit);
  return {format, format};
}

std::string FormatType(std::string_view format) {
  size_t cut = format.find(';');
  return std::string(cut == std::string_view::npos ? format : format.substr(0, cut));
}

std::string ShortFormat(std::string_view format) {
  std::string type = FormatType(format);
  if (SameText(type, "FLT") || SameText(type, "ENG")) return type + ";0.###";
  return std::string(format);
}

}  // namespace tavik::graphs
