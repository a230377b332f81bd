#include "readout/readout_attributes.h"

#include <array>

#include "tavik/text_helpers.h"

namespace tavik {
namespace {

struct CharsetName {
  const char* name;
  int32_t number;
};

constexpr std::array<CharsetName, 19> kCharsets = {{
    {"ANSI_CHARSET", 0},      {"DEFAULT_CHARSET", 1},    {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},      {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},   {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},   {"TURKISH_CHARSET", 162},  {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},  {"ARABIC_CHARSET", 178},   {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},     {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
}};

// The style letters in the order they read back.
struct StyleLetter {
  char letter;
  bool FontAttributes::*flag;
};
constexpr std::array<StyleLetter, 4> kStyleLetters = {{
    {'B', &FontAttributes::bold},
    {'I', &FontAttributes::italic},
    {'S', &FontAttributes::strikeOut},
    {'U', &FontAttributes::underline},
}};

}  // namespace

int32_t CharsetFromText(std::string_view text) {
  std::string_view trimmed = Trim(text);
  for (const CharsetName& entry : kCharsets)
    if (SameText(trimmed, entry.name)) return entry.number;
  return StrToIntDef(trimmed, 1);
}

std::string CharsetToText(int32_t charset) {
  for (const CharsetName& entry : kCharsets)
    if (entry.number == charset) return entry.name;
  return std::to_string(charset);
}

bool ColorPair::Parse(std::string_view value) {
  if (Trim(value).empty()) {
    set = false;
    return true;
  }
  std::string rest(value), head;
  SplitFirst(rest, ",", head);
  std::optional<ui::TColor> one = ui::ColorFromName(head);
  if (!one) return false;
  std::optional<ui::TColor> two = ui::ColorFromName(rest);
  set = true;
  first = *one;
  second = two.value_or(*one);
  return true;
}

std::string ColorPair::Text() const {
  if (!set) return "";
  return ui::ColorToName(first) + "," + ui::ColorToName(second);
}

ui::TFont FontAttributes::Apply(ui::TFont font) const {
  if (nameSet) font.name = name;
  if (heightSet) font.height = height;
  if (sizeSet) font.SetSize(size);
  if (styleSet) {
    font.bold = bold;
    font.italic = italic;
    font.strikeOut = strikeOut;
    font.underline = underline;
  }
  return font;
}

ui::TFont PartAttributes::FontFor(bool inverted, const ui::TFont& above) const {
  ui::TFont font = this->font.Apply(above);
  if (fontColor.set) font.color = fontColor.For(inverted);
  return font;
}

bool PartAttributes::Set(std::string_view name, std::string_view value) {
  std::string_view trimmed = Trim(value);
  if (SameText(name, "Color")) {
    color.Parse(value);
  } else if (SameText(name, "FontColor")) {
    fontColor.Parse(value);
  } else if (SameText(name, "Font")) {
    font.nameSet = !trimmed.empty();
    std::string rest(trimmed), head;
    SplitFirst(rest, ",", head);
    font.name = std::string(Trim(head));
    font.charset = CharsetFromText(rest);
  } else if (SameText(name, "FontHeight")) {
    // Height and size are two ways to give the same font property: the last
    // one given holds.
    font.heightSet = !trimmed.empty();
    font.height = StrToIntDef(trimmed, 0);
    if (font.heightSet) font.sizeSet = false;
  } else if (SameText(name, "FontSize")) {
    font.sizeSet = !trimmed.empty();
    font.size = StrToIntDef(trimmed, 0);
    if (font.sizeSet) font.heightSet = false;
  } else if (SameText(name, "FontStyle")) {
    font.styleSet = !trimmed.empty();
    for (const StyleLetter& style : kStyleLetters)
      font.*style.flag = trimmed.find(style.letter) != std::string_view::npos;
  } else {
    return false;
  }
  return true;
}

std::string PartAttributes::Get(std::string_view name) const {
  if (SameText(name, "Color")) return color.Text();
  if (SameText(name, "FontColor")) return fontColor.Text();
  if (SameText(name, "Font")) return font.nameSet ? font.name + "," + CharsetToText(font.charset) : "";
  if (SameText(name, "FontHeight")) return font.heightSet ? std::to_string(font.height) : "";
  if (SameText(name, "FontSize")) return font.sizeSet ? std::to_string(font.size) : "";
  if (SameText(name, "FontStyle")) {
    if (!font.styleSet) return "";
    std::string letters;
    for (const StyleLetter& style : kStyleLetters)
      if (font.*style.flag) letters += style.letter;
    return letters;
  }
  return "";
}

}  // namespace tavik
