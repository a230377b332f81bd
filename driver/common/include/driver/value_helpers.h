#pragma once

#include <cstdint>
#include <string>

namespace driver {

// Three-way comparisons with a tolerance t: -1 when a - t > b, 1 when
// a + t < b, else 0. Coarse: 0.01 (spans), nano: 2e-9 (times), fine: 1e-4.
int CompareCoarse(double a, double b);
int CompareNano(double a, double b);
int CompareFine(double a, double b);

// b divided by a, both first rounded to whole nanoseconds (ties to even),
// truncated toward zero. Throws std::domain_error when a rounds to 0 and
// tavik::IntOverflow when a count exceeds 64 bits.
int64_t DivideNano(double a, double b);

// The smallest integer not below x; throws tavik::IntOverflow outside the
// signed 32-bit range (and for not-a-number).
int32_t CeilChecked(double x);

// x rounded to the nearest integer (ties to even) and limited to low ..
// high; a value far outside gives the nearest limit.
int32_t RoundedWithin(long double x, int32_t low, int32_t high);

// The integer part of x as a 32-bit word: 0 .. 4294967295 unchanged,
// -4294967296 .. -1 as their low 32 bits; throws tavik::IntOverflow outside.
uint32_t TruncChecked(double x);

// A date-time as days since 1899-12-30 (the fraction is the time of day) as
// "yyyy/MM/dd H:mm:ss", whatever the locale; empty when t is no date.
std::string DateTimeToText(double t);

// Reads a date-time text written as "yyyy/MM/dd H:mm:ss", "yyyy.MM.dd
// H:mm:ss" or "M/d/yy H:mm:ss" (time optional); 0 when none fits. A year
// from 2090 to 2099 is read as the same date in 1990 to 1999.
double TextToDateTime(const std::string& text);

}  // namespace driver
