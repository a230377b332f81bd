#include "graphs/axis_labels.h"

#include "graphs/graph_formats.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace tavik::graphs {

bool IsIntFormat(const std::string& format) { return SameText(FormatType(format), "INT"); }

void MovePrefixToUnit(std::string& text, std::string& unit) {
  size_t blank = text.rfind(' ');
  if (blank == std::string::npos) return;
  unit = text.substr(blank + 1) + unit;
  text.erase(blank);
}

double TopLabelValue(const std::string& format, double start, double extent) {
  double top = start + extent;
  if (IsIntFormat(format) && RoundHalfAway(top - 1) >= 0) top -= 1;
  return top;
}

XLabelValues XAxisLabelValues(const std::string& format, const std::string& unit, double xDiv,
                              bool scaleLabel, bool span, int32_t xNum, double areaXStart,
                              double areaXScale) {
  auto text = [&](double v) { return IsoSpace(FormatBySpec(format, v) + unit); };
  const double perDivision = xDiv != 0 ? 1.0 / xDiv : 1.0;
  XLabelValues values;
  if (span) {
    const double s = areaXScale * (xNum - 1) / xNum;
    values.left = text(areaXStart + s / 2);
    values.right = scaleLabel ? text(s * perDivision) + "/" : text(s);
  } else {
    values.left = text(areaXStart);
    values.right = scaleLabel ? text(areaXScale * perDivision) + "/"
                              : text(TopLabelValue(format, areaXStart, areaXScale));
  }
  return values;
}

void MovePrefixesToUnits(std::array<std::string, 6>& texts) {
  for (size_t i = 0; i < texts.size(); i += 2)
    if (!texts[i].empty()) MovePrefixToUnit(texts[i], texts[i + 1]);
}

std::array<std::string, 6> YAxisLabelTexts(const std::string& format, const std::string& unit,
                                           const std::string& middleUnit, double yDiv, double start,
                                           double extent) {
  auto text = [&](double v) { return IsoSpace(FormatBySpec(format, v)); };
  std::array<std::string, 6> texts;
  texts[0] = text(start);
  texts[1] = unit;
  if (yDiv > 1) {
    const double middle = extent / yDiv;
    texts[2] = IsIntFormat(format) ? IsoSpace(FormatFloat("0.###", middle)) : text(middle);
    texts[3] = (middleUnit.empty() ? unit : middleUnit) + "/";
  }
  texts[4] = text(TopLabelValue(format, start, extent));
  texts[5] = unit;
  MovePrefixesToUnits(texts);
  return texts;
}

}  // namespace tavik::graphs
