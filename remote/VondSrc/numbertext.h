#pragma once

#include <cstdint>

namespace vond {

class EeInfo;

// Decimal number texts of the parser, independent of the locale.

// Checks a collected number text in the NRf form of IEEE 488.2 and compacts
// it in place to [sign]digits[.digits][E[sign]digits]: leading zeros of
// mantissa and exponent and the spaces (allowed only between mantissa and
// exponent letter, between exponent letter and exponent, and at the end)
// are dropped. text holds
// length characters, all 7-bit, with no character below "!" but the space,
// and has room for one more (the end is marked there while it is read).
// On success info is cleared and length is the compacted length; otherwise
// info holds -120 "Unrecognized NRf data", -121 (no digits), -123 (an exponent
// whose value is beyond 32000) or -124 (more than 255 mantissa digits).
void AcceptNrfText(char* text, int& length, EeInfo& info);

// Converts a compacted NRf text. Returns false when the whole text does not
// convert. A magnitude beyond the range of a double gives +-HUGE_VAL, one
// below it 0.
bool ConvertNrfText(const char* text, int length, double& value);

// Room for every text the number formats below write (the longest is a
// fixed-point double near its largest magnitude).
inline constexpr int kNumberTextCapacity = 400;

// "%.14E" with the exponent written with its sign and three digits; when the
// digit before "E" is 0 the trailing mantissa zeros are dropped, keeping one
// digit after the point: 1000.0 gives "1.0E+003". A NaN is written as the
// SCPI NAN 9.91E+037, infinities as +-9.9E+037. Writes into buffer
// (kNumberTextCapacity characters, no terminating zero) and returns the
// length.
int FormatExponential(double value, char* buffer);
// "%.4f"; non-finite values as in FormatExponential. Written as above.
int FormatFixed(double value, char* buffer);
// The integer in decimal, written as above.
int FormatInteger(int64_t value, char* buffer);

// Rounds to the nearest integer, halves away from zero, saturating at the
// limits of the type (a NaN gives 0).
int32_t RoundToInt32(double value);
int64_t RoundToInt64(double value);

}  // namespace vond
