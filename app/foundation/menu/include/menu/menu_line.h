#pragma once

// The text side of the soft-key menu table: one line is
//   path "=" type "," name "," extra "," hidden "," disabled
// with missing fields empty. Paths are levels separated by ":"; the page of
// an item is its path without the last level, the last level its caption.

#include <string>
#include <string_view>
#include <vector>

namespace tavik {

struct MenuLine {
  std::string path;
  std::string type;
  std::string name;
  std::string extra;
  std::string hidden;
  std::string disabled;
};

// Cuts a line at its first "=" and then at each ","; fields missing at the
// end are empty and text behind the field of the disabled flag is ignored.
MenuLine ParseMenuLine(std::string_view line);
// The line rebuilt from its six fields.
std::string JoinMenuLine(const MenuLine& line);

// Number of levels of a path (":" count + 1).
int PathLevels(std::string_view path);
// The last ":" level of a path (the whole path without ":").
std::string LastLevel(std::string_view path);
// The level before the last one; empty for a path of one level.
std::string SecondToLastLevel(std::string_view path);
// The caption of a path: its last level with trailing blanks removed.
std::string PathCaption(std::string_view path);
// Caption marks: "  *" pins an item to the lowest keys, three blanks show
// the caption empty.
bool IsPinnedCaption(std::string_view caption);
bool IsBlankCaption(std::string_view caption);

// The escape rule of captions and items: "\ddd" (three decimal digits) is the
// character 64*d1 + 8*d2 + d3 modulo 256; "\" followed by any other
// character (after fewer than three digits too) is that character alone;
// a "\" or digits cut off by the end of the text give nothing.
std::string DecodeEscapes(std::string_view text);

// The text marking a setting as not available.
inline constexpr std::string_view kNotAvailableItems = "   ";
// An item list cut at ","; the first empty item ends it. The empty text and
// the not-available mark give no items.
std::vector<std::string> SplitItems(std::string_view items);

// A ":_Range_" value cut at ",": type word, minimum and maximum.
struct RangeFields {
  std::string type;
  std::string minimum;
  std::string maximum;
  // The maximum, or the minimum when no maximum is given.
  const std::string& UpperBound() const { return maximum.empty() ? minimum : maximum; }
};
RangeFields SplitRange(std::string_view range);

// A number limited by a range: a present minimum above it replaces it, then a
// present maximum below it.
long double ClampToRange(long double x, const RangeFields& range);
// A number limited by an item list that runs from the largest value to the
// smallest: below the last item it becomes the last, above the first the first.
long double ClampToItems(long double x, const std::vector<std::string>& items);
// A number as the range's type word writes it (any case): "INT" and "HEX"
// the rounded decimal integer, "FLT" up to ten decimals, any other type in
// engineering notation.
std::string RangeValueText(std::string_view type, long double x);

// A meta key of a value: the name followed by a suffix such as ":_Range_".
inline std::string MetaKey(std::string_view name, std::string_view suffix) {
  return std::string(name) + std::string(suffix);
}

// Case-insensitive test of a name's ending (":_Step_" and the like).
bool EndsWithText(std::string_view text, std::string_view suffix);

}  // namespace tavik
