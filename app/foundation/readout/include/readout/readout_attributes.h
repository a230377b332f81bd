#pragma once

// The attributes a readout's parts take from scripts: a background and a
// text colour, each as a pair (the first for the black scheme, the second for
// the inverted white one), and the font's name with character set, height,
// size and style. Each has a set flag; an attribute not set follows the level
// above.

#include <cstdint>
#include <string>
#include <string_view>

#include "widgets/canvas.h"
#include "widgets/colors.h"

namespace tavik {

struct ColorPair {
  bool set = false;
  ui::TColor first = ui::clBlack;
  ui::TColor second = ui::clBlack;

  // The colour of the scheme: the first on a black component, else the second.
  ui::TColor For(bool inverted) const { return inverted ? second : first; }
  // "colour [, colour]": false (nothing changes) when the first does not
  // convert; a second that does not convert becomes the first. The empty
  // value clears the flag.
  bool Parse(std::string_view value);
  // "Red,Yellow"; empty while not set.
  std::string Text() const;
};

struct FontAttributes {
  bool nameSet = false;
  std::string name;
  int32_t charset = 1;
  bool heightSet = false;
  int32_t height = 0;
  bool sizeSet = false;
  int32_t size = 0;
  bool styleSet = false;
  bool bold = false, italic = false, strikeOut = false, underline = false;

  // The font above with the attributes that are set.
  ui::TFont Apply(ui::TFont font) const;
};

// The six attributes of one part.
struct PartAttributes {
  ColorPair color;
  ColorPair fontColor;
  FontAttributes font;

  // Sets one of the six by name (any case); false for another name.
  bool Set(std::string_view name, std::string_view value);
  // Reads one back in the form it is set; empty while not set or for
  // another name.
  std::string Get(std::string_view name) const;
  void Clear() { *this = PartAttributes(); }

  // The colour and font this part shows, given what the level above shows.
  ui::TColor ColorFor(bool inverted, ui::TColor above) const { return color.set ? color.For(inverted) : above; }
  ui::TFont FontFor(bool inverted, const ui::TFont& above) const;
};

// Character sets by name or number: the empty text or a non-number gives 1;
// a number without a name reads back as the number.
int32_t CharsetFromText(std::string_view text);
std::string CharsetToText(int32_t charset);

}  // namespace tavik
