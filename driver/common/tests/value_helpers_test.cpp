#include "driver/value_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "tavik/rounding.h"

namespace driver {
namespace {

TEST(ValueHelpers, ComparisonsUseTheirTolerance) {
  struct Case {
    int (*compare)(double, double);
    double a, b;
    int expected;
  };
  const Case cases[] = {
      {CompareCoarse, 20e6, 20e6 + 0.005, 0}, {CompareCoarse, 20e6, 20e6 + 0.02, 1},
      {CompareCoarse, 20e6 + 0.02, 20e6, -1}, {CompareNano, 1e-6, 1e-6 + 1e-9, 0},
      {CompareNano, 1e-6, 1e-6 + 3e-9, 1},    {CompareNano, 1e-6 + 3e-9, 1e-6, -1},
      {CompareFine, 1.0, 1.00005, 0},         {CompareFine, 1.0, 1.0002, 1},
      {CompareFine, 1.0002, 1.0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.compare(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(ValueHelpers, CheckedRounding) {
  struct Case {
    double x;
    int32_t ceil;
  };
  for (const Case& c : {Case{2.0, 2}, Case{2.1, 3}, Case{-2.5, -2}, Case{-0.5, 0}, Case{2147483646.5, 2147483647}})
    EXPECT_EQ(CeilChecked(c.x), c.ceil) << c.x;
  for (double x : {3e9, -3e9, 2147483647.5, std::nan("")}) EXPECT_THROW(CeilChecked(x), tavik::IntOverflow) << x;

  EXPECT_EQ(TruncChecked(-1.5), 4294967295u);
  EXPECT_EQ(TruncChecked(4294967295.75), 4294967295u);
  EXPECT_EQ(TruncChecked(-4294967296.5), 0u);
  EXPECT_EQ(TruncChecked(7.9), 7u);
  for (double x : {5e9, 4294967296.0, -4294967297.0}) EXPECT_THROW(TruncChecked(x), tavik::IntOverflow) << x;
  try {
    TruncChecked(5e9);
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "IntOverflow");
  }
}

TEST(ValueHelpers, DivideNanoCountsWholeNanoseconds) {
  EXPECT_EQ(DivideNano(1e-3, 2.5e-3), 2);
  EXPECT_EQ(DivideNano(1e-9, 1.0), 1000000000);
  EXPECT_EQ(DivideNano(3e-9, -10e-9), -3);
  EXPECT_EQ(DivideNano(4e-9, -10e-9), -2);  // toward zero, not down
  EXPECT_THROW(DivideNano(0.4e-9, 1.0), std::domain_error);
}

// Day numbers of the date-time type as its own documentation gives them.
TEST(ValueHelpers, DateTimeTextOfKnownDayNumbers) {
  struct Case {
    double t;
    const char* text;
  };
  const Case cases[] = {
      {0, "1899/12/30 0:00:00"},     {2, "1900/01/01 0:00:00"},      {2.75, "1900/01/01 18:00:00"},
      {-1.25, "1899/12/29 6:00:00"}, {35065, "1996/01/01 0:00:00"},  {36526.5, "2000/01/01 12:00:00"},
      {37716 + (6 * 3600 + 7 * 60 + 8) / 86400.0, "2003/04/05 6:07:08"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateTimeToText(c.t), c.text) << c.t;
    EXPECT_NEAR(TextToDateTime(c.text), c.t, 1e-8) << c.text;
  }
  EXPECT_EQ(DateTimeToText(std::nan("")), "");
}

TEST(ValueHelpers, TextToDateTimeTriesEachFormatAndFoldsTheNineties) {
  const double t = TextToDateTime("2003/04/05 6:07:08");
  EXPECT_NEAR(t, 37716.254953703, 1e-8);
  EXPECT_EQ(TextToDateTime("2003.04.05 6:07:08"), t);
  EXPECT_EQ(TextToDateTime("  2003/4/5  6:07:08 "), t);
  EXPECT_EQ(DateTimeToText(TextToDateTime("2095/04/05 1:02:03")), "1995/04/05 1:02:03");
  EXPECT_EQ(DateTimeToText(TextToDateTime("4/5/95 1:02:03")), "1995/04/05 1:02:03");
  EXPECT_EQ(DateTimeToText(TextToDateTime("12/31/2089")), "2089/12/31 0:00:00");
  for (const char* bad : {"", "yesterday", "2003/13/05", "2003/02/30 1:00:00", "2003/04/05 25:00:00", "1/2/3/4"})
    EXPECT_EQ(TextToDateTime(bad), 0) << bad;
}

}  // namespace
}  // namespace driver
