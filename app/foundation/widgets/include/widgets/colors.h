#pragma once

// The class library's colour values: 0x00BBGGRR for a plain colour, 0x80000000
// plus an index for a colour of the system's scheme, and two marks (none,
// default). Scripts name them by identifiers ("clRed", "clBtnFace") or by
// number ("$00FF8000").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QColor>

namespace tavik::ui {

using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// A colour of the system's scheme: the mark bit and the scheme index.
inline constexpr TColor kSystemColorBit = TColor(0x80000000u);
inline constexpr TColor SystemColor(int index) { return kSystemColorBit | index; }
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clBtnHighlight = SystemColor(20);
inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowText = SystemColor(8);

inline constexpr TColor RGB(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }

// The colour of an identifier, compared without regard to case ("clRed",
// "CLRED", "clBtnFace", "clNone"), or of a number in the class library's
// integer form ("$00FF8000", "255"). Empty when it is neither.
std::optional<TColor> IdentToColor(std::string_view ident);

// The identifier of a named colour ("clRed"), else the number as "$" and eight
// hexadecimal digits ("$00123456").
std::string ColorToIdent(TColor color);

// A colour as scripts name it: with or without "cl" ("Red", "clRed", "navy").
std::optional<TColor> ColorFromName(std::string_view name);
// The name scripts get back: the identifier without "cl" ("Red").
std::string ColorToName(TColor color);

// The plain 0x00BBGGRR value: system colours resolved through the fixed
// scheme this application uses; none and default give black.
TColor ColorToRGB(TColor color);

QColor ToQColor(TColor color);
TColor FromQRgb(unsigned int rgb);

}  // namespace tavik::ui
