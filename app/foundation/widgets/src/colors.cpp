#include "widgets/colors.h"

#include <array>

#include "tavik/color_names.h"
#include "tavik/text_helpers.h"

namespace tavik::ui {
namespace {

struct NamedColor {
  const char* ident;
  TColor color;
};

// Every colour identifier, in the order ColorToIdent prefers for equal values.
constexpr NamedColor kNamedColors[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clMoneyGreen", RGB(192, 220, 192)},
    {"clSkyBlue", RGB(166, 202, 240)},
    {"clCream", RGB(255, 251, 240)},
    {"clMedGray", RGB(160, 160, 164)},
    {"clLtGray", clSilver},
    {"clDkGray", clGray},
    {"clScrollBar", SystemColor(0)},
    {"clBackground", SystemColor(1)},
    {"clActiveCaption", SystemColor(2)},
    {"clInactiveCaption", SystemColor(3)},
    {"clMenu", SystemColor(4)},
    {"clWindow", SystemColor(5)},
    {"clWindowFrame", SystemColor(6)},
    {"clMenuText", SystemColor(7)},
    {"clWindowText", SystemColor(8)},
    {"clCaptionText", SystemColor(9)},
    {"clActiveBorder", SystemColor(10)},
    {"clInactiveBorder", SystemColor(11)},
    {"clAppWorkSpace", SystemColor(12)},
    {"clHighlight", SystemColor(13)},
    {"clHighlightText", SystemColor(14)},
    {"clBtnFace", SystemColor(15)},
    {"clBtnShadow", SystemColor(16)},
    {"clGrayText", SystemColor(17)},
    {"clBtnText", SystemColor(18)},
    {"clInactiveCaptionText", SystemColor(19)},
    {"clBtnHighlight", SystemColor(20)},
    {"cl3DDkShadow", SystemColor(21)},
    {"cl3DLight", SystemColor(22)},
    {"clInfoText", SystemColor(23)},
    {"clInfoBk", SystemColor(24)},
    {"clNone", clNone},
    {"clDefault", clDefault},
};

// The system scheme behind the system colours, by index (the classic grey
// desktop scheme).
constexpr std::array<TColor, 25> kSystemScheme = {
    RGB(212, 208, 200),  // scroll bar
    RGB(58, 110, 165),   // desktop
    RGB(10, 36, 106),    // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(212, 208, 200),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(212, 208, 200),  // active border
    RGB(212, 208, 200),  // inactive border
    RGB(128, 128, 128),  // application work space
    RGB(10, 36, 106),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(212, 208, 200),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(212, 208, 200),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(64, 64, 64),     // 3-D dark shadow
    RGB(212, 208, 200),  // 3-D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
};

}  // namespace

std::optional<TColor> IdentToColor(std::string_view ident) {
  for (const NamedColor& row : kNamedColors)
    if (SameText(ident, row.ident)) return row.color;
  if (std::optional<int32_t> number = TextToInt(ident)) return *number;
  return std::nullopt;
}

std::string ColorToIdent(TColor color) {
  for (const NamedColor& row : kNamedColors)
    if (row.color == color) return row.ident;
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "$";
  for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(uint32_t(color) >> shift) & 0xF];
  return text;
}

std::optional<TColor> ColorFromName(std::string_view name) {
  // A name that is an identifier already ("clRed") is taken as it is.
  if (std::optional<TColor> color = IdentToColor(Trim(name))) return color;
  return IdentToColor(ColorNameToIdent(name));
}

std::string ColorToName(TColor color) { return ColorIdentToName(ColorToIdent(color)); }

TColor ColorToRGB(TColor color) {
  if (color == clNone || color == clDefault) return clBlack;
  if (color & kSystemColorBit) {
    size_t index = size_t(color & 0xFF);
    return index < kSystemScheme.size() ? kSystemScheme[index] : clBlack;
  }
  return color & 0xFFFFFF;
}

QColor ToQColor(TColor color) {
  TColor rgb = ColorToRGB(color);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TColor FromQRgb(unsigned int rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace tavik::ui
