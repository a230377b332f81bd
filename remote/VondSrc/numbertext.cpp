#include "numbertext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <limits>

#include "assertfailed.h"
#include "eeinfo.h"

namespace vond {
namespace {

constexpr int32_t kInvalidNumber = -120;
constexpr int32_t kNoDigits = -121;
constexpr int32_t kExponentTooLarge = -123;
constexpr int32_t kTooManyDigits = -124;
constexpr int kMaxMantissaDigits = 255;
constexpr int kMaxExponentDigits = 5;
constexpr char kLargestExponent[] = "32000";

constexpr double kScpiNan = 9.91E37;
constexpr double kScpiInfinity = 9.9E37;

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }

template <class Int>
Int RoundToInteger(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLow = static_cast<double>(std::numeric_limits<Int>::min());
  // 2^31 or 2^63: the first value above the type's range.
  constexpr double kHighExclusive = -kLow;
  if (value <= kLow) return std::numeric_limits<Int>::min();
  if (value >= kHighExclusive) return std::numeric_limits<Int>::max();
  const double truncated = std::trunc(value);
  const double remainder = value - truncated;
  Int result = static_cast<Int>(truncated);
  if (value > 0) {
    if (remainder >= 0.5 && result < std::numeric_limits<Int>::max()) ++result;
  } else if (remainder <= -0.5 && result > std::numeric_limits<Int>::min()) {
    --result;
  }
  return result;
}

// Non-finite doubles as the SCPI numbers that stand for them.
double ScpiFinite(double value) {
  if (std::isnan(value)) return kScpiNan;
  if (std::isinf(value)) return value > 0 ? kScpiInfinity : -kScpiInfinity;
  return value;
}

// A mantissa of at most 15 digits, with or without a point and an exponent
// ("1", "-32", "1E9", "2.5", "-1.25E-3"), whose scale lies within 10^+-22:
// mantissa and power of ten are both doubles exactly, so one multiplication
// or division rounds the exact value once, to the double nearest it, the
// value from_chars gives (a whole number is its mantissa times 1, exact).
// Any other text is left to it.
bool ConvertScaledNumber(const char* begin, const char* end, double& value) {
  constexpr int kExactDigits = 15;
  constexpr int kExactPowers = 22;
  static constexpr double kPowersOfTen[kExactPowers + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* c = begin;
  const bool negative = c != end && *c == '-';
  if (negative) ++c;
  int64_t whole = 0;
  int digits = 0;
  // One digit past the exact ones is enough to refuse the text, and keeps
  // the whole number far from overflow however long its digits run.
  for (; c != end && IsDecimal(*c) && digits <= kExactDigits; ++c, ++digits) whole = whole * 10 + (*c - '0');
  if (digits == 0) return false;
  int scale = 0;
  if (c != end && *c == '.') {
    ++c;
    const char* first = c;
    for (; c != end && IsDecimal(*c) && digits < kExactDigits + 1; ++c, ++digits) whole = whole * 10 + (*c - '0');
    if (c == first) return false;
    scale = -static_cast<int>(c - first);
  }
  if (digits > kExactDigits) return false;
  if (c != end && (*c == 'E' || *c == 'e')) {
    ++c;
    const bool negativeExponent = c != end && *c == '-';
    if (c != end && (*c == '-' || *c == '+')) ++c;
    const char* first = c;
    int exponent = 0;
    for (; c != end && IsDecimal(*c) && c - first < 3; ++c) exponent = exponent * 10 + (*c - '0');
    if (c == first) return false;
    scale += negativeExponent ? -exponent : exponent;
  }
  if (c != end || scale > kExactPowers || scale < -kExactPowers) return false;
  const double mantissa = static_cast<double>(whole);
  const double magnitude = scale >= 0 ? mantissa * kPowersOfTen[scale] : mantissa / kPowersOfTen[-scale];
  value = negative ? -magnitude : magnitude;
  return true;
}

// The exponential form of a whole number of magnitude 1 to 10^15 - 1: it has
// at most 15 significant digits, so the 15 that the general form rounds to
// are its own digits exactly, and its text is that of the general form.
// Returns 0 for any other value.
int FormatWholeExponential(double value, char* buffer) {
  constexpr double kLimit = 1e15;
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1.0 && magnitude < kLimit)) return 0;
  // In this range the conversion truncates exactly: equal when whole.
  uint64_t whole = static_cast<uint64_t>(magnitude);
  if (static_cast<double>(whole) != magnitude) return 0;
  // The trailing zeros are dropped from the number before its digits are
  // written (whole is at least 1).
  int zeros = 0;
  while (whole % 10 == 0) {
    whole /= 10;
    ++zeros;
  }
  char digits[16] = {};
  const auto written = std::to_chars(digits, digits + sizeof digits, whole);
  const int significant = static_cast<int>(written.ptr - digits);
  const int count = significant + zeros;
  char* end = buffer;
  if (value < 0) *end++ = '-';
  *end++ = digits[0];
  *end++ = '.';
  if (significant == 1) {
    *end++ = '0';
  } else {
    std::memcpy(end, digits + 1, static_cast<std::size_t>(significant - 1));
    end += significant - 1;
  }
  // The exponent is 0 to 14: two digits at most, written as three.
  const int exponent = count - 1;
  *end++ = 'E';
  *end++ = '+';
  *end++ = '0';
  *end++ = static_cast<char>('0' + exponent / 10);
  *end++ = static_cast<char>('0' + exponent % 10);
  return static_cast<int>(end - buffer);
}

}  // namespace

void AcceptNrfText(char* text, int& length, EeInfo& info) {
  VOND_ASSERT(text != nullptr && length >= 0);
  const int n = length;
  int in = 0;
  int out = 0;
  // No character of the text is a NUL: the one after it marks the end, and
  // nothing is read beyond it.
  text[n] = '\0';
  auto peek = [&]() { return text[in]; };
  auto keep = [&]() { text[out++] = text[in++]; };
  auto skipSpaces = [&]() {
    while (peek() == ' ') ++in;
  };
  auto reject = [&]() { info.SetError(kInvalidNumber, "Unrecognized NRf data"); };

  if (peek() == '+' || peek() == '-') keep();
  if (!IsDecimal(peek()) && peek() != '.') return reject();
  // Leading zeros go, except the last one before a non-digit.
  while (peek() == '0' && in + 1 < n && IsDecimal(text[in + 1])) ++in;
  int digits = 0;
  while (IsDecimal(peek())) {
    keep();
    ++digits;
  }
  if (peek() == '.') {
    keep();
    while (IsDecimal(peek())) {
      keep();
      ++digits;
    }
  }
  if (digits == 0) {
    info.SetError(kNoDigits, "No digits encountered before or after decimal point");
    return;
  }
  if (digits > kMaxMantissaDigits) {
    info.SetError(kTooManyDigits, "Exceeds 255 characters");
    return;
  }
  skipSpaces();
  if (peek() == 'E' || peek() == 'e') {
    text[out++] = 'E';
    ++in;
    skipSpaces();
    if (peek() == '+' || peek() == '-') keep();
    if (!IsDecimal(peek())) return reject();
    // The limit applies to the exponent's value: leading zeros go, except
    // the last one of an exponent 0.
    while (peek() == '0' && in + 1 < n && IsDecimal(text[in + 1])) ++in;
    const int first = out;
    while (IsDecimal(peek())) keep();
    const int exponentDigits = out - first;
    if (exponentDigits > kMaxExponentDigits ||
        (exponentDigits == kMaxExponentDigits && std::strncmp(text + first, kLargestExponent, kMaxExponentDigits) > 0)) {
      info.SetError(kExponentTooLarge, "Exceeds +/-32000");
      return;
    }
    skipSpaces();
  }
  if (in != n) return reject();
  length = out;
  info.Reset();
}

bool ConvertNrfText(const char* text, int length, double& value) {
  VOND_ASSERT(text != nullptr && length >= 0);
  const char* begin = text;
  const char* end = text + length;
  // from_chars takes no plus sign.
  if (begin != end && *begin == '+') ++begin;
  if (ConvertScaledNumber(begin, end, value)) return true;
  double converted = 0.0;
  const auto [stop, error] = std::from_chars(begin, end, converted, std::chars_format::general);
  if (stop != end || stop == begin) return false;
  if (error == std::errc::result_out_of_range) {
    // A mantissa of at most 255 digits cannot overflow with a negative
    // exponent nor underflow with a positive one.
    const char* exponent = static_cast<const char*>(std::memchr(text, 'E', static_cast<std::size_t>(length)));
    const bool underflow = exponent != nullptr && exponent + 1 < end && exponent[1] == '-';
    const bool negative = *text == '-';
    converted = underflow ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
  } else if (error != std::errc()) {
    return false;
  }
  value = converted;
  return true;
}

int FormatExponential(double value, char* buffer) {
  if (const int length = FormatWholeExponential(value, buffer); length > 0) return length;
  // Built in place: mantissa, then the exponent after the trimmed mantissa.
  char* const limit = buffer + kNumberTextCapacity;
  const auto result = std::to_chars(buffer, limit, ScpiFinite(value), std::chars_format::scientific, 14);
  VOND_ASSERT(result.ec == std::errc());
  char* const e = std::find(buffer, result.ptr, 'e');
  VOND_ASSERT(e != result.ptr);
  const char* exponentText = e + 1;
  if (*exponentText == '+') ++exponentText;
  int exponent = 0;
  std::from_chars(exponentText, result.ptr, exponent);
  char* end = e;
  while (end - buffer >= 2 && end[-1] == '0' && end[-2] != '.') --end;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  char digits[8];
  const auto written = std::to_chars(digits, digits + sizeof digits, magnitude);
  const int count = static_cast<int>(written.ptr - digits);
  VOND_ASSERT(limit - end >= 2 + 3 + count);
  *end++ = 'E';
  *end++ = exponent < 0 ? '-' : '+';
  for (int i = count; i < 3; ++i) *end++ = '0';
  std::memcpy(end, digits, static_cast<std::size_t>(count));
  end += count;
  return static_cast<int>(end - buffer);
}

int FormatFixed(double value, char* buffer) {
  const auto result =
      std::to_chars(buffer, buffer + kNumberTextCapacity, ScpiFinite(value), std::chars_format::fixed, 4);
  VOND_ASSERT(result.ec == std::errc());
  return static_cast<int>(result.ptr - buffer);
}

int FormatInteger(int64_t value, char* buffer) {
  const auto result = std::to_chars(buffer, buffer + kNumberTextCapacity, value);
  VOND_ASSERT(result.ec == std::errc());
  return static_cast<int>(result.ptr - buffer);
}

int32_t RoundToInt32(double value) { return RoundToInteger<int32_t>(value); }
int64_t RoundToInt64(double value) { return RoundToInteger<int64_t>(value); }

}  // namespace vond
