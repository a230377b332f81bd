/*
 * Checks the digit text of IntToBin and its cut to a maximum length.
 */
#include "cmn/int_to_bin.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(IntToBin, Digits) {
  struct Case {
    int32_t value, digits;
    const char* text;
  };
  // An odd negative remainder is written as "-1", two characters for one digit: -5 leaves -1, 0,
  // -1, hence "0-10-1" with one zero in front.
  const Case cases[] = {
      {5, 8, "00000101"},
      {5, 2, "01"},
      {-1, 3, "00-1"},
      {-5, 4, "0-10-1"},
      {0, 3, "000"},
      {7, 0, ""},
      {7, -3, ""},
      {INT_MAX, 32, "01111111111111111111111111111111"},
      {1, 40, "0000000000000000000000000000000000000001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cmn::IntToBin(c.value, c.digits, 1023), c.text) << c.value << " " << c.digits;
  }
}

TEST(IntToBin, TextIsCutToTheRoom) {
  const std::string text = cmn::IntToBin(1, INT_MAX, 1023);
  ASSERT_EQ(text.size(), 1023u);
  EXPECT_EQ(text.find_first_not_of('0'), std::string::npos);  // the start of the text
  // The full text "0000-1" loses its end, not its start.
  EXPECT_EQ(cmn::IntToBin(-1, 5, 4), "0000");
  EXPECT_EQ(cmn::IntToBin(-1, 1, 1), "-");
}

}  // namespace
