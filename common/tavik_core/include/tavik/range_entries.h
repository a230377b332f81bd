#pragma once

// Writers of the range meta keys of a settings table: key + ":_Range_",
// ":_Step_:_Range_", ":_Step_" and ":_Scroll_". Each replaces existing lines
// of the same key (name=value rules of TMyStringList).

#include <cstdint>
#include <string_view>

#include "tavik/string_list.h"

namespace tavik {

// Type codes of SetMenuRange.
enum MenuRangeType : int32_t {
  kRangeInt = 0,
  kRangeFlt = 1,
  kRangeEng = 2,
  kRangeMag = 3,
  kRangeStp = 4,
};

// ":_Range_" = "INT,min,max"; ":_Step_:_Range_" = "INT,1,1"; ":_Step_" and
// ":_Scroll_" = "1".
void SetIntRange(TMyStringList& table, std::string_view key, int32_t min, int32_t max);
// ":_Range_" = "FLT,min,max" (general form), then the decade entries
// (general form).
void SetFltRange(TMyStringList& table, std::string_view key, double min, double max);
// ":_Range_" = "ENG,min,max" (FloatToEng), then the decade entries
// (FloatToEng).
void SetEngRange(TMyStringList& table, std::string_view key, double min, double max);
// Only ":_Range_" = "MAG,min,max" / "STP,min,max" (FloatToEng).
void SetMagRange(TMyStringList& table, std::string_view key, double min, double max);
void SetStpRange(TMyStringList& table, std::string_view key, double min, double max);

// By type code: 0 SetIntRange (bounds rounded, ties to even), 1 SetFltRange,
// 2 SetEngRange, 3 SetMagRange, 4 SetStpRange; any other code writes nothing.
void SetMenuRange(TMyStringList& table, std::string_view key, int32_t type, double min,
                  double max);
// SetMenuRange, then ":_Step_:_Range_" = "ENG,step,stepMax", ":_Step_" and
// ":_Scroll_" = step (FloatToEng), whatever the type.
void SetMenuRangeStep(TMyStringList& table, std::string_view key, int32_t type, double min,
                      double max, double step, double stepMax);

// The decade of a span for the step entries: 10 to the exponent of the span
// written with four significant digits (3e9 - 100 -> 1e9, 20 -> 10,
// 0.0047 -> 0.001). A zero or non-finite span gives 1.
long double SpanDecade(long double span);

}  // namespace tavik
