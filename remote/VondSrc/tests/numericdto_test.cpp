// Numbers of program data and their responses: NRf numbers, the SCPI
// numeric value with its keywords, non-decimal numbers and unit suffixes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "dtolist.h"
#include "dtotesthelpers.h"
#include "nondecimaldto.h"
#include "nrfdto.h"
#include "numbertext.h"
#include "numericdto.h"
#include "stringdto.h"
#include "suffixdto.h"

namespace {

using vond::NonDecimalDto;
using vond::NrfDto;
using vond::NumericDto;
using vond::SuffixDto;
using vondtest::Outcome;
using vondtest::ParseText;
using vondtest::Written;

// Both errors have code -120, so the detail text is what tells a malformed number from one that is
// too large.
constexpr char kUnrecognized[] = "error -120 Unrecognized NRf data";
constexpr char kExceeds[] = "error -120 Number exceeds device capabilities";

TEST(NrfDto, ParsesNumberTexts) {
  struct Case {
    std::string text;
    std::string outcome;
    double value;      // when ok
    std::string rest;  // what the parse leaves
  };
  // 255 digits is the longest mantissa accepted. With E-250 its value is about 7.78E254 times
  // 1E-250, or 7.78E4, so the digits must not overflow or be cut before the exponent is applied.
  // One more digit gives -124.
  const std::string digits255(255, '7');
  // An E that no exponent follows is handed back with the next character: "1.5EX" gives 1.5 and
  // leaves "EX" for a suffix, but after "E " just the Z is left and the number is refused. The
  // largest magnitude is 9.9E37; values too small for a double become 0. An exponent beyond 32000
  // is refused as such with -123, before the size of the number matters. The 400 ones show that a
  // refused number is not read to its end: 360 are taken and 40 remain.
  const Case cases[] = {
      {"1.5E3", "ok", 1500, "<2>"},
      {"1.5 E 3", "ok", 1500, "<2>"},
      {"1.5e+3 ", "ok", 1500, "<2>"},
      {"1.5E Z", kUnrecognized, 0, "Z<2>"},
      {"1.5EX", "ok", 1.5, "EX<2>"},
      {"1.5E\n", "ok", 1.5, "E\n<2>"},
      {"-0", "ok", 0.0, "<2>"},
      {"+007.25", "ok", 7.25, "<2>"},
      {".5", "ok", 0.5, "<2>"},
      {"5.", "ok", 5, "<2>"},
      {"-.5E-2;", "ok", -0.005, ";<2>"},
      {"9.9E37", "ok", 9.9E37, "<2>"},
      {"9.91E37", kExceeds, 0, "<2>"},
      {"1E38", kExceeds, 0, "<2>"},
      {"1E32000", kExceeds, 0, "<2>"},
      {"1E-32000", "ok", 0.0, "<2>"},
      {"1E32001", "error -123 Exceeds +/-32000", 0, "<2>"},
      // The limit is on the exponent's value, not on its digits.
      {"1E000001", "ok", 10.0, "<2>"},
      {"-2.5e-0000", "ok", -2.5, "<2>"},
      {"1E0000032000", kExceeds, 0, "<2>"},
      {"1E-0000032001", "error -123 Exceeds +/-32000", 0, "<2>"},
      {digits255 + "E-250", "ok", 7.7777777777777777e4, "<2>"},
      {digits255 + "7", "error -124 Exceeds 255 characters", 0, "<2>"},
      {".", "error -121 No digits encountered before or after decimal point", 0, "<2>"},
      {"1 2", kUnrecognized, 0, "<2>"},
      {"+", kUnrecognized, 0, "<2>"},
      {"+-1", kUnrecognized, 0, "<2>"},
      {"1.2.3", kUnrecognized, 0, "<2>"},
      {std::string(400, '1'), kExceeds, 0, std::string(40, '1') + "<2>"},
      {"abc", "mismatch -104 Unrecognized NRf data", 0, "abc<2>"},
      {"#H1", "mismatch -104 Unrecognized NRf data", 0, "#H1<2>"},
  };
  for (const Case& c : cases) {
    NrfDto dto;
    const auto outcome = ParseText(dto, c.text);
    EXPECT_EQ(Outcome(outcome.info), c.outcome) << c.text;
    // The rest is compared for failed parses too, since it decides what the next reader sees.
    EXPECT_EQ(outcome.rest, c.rest) << c.text;
    if (c.outcome == "ok") {
      // Starts at -1, so a GetDouble that wrote nothing would fail the comparison below.
      double value = -1;
      dto.GetDouble(value);
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
      if (value == 0.0) {
        // The comparison above treats -0.0 and +0.0 as equal, so the sign bit needs its own check;
        // "-0" is the case that matters.
        EXPECT_FALSE(std::signbit(value)) << c.text << ": zero is stored as +0.0";
      }
    }
  }
}

// Whole numbers, short and at the length where a double stops holding every
// integer, convert as the C library reads them, sign of zero included.
TEST(NrfText, WholeNumbersConvertAsStrtodReadsThem) {
  // Up to 15 digits a double holds any integer exactly. 9007199254740993 is 2^53 + 1, the first
  // integer it cannot hold, and must round to 9007199254740992. The 20 digits with leading zeros
  // have the value 1, so digit count alone does not make a number large.
  const char* const texts[] = {"0",  "-0", "+0", "7", "-32", "+65535", "999999999999999", "-999999999999999",
                               "1234567890123456", "9007199254740993", "00000000000000000001", "12345678901234567890"};
  for (const char* text : texts) {
    double value = -1;
    ASSERT_TRUE(vond::ConvertNrfText(text, static_cast<int>(std::strlen(text)), value)) << text;
    const double want = std::strtod(text, nullptr);
    EXPECT_EQ(value, want) << text;
    // Unlike the value NrfDto stores, the converted text keeps the sign of zero, so "-0" must give
    // -0.0 here.
    EXPECT_EQ(std::signbit(value), std::signbit(want)) << text;
  }
}

// Mantissas with a point or an exponent, at and beyond the scale (10^+-22)
// and the 15 digits where one multiplication or division is exact, convert
// to the double nearest their value as the C library reads them; so does a
// grid of digit strings times every exponent from -30 to 30.
TEST(NrfText, ScaledNumbersConvertAsStrtodReadsThem) {
  // The entries sit in pairs around the bounds: 1E22 is the largest power of ten a double holds
  // exactly and 1E23 is not exact. The decimals with 14, 15 and 16 digits do the same for mantissa
  // length. "-0E-3" and "0.0E5" check that scaling leaves zero and its sign alone.
  std::vector<std::string> texts = {
      "1E9",  "-1E9",     "1.5",        "-0.0",          "0.0E5",          "-0E-3",           "2.5E-3",
      "1E22", "1E23",     "1E-22",      "1E-23",         "9.99999999999999E22", "999999999999999E-22",
      "0.1",  "0.3",      "123.456E7",  "1.2345678901234", "1.23456789012345", "1.234567890123456",
      "1E+9", "1E-0",     "7E100",      "3.14159E-5",    "1E022",          "1.5E21",          "4.35E-1"};
  // Nine digit strings times 61 exponents add 549 texts. 4503599627370497 is 2^52 + 1, a 16-digit
  // value that is still exact, so it tests the digit bound rather than the precision of a double.
  for (const char* digits : {"1", "3", "7", "17", "123456789", "999999999999999", "4503599627370497", "0.1", "12.75"}) {
    for (int exponent = -30; exponent <= 30; ++exponent) texts.push_back(std::string(digits) + "E" + std::to_string(exponent));
  }
  for (const std::string& text : texts) {
    double value = -1;
    ASSERT_TRUE(vond::ConvertNrfText(text.c_str(), static_cast<int>(text.size()), value)) << text;
    const double want = std::strtod(text.c_str(), nullptr);
    // Exact equality is intended: EXPECT_DOUBLE_EQ would let a result pass that is a few units off
    // in the last place.
    EXPECT_EQ(value, want) << text;
    EXPECT_EQ(std::signbit(value), std::signbit(want)) << text;
  }
}

// Exponent spellings whose value lies beyond +-32000: spaces, leading zeros
// of mantissa and exponent, both signs.
const char* const kOutOfRangeExponents[] = {
    "1E32001",     "1E-32001",         "1E 32001",      "1E -32001",       "1 E +32001",
    "00001E40000", "00001E -40000",    "1E 000032001",  "-1E -0000032001", "0.5E99999999",
    "1E+0032001 ", "000.001 e -32001",
};

TEST(NrfDto, EverySpellingOfAnExponentBeyond32000IsRefused) {
  for (const char* text : kOutOfRangeExponents) {
    NrfDto dto;
    const auto outcome = ParseText(dto, text);
    // The code must be -123 and not the -120 of a number that is merely too large, even where the
    // mantissa is below 1, as in "0.5E99999999".
    EXPECT_EQ(Outcome(outcome.info), "error -123 Exceeds +/-32000") << text;
    // The whole text is consumed although it is refused, including the blank at the end of
    // "1E+0032001 ".
    EXPECT_EQ(outcome.rest, "<2>") << text;
  }
}

TEST(NrfDto, ExponentsAtTheLimitInAnySpellingAreAccepted) {
  // The exponents are negative because 1E32000 is within the exponent limit but too large as a
  // number. 1E-32000 simply becomes 0, so the limit itself can be seen to pass.
  for (const char* text : {"1E -32000", "00001E-0032000", "1 e -32000"}) {
    NrfDto dto;
    EXPECT_EQ(Outcome(ParseText(dto, text).info), "ok") << text;
  }
}

// 0xB1 without bit 7 is 0x31, the digit 1, and the TAB counts as a blank between mantissa and
// exponent, so the text reads as 1E2.
TEST(NrfDto, BitSevenAndControlCharactersCount7Bit) {
  NrfDto dto;
  // "1" with bit 7 set, then a TAB, then the exponent.
  const auto outcome = ParseText(dto, std::string("\xb1\t") + "E2");
  EXPECT_EQ(Outcome(outcome.info), "ok");
  double value = 0;
  dto.GetDouble(value);
  EXPECT_EQ(value, 100.0);
}

TEST(NrfDto, ADriverEventBecomesTheError) {
  vondtest::ScriptedDevice driver;
  // The event is the first thing the parser meets. It must come back as the event with its value,
  // not as a mismatch that would invite another type to try.
  driver.FeedEvent(vond::DriverMsg::kDeviceClear);
  NrfDto dto;
  vond::EeInfo info;
  dto.Parse(driver, info, nullptr);
  EXPECT_EQ(Outcome(info), "event 4");
}

TEST(NrfDto, IntegerReadsRoundHalvesAwayFromZero) {
  struct Case {
    double value;
    int32_t expected;
  };
  // Halves move away from zero, so 2.5 gives 3 and -2.5 gives -3, not the even neighbour. Values
  // beyond 32 bits are held at the nearest limit instead of wrapping.
  const Case cases[] = {{2.5, 3},   {-2.5, -3}, {2.4999, 2}, {-2.4999, -2}, {0.5, 1}, {-0.5, -1},
                        {0.0, 0},   {1e30, std::numeric_limits<int32_t>::max()},
                        {-1e30, std::numeric_limits<int32_t>::min()}};
  for (const Case& c : cases) {
    NrfDto dto(c.value, NrfDto::kIntegerFormat);
    int32_t value = 0;
    dto.GetInt(value);
    EXPECT_EQ(value, c.expected) << c.value;
    int64_t wide = 0;
    dto.GetInt64(wide);
    // For the two values of 1e30 magnitude, expected holds the 32-bit limits, which a 64-bit read
    // need not return, so they are left out.
    if (std::fabs(c.value) < 1e9) {
      EXPECT_EQ(wide, c.expected) << c.value;
    }
  }
}

TEST(NrfDto, WritesItsFormats) {
  struct Case {
    double value;
    int32_t format;
    std::string text;
  };
  // The exponential form has up to 15 significant digits, at least one digit after the point and
  // three in the exponent. The integer forms round halves away from zero, the fixed form has four
  // decimals. NaN and infinity are written as 9.91E37 and 9.9E37, the numbers SCPI uses for them.
  // The limit that applies to parsing does not apply to writing: 1e300 comes out as it is.
  const Case cases[] = {
      {1000.0, NrfDto::kExponentialFormat, "1.0E+003"},
      {9.91E37, NrfDto::kExponentialFormat, "9.91E+037"},
      {-1.5e-7, NrfDto::kExponentialFormat, "-1.5E-007"},
      {0.0, NrfDto::kExponentialFormat, "0.0E+000"},
      {1.0 / 3.0, NrfDto::kExponentialFormat, "3.33333333333333E-001"},
      {1e300, NrfDto::kExponentialFormat, "1.0E+300"},
      {2.5, NrfDto::kIntegerFormat, "3"},
      {-2.5, NrfDto::kIntegerFormat, "-3"},
      {1.23456, NrfDto::kFixedFormat, "1.2346"},
      {-0.5, NrfDto::kFixedFormat, "-0.5000"},
      {1e12 + 0.5, NrfDto::kInt64Format, "1000000000001"},
      {std::numeric_limits<double>::quiet_NaN(), NrfDto::kExponentialFormat, "9.91E+037"},
      {-std::numeric_limits<double>::infinity(), NrfDto::kExponentialFormat, "-9.9E+037"},
  };
  for (const Case& c : cases) {
    NrfDto dto(c.value, c.format);
    EXPECT_EQ(Written(dto), c.text) << c.value;
  }
}

// The exponential response text as printf's "%.14E" writes it, with the
// documented rewrite: trailing mantissa zeros dropped down to one digit after
// the point, the exponent with its sign and at least three digits.
std::string PrintfExponential(double value) {
  char printed[64];
  // 14 decimals make 15 significant digits. The value must be finite, because printf writes no E
  // for infinity or NaN and the search below depends on finding one. For 1000 the text is
  // "1.00000000000000E+03", which ends up as "1.0E+003".
  std::snprintf(printed, sizeof printed, "%.14E", value);
  const char* e = std::strchr(printed, 'E');
  std::string mantissa(printed, static_cast<std::size_t>(e - printed));
  while (mantissa.size() >= 2 && mantissa.back() == '0' && mantissa[mantissa.size() - 2] != '.') mantissa.pop_back();
  // Starts behind the E, so the sign is read along with the digits.
  const int exponent = std::atoi(e + 1);
  char tail[16];
  // The exponent is written anew because printf pads it to two digits, while the response needs
  // three. Sign and magnitude are passed separately so that %03d pads digits alone.
  std::snprintf(tail, sizeof tail, "E%c%03d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  return mantissa + tail;
}

// Whole numbers are written without the general conversion up to 10^15 - 1:
// each digit count, trailing zeros, both signs, the bounds and the values
// just outside them agree with printf.
TEST(NrfText, WholeNumbersWriteAsPrintfDoes) {
  // The values around 1e15 lie on both sides of the bound for whole numbers, and 0.5, 1.5 and 1e14
  // + 0.5 are small enough but not whole.
  std::vector<double> values = {1.0,  9.0,  10.0,   1.5e9,          2.5e6,           123456789012345.0,
                                1e14, 1e15, 1e15 - 1, 999999999999999.0, 1e15 + 2.0,  9007199254740993.0,
                                1e22, 0.5,  1.5,    1e14 + 0.5,     0.0,             -0.0,
                                7.0e-300, 4.5e300};
  double whole = 1.0;
  for (int digits = 1; digits <= 16; ++digits) {
    // Gives 9, 88, 877, 8766 and so on, one digit more per round, up to 16 digits. The line after
    // next adds 3, 30, 300 and so on for the trailing zeros.
    whole = whole * 10.0 - static_cast<double>(digits % 10);  // every digit count, mixed digits
    values.push_back(whole);
    values.push_back(std::pow(10.0, digits - 1) * 3.0);
  }
  // Walks over a copy, because push_back may move the vector's storage and would invalidate the
  // iterators of a loop over values itself.
  for (double value : std::vector<double>(values)) values.push_back(-value);
  for (double value : values) {
    char text[vond::kNumberTextCapacity];
    const int length = vond::FormatExponential(value, text);
    // The text is built from the returned length, so a wrong length shows up as a difference just
    // like a wrong digit.
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), PrintfExponential(value)) << value;
  }
}

TEST(NumericDto, ParsesNumbersNonDecimalsAndKeywords) {
  struct Case {
    std::string text;
    std::string outcome;
    int32_t kind;
    double value;
  };
  // A keyword counts in its short or long form, in either case; "MAXI" lies between the two and is
  // refused. 9.9E37 as a number turns into the infinity kind, but 9.91E37 is refused although the
  // keyword NAN is accepted. #HFFFFFFFF fills all 32 bits and reads as signed -1. After a failure
  // the kind is kNan.
  const Case cases[] = {
      {"12.5", "ok", NumericDto::kNumber, 12.5},
      {"max", "ok", NumericDto::kMaximum, 0},
      {"Maximum", "ok", NumericDto::kMaximum, 0},
      {"MAX", "ok", NumericDto::kMaximum, 0},
      {"MIN", "ok", NumericDto::kMinimum, 0},
      {"def", "ok", NumericDto::kDefault, 0},
      {"UP", "ok", NumericDto::kUp, 0},
      {"down", "ok", NumericDto::kDown, 0},
      {"NAN", "ok", NumericDto::kNan, 9.91E37},
      {"INF", "ok", NumericDto::kInfinity, 9.9E37},
      {"ninfinity", "ok", NumericDto::kNegInfinity, -9.9E37},
      {"9.9E37", "ok", NumericDto::kInfinity, 9.9E37},
      {"-9.9E37", "ok", NumericDto::kNegInfinity, -9.9E37},
      {"#HFF", "ok", NumericDto::kNumber, 255},
      {"#HFFFFFFFF", "ok", NumericDto::kNumber, -1},
      {"MAXI", "error -120 Unrecognized numeric character data", NumericDto::kNan, 9.91E37},
      {"MAXIMUMS", "error -120 Unrecognized numeric character data", NumericDto::kNan, 9.91E37},
      {"MINIMUMMIN", "error -120 Unrecognized numeric character data", NumericDto::kNan, 9.91E37},
      {"9.91E37", "error -120 Number exceeds device capabilities", NumericDto::kNan, 9.91E37},
      {"'x'", "mismatch -104 Unrecognized numeric data", NumericDto::kNan, 9.91E37},
      {"#H", "error -120 Unexpected termination", NumericDto::kNan, 9.91E37},
  };
  for (const Case& c : cases) {
    // Starts as the number 3.0, so a failed parse that left the old content in place would be
    // caught by the kind check.
    NumericDto dto(3.0, NrfDto::kExponentialFormat);
    const auto outcome = ParseText(dto, c.text);
    EXPECT_EQ(Outcome(outcome.info), c.outcome) << c.text;
    EXPECT_EQ(dto.GetKind(), c.kind) << c.text;
    dto.CheckInvariants();
    // GetDouble asserts for other kinds, so the value column is compared for plain numbers alone.
    if (c.kind == NumericDto::kNumber) {
      double value = 0;
      dto.GetDouble(value);
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// Numbers dropped by one command lend their storage to the next: a number
// made after others were dropped, on this thread or on another, starts as a
// new one (NAN, no unit), and values of many numbers alive at once stay apart.
TEST(NumericDto, NumbersMadeAfterDroppedOnesStartNew) {
  auto churn = [] {
    for (int round = 0; round < 3; ++round) {
      // Keeps 40 numbers alive together and reads them after the last one was made, so two that
      // shared storage would show a wrong value.
      std::vector<NumericDto*> alive;
      for (int i = 0; i < 40; ++i) {
        auto* number = new NumericDto(static_cast<double>(i), NrfDto::kIntegerFormat);
        alive.push_back(number);
      }
      for (int i = 0; i < 40; ++i) {
        double value = -1.0;
        alive[static_cast<std::size_t>(i)]->GetDouble(value);
        EXPECT_EQ(value, static_cast<double>(i));
      }
      for (NumericDto* number : alive) delete number;
      // Uses the nothrow form of new here and the plain form above, so both ways of allocating
      // meet storage that was dropped before.
      auto* fresh = new (std::nothrow) NumericDto();
      // A fatal assertion leaves the lambda and not the test, so the later runs still take place.
      ASSERT_NE(fresh, nullptr);
      EXPECT_EQ(fresh->GetKind(), NumericDto::kNan);
      EXPECT_EQ(fresh->GetUnit(), nullptr);
      delete fresh;
    }
  };
  // Runs here, then on a second thread, then here again, so dropped numbers exist before the
  // second and third run. The join comes before the last run, so the two threads do not run churn
  // at the same time.
  churn();
  std::thread other(churn);
  other.join();
  churn();
}

// Unit values dropped by one command lend their storage to the next: one
// made after others were dropped, on this thread or another, has only its
// own names and no unit chosen, even where a dropped one had read a unit.
TEST(SuffixDto, UnitsMadeAfterDroppedOnesStartNew) {
  auto churn = [] {
    std::vector<SuffixDto*> alive;
    for (int i = 0; i < 40; ++i) {
      // The order of the two names alternates, so an object that kept the names of an earlier one
      // would show the wrong name at index 0.
      auto* unit = new (std::nothrow) SuffixDto(i % 2 == 0 ? "HZ" : "V", i % 2 == 0 ? "V" : "HZ");
      ASSERT_NE(unit, nullptr);
      // KHZ selects HZ whether it is the first or the second name, which leaves a chosen unit and
      // a multiplier of 1000 in each object before it is dropped.
      ASSERT_EQ(Outcome(ParseText(*unit, "KHZ").info), "ok");
      alive.push_back(unit);
    }
    for (int i = 0; i < 40; ++i) {
      EXPECT_STREQ(alive[static_cast<std::size_t>(i)]->UnitName(0), i % 2 == 0 ? "HZ" : "V");
      EXPECT_EQ(alive[static_cast<std::size_t>(i)]->GetMultiplier(), 1e3);
    }
    for (SuffixDto* unit : alive) delete unit;
    // The dropped units had two names and a selection. This one has a single name, so a count of
    // 2, an index other than -1 or a multiplier of 1000 would be left over from them.
    auto* fresh = new SuffixDto("OHM");
    EXPECT_EQ(fresh->UnitCount(), 1);
    EXPECT_STREQ(fresh->UnitName(0), "OHM");
    EXPECT_EQ(fresh->SelectedUnit(), -1);
    EXPECT_EQ(fresh->GetMultiplier(), 1.0);
    delete fresh;
  };
  churn();
  std::thread other(churn);
  other.join();
}

TEST(NumericDto, ReadingAKeywordAsANumberIsAParameterError) {
  NumericDto dto;
  ASSERT_EQ(Outcome(ParseText(dto, "MAX").info), "ok");
  vond::EeInfo info;
  // The 7 must survive: ReadNumber returns false and leaves its output untouched when the value is
  // a keyword.
  double value = 7;
  EXPECT_FALSE(dto.ReadNumber(value, info));
  EXPECT_TRUE(info.IsError());
  EXPECT_EQ(info.GetCode(), -141);
  EXPECT_EQ(value, 7);

  // Parsing again into the same object replaces MAX with a number, and the successful read clears
  // the -141 still held in info. The integer overload rounds the half away from zero, 255.5 to
  // 256.
  ASSERT_EQ(Outcome(ParseText(dto, "255.5").info), "ok");
  int32_t rounded = 0;
  EXPECT_TRUE(dto.ReadNumber(rounded, info));
  EXPECT_TRUE(info.IsOk());
  EXPECT_EQ(rounded, 256);
}

// The reader handlers use: whatever a controller sends, an error and no
// value, never an internal fault.
TEST(NumericDto, HandlersReadParametersThroughTheCheckedReader) {
  NumericDto number(2.5, NrfDto::kExponentialFormat);
  NumericDto keyword;
  keyword.SetKind(NumericDto::kMinimum);
  NumericDto infinity;
  infinity.SetKind(NumericDto::kInfinity);
  vond::StringDto text("abc", 3, true, true);
  vond::DtoList parameters;
  vond::EeInfo info;
  // The casts give the braced list a single element type; the four addresses have three different
  // types without them.
  for (vond::BaseDto* value : {static_cast<vond::BaseDto*>(&number), static_cast<vond::BaseDto*>(&keyword),
                               static_cast<vond::BaseDto*>(&infinity), static_cast<vond::BaseDto*>(&text)}) {
    parameters.Add(value, info);
  }
  struct Case {
    int32_t index;
    int32_t code;  // 0: read
    double value;
  };
  // Index 1 and 2 are numeric values that hold no plain number and give -141, index 3 is a string
  // and gives -104. Index 4, one past the end, and -1 both count as a missing parameter, -109.
  const Case cases[] = {{0, 0, 2.5}, {1, -141, 0}, {2, -141, 0}, {3, -104, 0}, {4, -109, 0}, {-1, -109, 0}};
  for (const Case& c : cases) {
    // -7 is none of the expected results, so it shows whether a failed read wrote to its output.
    double value = -7;
    int32_t rounded = -7;
    EXPECT_EQ(vond::ReadNumberParameter(parameters, c.index, value, info), c.code == 0) << c.index;
    EXPECT_EQ(c.code == 0 ? 0 : info.GetCode(), c.code) << c.index;
    EXPECT_EQ(info.IsError(), c.code != 0) << c.index;
    EXPECT_EQ(value, c.code == 0 ? c.value : -7) << c.index;
    EXPECT_EQ(vond::ReadNumberParameter(parameters, c.index, rounded, info), c.code == 0) << c.index;
    // The same 2.5 read as an integer is rounded to 3.
    EXPECT_EQ(rounded, c.code == 0 ? 3 : -7) << c.index;
  }
  // The values live on this stack frame, so the list is emptied while they still exist.
  parameters.Clear();
}

// GetDouble treats a keyword as a programming error and ends the process, which is why parameters
// from a controller go through ReadNumber or ReadNumberParameter. EXPECT_DEATH runs the statement
// in a child process, and gtest runs suites whose names end in DeathTest first.
TEST(NumericDtoDeathTest, ReadingAKeywordDirectlyIsAnInternalFault) {
  NumericDto dto;
  dto.SetKind(NumericDto::kMaximum);
  double value = 0;
  EXPECT_DEATH(dto.GetDouble(value), "assert failed: kind_ == kNumber");
}

TEST(NumericDto, StartsAsNanAndWritesItsKinds) {
  NumericDto empty;
  EXPECT_TRUE(empty.IsNan());
  // A number that was never set is written as 9.91E37, the same text as a NaN given as a value.
  EXPECT_EQ(Written(empty), "9.91E+037");
  NumericDto infinity;
  infinity.SetKind(NumericDto::kNegInfinity);
  EXPECT_EQ(Written(infinity), "-9.9E+037");
  NumericDto integer(41.5, NrfDto::kIntegerFormat);
  EXPECT_EQ(Written(integer), "42");
  integer.CheckInvariants();
}

TEST(NonDecimalDto, ParsesDigitsOfItsBase) {
  struct Case {
    std::string text;
    std::string outcome;
    int32_t value;
    std::string rest;
  };
  // Reading stops at the first character that is no digit of the base: "#Q178" gives 1 * 8 + 7 =
  // 15 and leaves the 8. Just the low 32 bits are kept, so the leading 1 of "#H123456789" drops
  // out. Without a known base letter the text is handed back as a mismatch, but once the letter is
  // accepted a missing digit is an error and "#H" stays consumed.
  const Case cases[] = {
      {"#HFF", "ok", 255, "<2>"},
      {"#hff", "ok", 255, "<2>"},
      {"#B101", "ok", 5, "<2>"},
      {"#Q17", "ok", 15, "<2>"},
      {" #Q178", "ok", 15, "8<2>"},
      {"#H1FFFFFFFF", "ok", -1, "<2>"},
      {"#H123456789", "ok", 0x23456789, "<2>"},
      {"#H", "error -120 Unexpected termination", 0, "<2>"},
      {"#HG", "error -120 Unexpected termination", 0, "G<2>"},
      {"#X1", "mismatch -120 Invalid character after number sign", 0, "#X1<2>"},
      {"#", "mismatch -120 Unexpected termination", 0, "#<2>"},
      {"#;", "mismatch -120 Unexpected termination", 0, "#;<2>"},
      {"12", "mismatch -104 Unrecognized non-decimal data", 0, "12<2>"},
  };
  for (const Case& c : cases) {
    NonDecimalDto dto;
    const auto outcome = ParseText(dto, c.text);
    EXPECT_EQ(Outcome(outcome.info), c.outcome) << c.text;
    EXPECT_EQ(outcome.rest, c.rest) << c.text;
    // The value is read after failures too and must then be 0, not the -7 set here.
    int32_t value = -7;
    dto.GetValue(value);
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(NonDecimalDto, AnUngettableNumberSignMakesTheMismatchAnError) {
  vondtest::ScriptedDevice driver;
  // To see the X the parser has to take the '#' first. If the driver will not take it back, no
  // other type can read the text from its start, so the result becomes an error; the same input is
  // a mismatch in the table above.
  driver.acceptPushBack = false;
  driver.FeedText("#X");
  NonDecimalDto dto;
  vond::EeInfo info;
  dto.Parse(driver, info, nullptr);
  EXPECT_EQ(Outcome(info), "error -120 Invalid character after number sign");
}

TEST(NonDecimalDto, WritesItsBase) {
  struct Case {
    int32_t base;
    uint32_t value;
    std::string text;
  };
  // Binary is padded to 16 digits but not cut to them: 0x1ffff has 17 bits and is written with 17
  // digits. Octal and hexadecimal get no leading zeros.
  const Case cases[] = {{16, 31, "#H1F"},
                        {2, 5, "#B0000000000000101"},
                        {2, 0x1ffff, "#B11111111111111111"},
                        {8, 8, "#Q10"},
                        {16, 0, "#H0"},
                        {16, 0xffffffff, "#HFFFFFFFF"}};
  for (const Case& c : cases) {
    NonDecimalDto dto(c.base, c.value);
    EXPECT_EQ(Written(dto), c.text);
  }
}

// A number with units: the unit objects of the command table's lists.
TEST(SuffixDto, ScalesTheNumberByItsMultiplier) {
  // The meaning of M depends on the unit: 10MHZ is 10E6, but 10MV is 0.01 and -3MDB is -3E-3. MA
  // is mega in either spelling. Known letters in front of a unit that form no multiplier give
  // -102, text that ends in no known unit gives -130, and the 13 letters give -134. A number
  // without a suffix is accepted and has no unit.
  struct Case {
    const char* units;  // "HZ", "V" or "DB|DBM"
    std::string text;
    std::string outcome;
    double value;
    const char* unit;  // the selected unit, null for none
  };
  // The value of an error case is NAN whatever was read before the error.
  const Case cases[] = {
      {"HZ", "10MHZ", "ok", 10E6, "HZ"},
      {"HZ", "10mhz", "ok", 10E6, "HZ"},
      {"HZ", "10MAHZ", "ok", 10E6, "HZ"},
      {"HZ", "10KHZ", "ok", 10E3, "HZ"},
      {"HZ", "10 khz", "ok", 10E3, "HZ"},
      {"HZ", "10HZ", "ok", 10, "HZ"},
      {"HZ", "5EXHZ", "ok", 5E18, "HZ"},
      {"HZ", "10", "ok", 10, nullptr},
      {"HZ", "10;", "ok", 10, nullptr},
      {"V", "10MV", "ok", 0.01, "V"},
      {"V", "10UV", "ok", 10E-6, "V"},
      {"V", "10XV", "error -102 Invalid Suffix Multiplier", 10, nullptr},
      {"HZ", "10MKHZ", "error -102 Invalid Suffix Multiplier", 10, nullptr},
      {"V", "10Q", "error -130 Unrecognized suffix", 10, nullptr},
      {"V", "10ABCDEFGHIJKLM", "error -134 Too many characters in suffix", 10, nullptr},
      {"DB|DBM", "-3DBM", "ok", -3, "DBM"},
      {"DB|DBM", "-3DB", "ok", -3, "DB"},
      {"DB|DBM", "-3MDB", "ok", -3E-3, "DB"},
  };
  for (const Case& c : cases) {
    // Two names go to the two-argument constructor; the "DB|DBM" text is a label of this table and
    // is not parsed by SuffixDto.
    auto* unit = std::string(c.units) == "DB|DBM" ? new SuffixDto("DB", "DBM") : new SuffixDto(c.units);
    unit->MarkTransient();
    NumericDto dto(0.0, NrfDto::kExponentialFormat);
    dto.MarkTransient();
    vond::EeInfo bindInfo;
    vondtest::ScriptedDevice binder;
    // Acquire here and ClearBusy at the end of the loop bracket the use of the number in each
    // case.
    dto.Acquire(binder, bindInfo);
    const auto outcome = ParseText(dto, c.text, unit);
    EXPECT_EQ(Outcome(outcome.info), c.outcome) << c.text;
    if (outcome.info.IsOk()) {
      double value = 0;
      dto.GetDouble(value);
      // The tolerance is relative because factors such as 1E-3 and 1E-6 have no exact double, so
      // the product may differ from the literal in its last digits.
      EXPECT_NEAR(value, c.value, std::fabs(c.value) * 1e-12) << c.text;
    } else {
      // The number in front of a bad suffix was already read, as the 10 of "10XV", and must still
      // not survive the error.
      EXPECT_TRUE(dto.IsNan()) << c.text;
    }
    if (c.unit == nullptr) {
      EXPECT_EQ(dto.GetUnit(), nullptr) << c.text;
    } else {
      ASSERT_NE(dto.GetUnit(), nullptr) << c.text;
      EXPECT_TRUE(dto.GetUnit()->IsUnit(c.unit)) << c.text;
      // While the number refers to its unit, the unit is held as busy.
      EXPECT_TRUE(dto.GetUnit()->IsBusy()) << c.text;
    }
    dto.CheckInvariants();
    // Resetting the value must also let go of the unit, whichever way the parse ended.
    dto.ResetValue();
    EXPECT_EQ(dto.GetUnit(), nullptr);
    dto.ClearBusy();
  }
}

TEST(SuffixDto, AloneReportsNoSuffixAsAMismatch) {
  SuffixDto unit("S", "HZ");
  // Read on its own, a missing suffix is a mismatch, whereas a number that has this object as its
  // unit accepts the same absence.
  EXPECT_EQ(Outcome(ParseText(unit, "5").info), "mismatch -130 Unrecognized suffix");
  EXPECT_EQ(unit.SelectedUnit(), -1);
  EXPECT_EQ(Outcome(ParseText(unit, "ms").info), "ok");
  // Unit names compare without regard to case, and just the selected one matches, although HZ is
  // also known to this object.
  EXPECT_TRUE(unit.IsUnit("s"));
  EXPECT_FALSE(unit.IsUnit("HZ"));
  EXPECT_EQ(unit.GetMultiplier(), 1E-3);
  EXPECT_EQ(Written(unit), "MS");
  EXPECT_EQ(Outcome(ParseText(unit, "MHZ").info), "ok");
  // Milli is written back as M, but mega as MA even though the input was "MHZ". The written form
  // does not depend on the unit to be understood, and reading "MAHZ" gives the same multiplier.
  // The second parse also replaces the selection of S made by the first.
  EXPECT_EQ(Written(unit), "MAHZ");
  unit.CheckInvariants();
}

}  // namespace
