/*
 * Takes apart and rebuilds the text forms the menu lives on: table lines
 * "path=type,name,extra,hidden,disabled", colon-separated paths, item lists and ranges. The
 * parsers fail softly, as a missing part comes out as an empty field. The number helpers clamp an
 * entered value and turn it into the text that is stored.
 */
#include "menu/menu_line.h"

#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace tavik {

namespace {

// The next field of text up to the separator; text keeps what follows it.
std::string CutField(std::string_view& text, char separator) {
  // Without a separator the whole rest is the field and text becomes empty, so further cuts give
  // empty fields.
  const size_t at = text.find(separator);
  std::string field(text.substr(0, at));
  text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
  return field;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

MenuLine ParseMenuLine(std::string_view line) {
  MenuLine fields;
  const size_t equals = line.find('=');
  fields.path = std::string(line.substr(0, equals));
  std::string_view rest = equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
  fields.type = CutField(rest, ',');
  fields.name = CutField(rest, ',');
  fields.extra = CutField(rest, ',');
  fields.hidden = CutField(rest, ',');
  fields.disabled = CutField(rest, ',');
  // Text behind a fifth comma is dropped here, so JoinMenuLine cannot bring it back.
  return fields;
}

std::string JoinMenuLine(const MenuLine& line) {
  return line.path + "=" + line.type + "," + line.name + "," + line.extra + "," + line.hidden + "," +
         line.disabled;
}

// Colons plus one: "A:B:C" has three levels, and an empty path still counts as one.
int PathLevels(std::string_view path) {
  int levels = 1;
  for (char c : path) levels += c == ':';
  return levels;
}

std::string LastLevel(std::string_view path) {
  const size_t at = path.rfind(':');
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string SecondToLastLevel(std::string_view path) {
  const size_t last = path.rfind(':');
  if (last == std::string_view::npos) return {};
  return LastLevel(path.substr(0, last));
}

std::string PathCaption(std::string_view path) {
  std::string caption = LastLevel(path);
  while (!caption.empty() && caption.back() == ' ') caption.pop_back();
  return caption;
}

// Both tests look at the first three characters. PathCaption has already trimmed trailing blanks,
// so a caption made of blanks alone arrives empty and matches neither.
bool IsPinnedCaption(std::string_view caption) { return caption.substr(0, 3) == "  *"; }
bool IsBlankCaption(std::string_view caption) { return caption.substr(0, 3) == "   "; }

// A backslash with three octal digits gives that character code: "\101" is 64 + 1 = 65, an "A".
// Before anything else the backslash just vanishes and the next character is taken as it is, so a
// double backslash gives one. A lone backslash at the end is dropped.
std::string DecodeEscapes(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i++];
    if (c != '\\') {
      out += c;
      continue;
    }
    int code = 0;
    int digits = 0;
    while (digits < 3 && i < text.size() && IsDigit(text[i])) {
      code = code * 8 + (text[i] - '0');
      ++digits;
      ++i;
    }
    if (digits == 3) {
      out += static_cast<char>(code & 0xFF);
    } else if (i < text.size()) {
      out += text[i++];  // the digits read so far are dropped
    }
  }
  return out;
}

std::vector<std::string> SplitItems(std::string_view items) {
  std::vector<std::string> list;
  if (items == kNotAvailableItems) return list;
  while (!items.empty()) {
    std::string item = CutField(items, ',');
    // An empty item ends the list: "a,,b" gives just "a".
    if (item.empty()) break;
    list.push_back(std::move(item));
  }
  return list;
}

RangeFields SplitRange(std::string_view range) {
  RangeFields fields;
  fields.type = CutField(range, ',');
  fields.minimum = CutField(range, ',');
  fields.maximum = CutField(range, ',');
  return fields;
}

bool EndsWithText(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && SameText(text.substr(text.size() - suffix.size()), suffix);
}

// An empty limit does not apply. The maximum is applied last, so it wins if the two limits cross.
long double ClampToRange(long double x, const RangeFields& range) {
  if (!range.minimum.empty() && EngToFloatDef(range.minimum, 0) > x) x = EngToFloatDef(range.minimum, 0);
  if (!range.maximum.empty() && EngToFloatDef(range.maximum, 0) < x) x = EngToFloatDef(range.maximum, 0);
  return x;
}

// Expects the items in falling order, largest first. Just the ends limit x: with "10,5,1", 20
// becomes 10, 0 becomes 1 and 7 stays 7 though it is not in the list.
long double ClampToItems(long double x, const std::vector<std::string>& items) {
  if (items.empty()) return x;
  const long double last = EngToFloatDef(items.back(), 0);
  const long double first = EngToFloatDef(items.front(), 0);
  if (last > x) return last;
  if (x > first) return first;
  return x;
}

// HEX values are written in decimal like INT; DisplayedNumber turns them back into hex digits for
// the key.
std::string RangeValueText(std::string_view type, long double x) {
  if (SameText(type, "INT") || SameText(type, "HEX")) return std::to_string(RoundHalfAway(x));
  if (SameText(type, "FLT")) return FormatFloat("0.##########", x);
  return FloatToEng(x);
}

}  // namespace tavik
