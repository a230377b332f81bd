#include "tavik/range_entries.h"

#include <cmath>
#include <string>

#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/rounding.h"

namespace tavik {
namespace {

using NumberText = std::string (*)(long double);

std::string Key(std::string_view key, const char* suffix) { return std::string(key) + suffix; }

void WriteRange(TMyStringList& table, std::string_view key, const char* type, NumberText text,
                long double min, long double max) {
  table.SetValue(Key(key, ":_Range_"), std::string(type) + "," + text(min) + "," + text(max));
}

// ":_Step_:_Range_" = ENG from stepMin to stepMax, ":_Step_" and ":_Scroll_" = step.
void WriteStep(TMyStringList& table, std::string_view key, NumberText text, long double stepMin,
               long double stepMax, long double step) {
  table.SetValue(Key(key, ":_Step_:_Range_"), "ENG," + text(stepMin) + "," + text(stepMax));
  table.SetValue(Key(key, ":_Step_"), text(step));
  table.SetValue(Key(key, ":_Scroll_"), text(step));
}

// Range of a FLT or ENG setting with step entries from the decade of its span.
void WriteDecadeRange(TMyStringList& table, std::string_view key, const char* type,
                      NumberText text, double min, double max) {
  WriteRange(table, key, type, text, min, max);
  long double decade = SpanDecade(static_cast<long double>(max) - min);
  WriteStep(table, key, text, decade * 0.001L, decade, decade * 0.1L);
}

std::string IntText(long double x) { return std::to_string(static_cast<int32_t>(x)); }

}  // namespace

long double SpanDecade(long double span) {
  if (span == 0 || !std::isfinite(span)) return 1;
  std::string text = FormatFloat("#.###E-00", span);
  size_t e = text.find('E');
  if (e == std::string::npos) return 1;
  return TextToFloat("1E" + text.substr(e + 1)).value_or(1);
}

void SetIntRange(TMyStringList& table, std::string_view key, int32_t min, int32_t max) {
  WriteRange(table, key, "INT", IntText, min, max);
  table.SetValue(Key(key, ":_Step_:_Range_"), "INT,1,1");
  table.SetValue(Key(key, ":_Step_"), "1");
  table.SetValue(Key(key, ":_Scroll_"), "1");
}

void SetFltRange(TMyStringList& table, std::string_view key, double min, double max) {
  WriteDecadeRange(table, key, "FLT", FloatToStr, min, max);
}

void SetEngRange(TMyStringList& table, std::string_view key, double min, double max) {
  WriteDecadeRange(table, key, "ENG", FloatToEng, min, max);
}

void SetMagRange(TMyStringList& table, std::string_view key, double min, double max) {
  WriteRange(table, key, "MAG", FloatToEng, min, max);
}

void SetStpRange(TMyStringList& table, std::string_view key, double min, double max) {
  WriteRange(table, key, "STP", FloatToEng, min, max);
}

void SetMenuRange(TMyStringList& table, std::string_view key, int32_t type, double min,
                  double max) {
  switch (type) {
    case kRangeInt: SetIntRange(table, key, RoundHalfEven(min), RoundHalfEven(max)); break;
    case kRangeFlt: SetFltRange(table, key, min, max); break;
    case kRangeEng: SetEngRange(table, key, min, max); break;
    case kRangeMag: SetMagRange(table, key, min, max); break;
    case kRangeStp: SetStpRange(table, key, min, max); break;
    default: break;
  }
}

void SetMenuRangeStep(TMyStringList& table, std::string_view key, int32_t type, double min,
                      double max, double step, double stepMax) {
  SetMenuRange(table, key, type, min, max);
  WriteStep(table, key, FloatToEng, step, stepMax, step);
}

}  // namespace tavik
