/*
 * Holds numeric helpers and the conversion between date texts and day numbers, which count from
 * 1899-12-30 with the time of day as a fraction. The numeric conversions check the range first and
 * throw instead of giving a wrong integer. A date text is tried in three field orders by ParseAny,
 * where Parse splits it with Fields and checks the date. TextToDateTime then formats the result
 * again to move one decade back by a century.
 */
#include "driver/value_helpers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <vector>

#include "tavik/rounding.h"

namespace driver {
namespace {

// The sign is the reverse of the usual one: a clearly greater a gives -1 and a clearly smaller a
// gives 1.
int CompareWithin(double a, double b, double tolerance) {
  if (a - tolerance > b) return -1;
  if (a + tolerance < b) return 1;
  return 0;
}

// Nearest whole number as a 64-bit integer, ties to the even one.
int64_t RoundHalfEven64(long double x) {
  // Written as a negated test so that NaN throws too. The bound lies just below the 64-bit limit.
  if (!(std::fabs(x) < 9.2e18L)) throw tavik::IntOverflow();
  long double r = std::floor(x + 0.5L);
  // The floor takes 2.5 to 3, which is odd and exactly half away, so it goes back to 2. 3.5 stays
  // at 4.
  if (r - x == 0.5L && std::fmod(r, 2.0L) != 0) r -= 1;
  return static_cast<int64_t>(r);
}

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr sys_days kDateTimeEpoch = sys_days{std::chrono::year{1899} / 12 / 30};
constexpr int64_t kMsPerDay = 86400000;

struct DateOrder {
  char separator;
  bool yearFirst;  // y/m/d, else m/d/y
};

constexpr DateOrder kIsoSlash{'/', true};
constexpr DateOrder kIsoDot{'.', true};
constexpr DateOrder kUsSlash{'/', false};

// The digit groups of a text between separators, 1 to 4 digits each.
std::optional<std::vector<std::string>> Fields(const std::string& text, char separator, size_t minCount,
                                               size_t maxCount) {
  std::vector<std::string> numbers;
  size_t start = 0;
  while (true) {
    const size_t end = std::min(text.find(separator, start), text.size());
    const std::string part = text.substr(start, end - start);
    // The limit of four digits also keeps the later stoi calls from overflowing. An empty part
    // rejects doubled, leading and trailing separators.
    if (part.empty() || part.size() > 4 || part.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    numbers.push_back(part);
    if (end == text.size()) break;
    start = end + 1;
  }
  if (numbers.size() < minCount || numbers.size() > maxCount) return std::nullopt;
  return numbers;
}

int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

std::optional<double> Parse(const std::string& raw, DateOrder order) {
  const size_t first = raw.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const size_t last = raw.find_last_not_of(' ');
  const std::string text = raw.substr(first, last - first + 1);
  const size_t blank = text.find(' ');
  const std::string datePart = text.substr(0, blank);
  // The text is already trimmed, so something other than a blank always follows the first blank.
  const std::string timePart = blank == std::string::npos ? "" : text.substr(text.find_first_not_of(' ', blank));

  const auto date = Fields(datePart, order.separator, 2, 3);
  if (!date) return std::nullopt;
  const auto number = [&](size_t i) { return std::stoi((*date)[i]); };
  int y, m, d;
  if (date->size() == 2) {  // no year: this year
    y = CurrentYear(), m = number(0), d = number(1);
  } else {
    const size_t yearField = order.yearFirst ? 0 : 2;
    y = number(yearField);
    m = order.yearFirst ? number(1) : number(0);
    d = order.yearFirst ? number(2) : number(1);
    // The number of digits decides, not the value: "24" is put into the current century, while
    // "0024" stays year 24.
    if ((*date)[yearField].size() <= 2) y += CurrentYear() / 100 * 100;
  }
  const year_month_day ymd{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                           std::chrono::day{static_cast<unsigned>(d)}};
  if (!ymd.ok() || y < 1 || y > 9999) return std::nullopt;

  int64_t ms = 0;
  if (!timePart.empty()) {
    const auto time = Fields(timePart, ':', 2, 3);
    if (!time) return std::nullopt;
    const int h = std::stoi((*time)[0]), min = std::stoi((*time)[1]), s = time->size() > 2 ? std::stoi((*time)[2]) : 0;
    if (h > 23 || min > 59 || s > 59) return std::nullopt;
    ms = ((h * 60 + min) * 60 + s) * 1000LL;
  }
  const double dayNumber = static_cast<double>((sys_days{ymd} - kDateTimeEpoch).count());
  // Six o'clock on 1899-12-29 is day -1 with fraction 0.25, which gives -1.25.
  const double fraction = static_cast<double>(ms) / kMsPerDay;
  // Before the epoch the time of day counts away from zero.
  return dayNumber < 0 ? dayNumber - fraction : dayNumber + fraction;
}

// The first order that fits wins, so "3/4/05" is read as year, month, day and not as month, day,
// year.
std::optional<double> ParseAny(const std::string& text) {
  for (const DateOrder& order : {kIsoSlash, kIsoDot, kUsSlash})
    if (auto t = Parse(text, order)) return t;
  return std::nullopt;
}

}  // namespace

int CompareCoarse(double a, double b) { return CompareWithin(a, b, 0.01); }
int CompareNano(double a, double b) { return CompareWithin(a, b, 2e-9); }
int CompareFine(double a, double b) { return CompareWithin(a, b, 1e-4); }

// Divides b by a, not a by b, in whole units of 1e-9. With a = 0.1 and b = 0.3 this gives 3, where
// truncating the plain double quotient gives 2. An a that rounds to zero units throws.
int64_t DivideNano(double a, double b) {
  const int64_t divisor = RoundHalfEven64(static_cast<long double>(a) / 1e-9L);
  const int64_t dividend = RoundHalfEven64(static_cast<long double>(b) / 1e-9L);
  if (divisor == 0) throw std::domain_error("DivByZero");
  return dividend / divisor;
}

int32_t CeilChecked(double x) {
  if (!(std::fabs(x) < 4.0e9)) throw tavik::IntOverflow();
  const double t = std::trunc(x);
  // 2.1 gives 3 and -2.1 gives -2. The result is checked as well as t, because 2147483647.5 passes
  // as t but rounds up out of range.
  const double result = t + (x - t > 0 ? 1 : 0);
  if (t < -2147483648.0 || t > 2147483647.0 || result > 2147483647.0) throw tavik::IntOverflow();
  return static_cast<int32_t>(result);
}

int32_t RoundedWithin(long double x, int32_t low, int32_t high) {
  // The inner clamp brings a far value next to the range before it is rounded: with limits 0 and
  // 10, 1e12 becomes 11 and then 10. Its bounds are long double, so low - 1 can't overflow.
  return std::clamp(tavik::RoundHalfEven(std::clamp<long double>(x, low - 1.0L, high + 1.0L)), low, high);
}

// Negative values down to -4294967296 are accepted and wrap, so -1 gives 4294967295.
uint32_t TruncChecked(double x) {
  if (!(std::fabs(x) < 1.0e10)) throw tavik::IntOverflow();
  const auto t = static_cast<int64_t>(std::trunc(x));
  if (t < -4294967296LL || t > 4294967295LL) throw tavik::IntOverflow();
  return static_cast<uint32_t>(t);
}

std::string DateTimeToText(double t) {
  if (!std::isfinite(t) || std::fabs(t) > 3.0e6) return {};
  auto day = static_cast<int64_t>(std::trunc(t));
  int64_t ms = static_cast<int64_t>(std::llround(std::fabs(t - static_cast<double>(day)) * kMsPerDay));
  // Rounding to milliseconds can fill the whole day: 1.9999999999 becomes day 2 at 0:00:00. Below
  // zero the carry goes to the earlier day.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    day += t < 0 ? -1 : 1;
  }
  const year_month_day ymd{kDateTimeEpoch + days{day}};
  const int seconds = static_cast<int>(ms / 1000);
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02u/%02u %d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), seconds / 3600,
                seconds / 60 % 60, seconds % 60);
  return text;
}

double TextToDateTime(const std::string& text) {
  const std::optional<double> parsed = ParseAny(text);
  // An unreadable text gives 0, the same value as midnight on 1899-12-30.
  if (!parsed) return 0;
  std::string again = DateTimeToText(*parsed);
  // Years 2090 to 2099 are taken as 1990 to 1999, so 2095/05/01 becomes 1995/05/01.
  if (again.size() >= 3 && again.compare(0, 3, "209") == 0) {
    again.replace(0, 3, "199");
    if (auto earlier = Parse(again, kIsoSlash)) return *earlier;
  }
  return *parsed;
}

}  // namespace driver
