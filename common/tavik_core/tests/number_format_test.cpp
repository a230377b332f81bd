#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "golden_table.h"
#include "tavik/locale_fix.h"
#include "tavik/number_format.h"

namespace {

using tavik_test::DoubleFromBits;
using tavik_test::ReadGoldenTable;

// Columns: picture, value bits, value, expected, library answer, note.
TEST(FormatFloat, MatchesGoldenTable) {
  auto rows = ReadGoldenTable("format_float.tsv");
  ASSERT_GT(rows.size(), 500u);
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(tavik::FormatFloat(r[0], DoubleFromBits(r[1])), r[3])
        << "picture '" << r[0] << "' value " << r[2] << " (" << r[5] << ")";
  }
}

// Columns: value bits, value, expected, library answer, note.
TEST(FloatToStr, MatchesGoldenTable) {
  auto rows = ReadGoldenTable("float_to_str.tsv");
  ASSERT_GT(rows.size(), 30u);
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(tavik::FloatToStr(DoubleFromBits(r[0])), r[2]) << "value " << r[1];
  }
}

// Columns: text, expected ("fail" or "ok <double bits>"), library answer, note.
TEST(TextToFloat, MatchesGoldenTable) {
  auto rows = ReadGoldenTable("text_to_float.tsv");
  ASSERT_GT(rows.size(), 30u);
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 4u);
    auto value = tavik::TextToFloat(r[0]);
    if (r[1] == "fail") {
      EXPECT_FALSE(value.has_value()) << "'" << r[0] << "' (" << r[3] << ")";
      continue;
    }
    ASSERT_TRUE(value.has_value()) << "'" << r[0] << "'";
    double expected = DoubleFromBits(r[1].substr(3));
    EXPECT_EQ(static_cast<double>(*value), expected) << "'" << r[0] << "'";
    EXPECT_EQ(std::signbit(*value), std::signbit(expected)) << "'" << r[0] << "'";
  }
}

TEST(FormatFloat, LongPicturesAndManyDigits) {
  // More decimals than a double carries: at most 17 significant digits.
  EXPECT_EQ(tavik::FormatFloat("0.####################", 0.1), "0.10000000000000001");
  EXPECT_EQ(tavik::FormatFloat(std::string(300, '0'), 1.0), std::string(299, '0') + "1");
}

}  // namespace

namespace {

TEST(FixLocaleFormats, PutsNumericFormattingBackToC) {
  ASSERT_NE(std::setlocale(LC_NUMERIC, "C.UTF-8"), nullptr);
  tavik::FixLocaleFormats();
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

}  // namespace
