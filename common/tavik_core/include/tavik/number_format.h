#pragma once

// Number <-> text in the class-library forms the whole system writes and
// reads: picture formats, the general float form and the strict float reader.
// Never locale dependent: the decimal separator is always ".".

#include <optional>
#include <string>
#include <string_view>

namespace tavik {

// The value formatted by a picture:
//   "0"  digit placeholder always printed, "#" printed only when significant;
//   "."  decimal point, left out when no digit follows it;
//   ","  (in the integer part) thousands separators ",";
//   "E-" / "E+" / "e-" / "e+" followed by "0"s: scientific notation, the
//        exponent with at least as many digits as "0"s ("E+" always signs it);
//   quoted texts ('..' or "..") and any other character are copied;
//   up to three sections "positive;negative;zero".
// The value is rounded (half away from zero) to the last placeholder, to at
// most 17 significant digits; a value with more than 17 integer digits, not a
// number, infinities and the empty picture give the general form (FloatToStr).
// A negative value without a negative section is preceded by "-", also when
// it rounds to zero; the zero section is for an exact zero; an empty negative
// or zero section falls back to the first, an empty first section gives the
// general form.
std::string FormatFloat(std::string_view picture, long double x);

// General form: up to 15 significant digits, no trailing zeros, plain notation
// unless the value has more than 15 integer digits or is below 0.00001 in
// magnitude, then scientific ("9.99E-6", "2.5E20"). Not-a-number gives "Nan",
// infinities "+Inf" and "-Inf".
std::string FloatToStr(long double x);

// Reads a whole text as a decimal number: optional blanks, sign, digits with
// an optional "." and an optional exponent ("E" or "e", optional sign,
// digits), optional trailing blanks. Nothing else; nothing when it does not
// convert.
std::optional<long double> TextToFloat(std::string_view text);

}  // namespace tavik
