#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tavik/key_codes.h"

namespace tavik {
namespace {

TEST(KeyCodes, TableHoldsEveryKeyOnceWithItsCode) {
  std::set<std::string> names;
  std::set<int32_t> codes;
  size_t secondNames = 0;
  for (const KeyCodeRow& row : KeyCodeTable()) {
    names.insert(std::string(row.name));
    codes.insert(row.code);
    if (row.name.starts_with("KEY_LUX_")) ++secondNames;
  }
  EXPECT_EQ(KeyCodeTable().size(), 74u);
  EXPECT_EQ(names.size(), KeyCodeTable().size());
  // Only the persistence display's second names share a code.
  EXPECT_EQ(secondNames, 5u);
  EXPECT_EQ(codes.size(), KeyCodeTable().size() - secondNames);
  EXPECT_EQ(KeyCodeTable().front().name, "KEY_FREQUENCY_CHANNEL");
  EXPECT_EQ(KeyCodeTable().back().name, "KEY_ESC_HELP");
  // The keypad as laid out on the front panel: 7 8 9 / 4 5 6 / 1 2 3 / 0.
  const int32_t keypad[] = {231, 241, 251, 232, 242, 252, 233, 243, 253, 234};
  const int digits[] = {7, 8, 9, 4, 5, 6, 1, 2, 3, 0};
  for (size_t i = 0; i < std::size(keypad); ++i) EXPECT_EQ(DigitOfKey(keypad[i]), digits[i]) << keypad[i];
  EXPECT_EQ(DigitOfKey(KEY_PERIOD), -1);
  EXPECT_EQ(SoftKeyOfCode(312), 1);
  EXPECT_EQ(SoftKeyOfCode(319), 8);
  EXPECT_EQ(SoftKeyOfCode(311), 0);
}

TEST(KeyCodes, KnobAccelerationLivesInBits16To20) {
  const struct {
    int32_t code, key, acceleration;
  } kRows[] = {
      {222, 222, 1},
      {(3 << 16) | 212, 212, 3},
      {(31 << 16) | 222, 222, 31},
      {(32 << 16) | 222, 222, 1},  // bit 21 is not part of it
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(KnobKey(row.code), row.key) << row.code;
    EXPECT_EQ(KnobAcceleration(row.code), row.acceleration) << row.code;
  }
  EXPECT_EQ(KnobCode(KEY_SCROLL_UP, 3), (3 << 16) | 222);
}

}  // namespace
}  // namespace tavik
