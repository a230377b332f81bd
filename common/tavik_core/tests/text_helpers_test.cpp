/*
 * Checks the small text, colour-name and rounding helpers, mostly through tables of inputs and
 * expected results. The cases concentrate on the edges: absent separators, empty text, numbers
 * beyond 32 bits, ties and NaN. The helpers keep no state between the calls shown, so the tests
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tavik/color_names.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace {

TEST(Split, FirstAndLastSeparator) {
  // SplitFirst moves the text before the first separator into part, SplitLast the text after the
  // last one; the text variable keeps the rest. With no separator found, part takes everything and
  // the text becomes empty.
  const struct {
    bool last;
    const char* text;
    const char* separator;
    const char* part;
    const char* rest;
  } cases[] = {
      {false, "INT,1,20", ",", "INT", "1,20"},
      {false, "abc", ",", "abc", ""},
      {false, ",x", ",", "", "x"},
      {false, "a::b::c", "::", "a", "b::c"},
      {false, "abc", "", "abc", ""},
      {true, "Marker1:X:_Step_", ":", "_Step_", "Marker1:X"},
      {true, "abc", ":", "abc", ""},
      {true, "a:", ":", "", "a"},
      {true, "a::b::c", "::", "c", "a::b"},
  };
  for (const auto& c : cases) {
    // The stale value shows that part is overwritten even when the result is empty, as for ",x".
    std::string text = c.text, part = "stale";
    if (c.last)
      tavik::SplitLast(text, c.separator, part);
    else
      tavik::SplitFirst(text, c.separator, part);
    EXPECT_EQ(part, c.part) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

TEST(TextHelpers, LastPosReplaceCharIsoSpace) {
  // Positions count from 1, which leaves 0 to mean not found; an empty search text is not found
  // either.
  EXPECT_EQ(tavik::LastPos(":", "a:b:c"), 4);
  EXPECT_EQ(tavik::LastPos("ab", "abxab"), 4);
  EXPECT_EQ(tavik::LastPos("X", "abc"), 0);
  EXPECT_EQ(tavik::LastPos("a", "A"), 0);
  EXPECT_EQ(tavik::LastPos("", "abc"), 0);
  EXPECT_EQ(tavik::LastPos("a", ""), 0);
  EXPECT_EQ(tavik::ReplaceChar("12:00 01", ' ', '@'), "12:00@01");
  EXPECT_EQ(tavik::ReplaceChar("  7", ' ', '0'), "007");

  // A space already present is not recognised, so "10 kHz" gets a second one, and "+3.0e3" is
  // split before its exponent.
  const struct {
    const char* in;
    const char* out;
  } spacing[] = {{"10kHz", "10 kHz"}, {"-1.5dB", "-1.5 dB"}, {"kHz", "kHz"},
                 {"125", "125"},      {"10 kHz", "10  kHz"}, {"", ""},
                 {"+3.0e3", "+3.0 e3"}, {" x", "  x"}};
  for (const auto& c : spacing) EXPECT_EQ(tavik::IsoSpace(c.in), c.out) << c.in;
}

TEST(MatchWildcardIndex, NumberInPlaceOfTheStar) {
  // The result is the number standing at the star, 0 for a plain match or no number, and -1 for a
  // mismatch or a number too large. In "A**B" only the first star takes a number; the second is
  // literal.
  const struct {
    const char* name;
    const char* pattern;
    int32_t expected;
  } cases[] = {
      {"Marker2", "Marker*", 2},
      {"marker12:x", "Marker*:X", 12},
      {"Marker", "Marker*", 0},
      {"MarkerA", "Marker*", -1},
      {"Marker2", "Marker2", 0},
      {"MARKER2", "marker2", 0},
      {"Marker3", "Marker2", -1},
      {"Marker$1F", "Marker*", 31},
      {"Marker-3", "Marker*", -3},
      {"Marker2:Y", "Marker*:X", -1},
      {"Mark", "Marker*", -1},
      {"Trace2:Z", "Trace*:Z", 2},
      {"A*B", "A**B", 0},
      {"A5*B", "A**B", 5},
      {"Marker99999999999", "Marker*", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tavik::MatchWildcardIndex(c.name, c.pattern), c.expected)
        << c.name << " / " << c.pattern;
}

TEST(TextToInt, DecimalAndDollarHexadecimal) {
  // The default -9 differs from the valid results here, so a fallback cannot pass for a parsed
  // number.
  EXPECT_EQ(tavik::StrToIntDef("42", -9), 42);
  EXPECT_EQ(tavik::StrToIntDef(" -42", -9), -42);
  EXPECT_EQ(tavik::StrToIntDef("$ff", -9), 255);
  // Eight hexadecimal digits fill all 32 bits and are read as two's complement, hence -1.
  EXPECT_EQ(tavik::StrToIntDef("$FFFFFFFF", -9), -1);
  EXPECT_EQ(tavik::StrToIntDef("2147483647", -9), 2147483647);
  EXPECT_EQ(tavik::StrToIntDef("-2147483648", -9), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(tavik::StrToIntDef("2147483648", -9), -9);
  // A leading space is accepted above, but a trailing one makes the text invalid.
  EXPECT_EQ(tavik::StrToIntDef("12 ", -9), -9);
  EXPECT_EQ(tavik::StrToIntDef("", -9), -9);
  EXPECT_EQ(tavik::StrToIntDef("$", -9), -9);
  EXPECT_EQ(tavik::StrToIntDef("0x10", -9), -9);
}

TEST(ColorNames, IdentAndName) {
  EXPECT_EQ(tavik::ColorIdentToName("clRed"), "Red");
  EXPECT_EQ(tavik::ColorIdentToName("Red"), "Red");
  // The prefix is matched with regard to case, so only a lower-case "cl" is removed.
  EXPECT_EQ(tavik::ColorIdentToName("CLRed"), "CLRed");
  EXPECT_EQ(tavik::ColorIdentToName("$00FF00"), "$00FF00");
  EXPECT_EQ(tavik::ColorNameToIdent("Red"), "clRED");
  EXPECT_EQ(tavik::ColorNameToIdent(" navy "), "clNAVY");
  // An existing prefix is not detected: the name is upper-cased and gets another "cl".
  EXPECT_EQ(tavik::ColorNameToIdent("clRed"), "clCLRED");
  EXPECT_EQ(tavik::ColorNameToIdent("$00FF00"), "$00FF00");
  // Numeric text comes back untouched, spaces included, whereas names are trimmed.
  EXPECT_EQ(tavik::ColorNameToIdent(" 12 "), " 12 ");
  EXPECT_EQ(tavik::ColorNameToIdent(""), "");
}

TEST(Rounding, FloorChecked) {
  const struct {
    long double x;
    int32_t expected;
  } cases[] = {{-0.5L, -1}, {0.5L, 0}, {-1, -1}, {2147483647.9L, 2147483647},
               {-2147483648.0L, std::numeric_limits<int32_t>::min()}, {-3.0000001L, -4}};
  for (const auto& c : cases) EXPECT_EQ(tavik::FloorChecked(c.x), c.expected);
  // The range check applies to the floor: -2147483648.5 floors to -2147483649 and overflows, while
  // 2147483647.9 above still fits.
  for (long double bad : {2147483648.0L, -2147483648.5L, 1e30L, (long double)NAN}) {
    try {
      tavik::FloorChecked(bad);
      ADD_FAILURE() << "no overflow for " << static_cast<double>(bad);
    } catch (const tavik::IntOverflow& e) {
      EXPECT_STREQ(e.what(), "IntOverflow");
    }
  }
}

TEST(Rounding, HalfAwayAndHalfEven) {
  // Values beyond 32 bits saturate and NaN gives 0, unlike FloorChecked. The value just under 0.5
  // catches rounding by adding 0.5 in double, where the sum would become 1.
  const struct {
    long double x;
    int32_t away;
    int32_t even;
  } cases[] = {
      {2.5L, 3, 2},     {-2.5L, -3, -2},  {-0.5L, -1, 0},   {0.49L, 0, 0},
      {0.5L, 1, 0},     {1.5L, 2, 2},     {0.49999999999999994L, 0, 0},
      {-1.2L, -1, -1},  {3e10L, 2147483647, 2147483647}, {-3e10L, -2147483647 - 1, -2147483647 - 1},
      {(long double)NAN, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tavik::RoundHalfAway(c.x), c.away) << static_cast<double>(c.x);
    EXPECT_EQ(tavik::RoundHalfEven(c.x), c.even) << static_cast<double>(c.x);
  }
}

}  // namespace
