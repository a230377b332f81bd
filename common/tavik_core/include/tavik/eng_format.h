#pragma once

// Engineering notation: numbers with an SI prefix letter ("1.5k", "40u"),
// the matching reader, format texts ("ENG;0.###") and the 1-2-5
// step rounding.

#include <string>
#include <string_view>

namespace tavik {

// The micro sign of the system's Latin-1 texts.
inline constexpr char kMicroSign = '\xB5';

// Threshold just below 1 that picks the prefix: 0.9999999999999995 as the
// 80-bit constant F9 DB FF FF FF FF FF FF FE 3F.
long double EngThreshold();

// x scaled into [t, 1000) by the prefixes G, M, k, none, m, u, n, p (first
// rule that holds, from G down), formatted by the picture (FormatFloat),
// trimmed on the right and followed by the letter. An exact "0p" becomes
// "0". Not-a-number falls into the G rule.
std::string FormatEng(std::string_view picture, long double x);
// The same with the micro sign instead of "u".
std::string IsoFormatEng(std::string_view picture, long double x);
// IsoFormatEng with a picture chosen by size when the picture is
// "0.##########" (any case) and |x| is below the threshold.
std::string IsoFormatEngAuto(std::string_view picture, long double x);
// FormatEng / IsoFormatEng with the empty picture (general form).
std::string FloatToEng(long double x);
std::string IsoFloatToEng(long double x);

// spec = type word, ";" and picture. "INT" (any case): the rounded integer
// (RoundHalfAway); "FLT": FormatFloat(picture, x); any other type:
// IsoFormatEng(picture, x).
std::string FormatBySpec(std::string_view spec, long double x);
// The same with IsoFormatEngAuto for the engineering types.
std::string FormatBySpecAuto(std::string_view spec, long double x);

// Reads a number with an SI prefix letter: keeps "+-.0-9Ee" in order as the
// number text, takes the last of G g M K k m N n P p U u and the micro sign as
// the multiplier, skips every other character. The default when the text is
// empty, keeps no number character or does not convert. Never throws.
long double EngToFloatDef(std::string_view text, long double defaultValue);
inline long double EngToFloat(std::string_view text) { return EngToFloatDef(text, 0); }

// x snapped up to 1, 2 or 5 times a power of ten on its mantissa rounded to
// three decimals; zero and negative values give 2 times a power of ten.
long double Trunc1_2_5(long double x);

}  // namespace tavik
