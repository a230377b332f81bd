#include "color_text.h"

#include <strings.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace tavik::measexe {
namespace {

struct NamedColor {
  const char* name;
  ui::TColor value;
};

// The sixteen plain colours, the 25 system colours (indexes 0 to 24 in
// this order) and None.
constexpr NamedColor kPlainColors[] = {
    {"clBlack", 0x000000},   {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},    {"clPurple", 0x800080}, {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xc0c0c0},  {"clRed", 0x0000ff},    {"clLime", 0x00ff00},  {"clYellow", 0x00ffff},
    {"clBlue", 0xff0000},    {"clFuchsia", 0xff00ff}, {"clAqua", 0xffff00}, {"clWhite", 0xffffff},
};
constexpr const char* kSystemColorNames[] = {
    "clScrollBar",    "clBackground",     "clActiveCaption",       "clInactiveCaption", "clMenu",
    "clWindow",       "clWindowFrame",    "clMenuText",            "clWindowText",      "clCaptionText",
    "clActiveBorder", "clInactiveBorder", "clAppWorkSpace",        "clHighlight",       "clHighlightText",
    "clBtnFace",      "clBtnShadow",      "clGrayText",            "clBtnText",         "clInactiveCaptionText",
    "clBtnHighlight", "cl3DDkShadow",     "cl3DLight",             "clInfoText",        "clInfoBk",
};

std::optional<ui::TColor> ColorOfName(const std::string& name) {
  for (const NamedColor& color : kPlainColors)
    if (::strcasecmp(color.name, name.c_str()) == 0) return color.value;
  for (size_t i = 0; i < std::size(kSystemColorNames); ++i)
    if (::strcasecmp(kSystemColorNames[i], name.c_str()) == 0) return ui::SystemColor(int(i));
  if (::strcasecmp("clNone", name.c_str()) == 0) return ui::clNone;
  return std::nullopt;
}

// A 32-bit integer: an optional sign and decimal digits, or "$" and
// hexadecimal digits; values up to 0xFFFFFFFF wrap to the signed range.
std::optional<ui::TColor> ColorOfNumber(const std::string& text) {
  size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) at = 1;
  int base = 10;
  if (at < text.size() && text[at] == '$') {
    base = 16;
    ++at;
  }
  if (at >= text.size()) return std::nullopt;
  int64_t value = 0;
  for (; at < text.size(); ++at) {
    const char c = char(std::tolower(static_cast<unsigned char>(text[at])));
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    if (value > int64_t(UINT32_MAX)) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < INT32_MIN) return std::nullopt;
  return ui::TColor(uint32_t(value));
}

// Blanks and control characters removed from both ends.
std::string Trimmed(const std::string& text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t first = 0, last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

}  // namespace

std::optional<ui::TColor> ReadColorText(const std::string& text) {
  const std::string trimmed = Trimmed(text);
  if (!trimmed.empty() && std::isalpha(static_cast<unsigned char>(trimmed[0]))) return ColorOfName("cl" + trimmed);
  return ColorOfNumber(trimmed);
}

}  // namespace tavik::measexe
