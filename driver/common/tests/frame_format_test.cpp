#include <gtest/gtest.h>

#include <cmath>

#include "driver/frame_format.h"

namespace {

using driver::FrameAttr;
using driver::SampleScaling;

uint32_t Word(int16_t i, int16_t q) { return (uint32_t(uint16_t(i)) << 16) | uint16_t(q); }

// Validity is stored as -1 for valid and 0 for invalid.
FrameAttr Attr(bool iValid, bool qValid) {
  FrameAttr attr;
  attr.iValid = iValid ? -1 : 0;
  attr.qValid = qValid ? -1 : 0;
  return attr;
}

// Case is ignored, and a name with fewer than five characters gives 0.
TEST(FrameFormat, LetterIsTheFifthCharacter) {
  EXPECT_EQ(driver::FormatLetter("TimeAmpl"), 'A');
  EXPECT_EQ(driver::FormatLetter("timei"), 'I');
  EXPECT_EQ(driver::FormatLetter("TimeBoth"), 'B');
  EXPECT_EQ(driver::FormatLetter("Time"), 0);
  EXPECT_EQ(driver::FormatLetter(""), 0);
}

TEST(FrameFormat, QuantitiesOfEdgeSamples) {
  const SampleScaling s{.iqScale = 0.5, .iOffset = 2, .qOffset = -3, .gainOffset = 7,
                        .referenceLevel = -10, .levelOffset = 1.5};
  const double floorDb = 10 * std::log10(0.5);
  const FrameAttr both = Attr(true, true), onlyI = Attr(true, false), none = Attr(false, false);
  const struct {
    char letter;
    uint32_t word;
    FrameAttr attr;
    double expected;
  } cases[] = {
      {'A', Word(2, -3), both, floorDb + 7 - 10 + 1.5},  // I' = Q' = 0: never minus infinity
      {'S', Word(2, -3), both, floorDb + 7},
      {'A', Word(5, 1), none, floorDb + 7 - 10 + 1.5},   // invalid: the floor value
      {'S', Word(5, 1), onlyI, floorDb + 7},
      {'A', Word(5, 1), both, 10 * std::log10(9.0 + 16.0) - 1.5},
      {'R', Word(5, 1), both, 25},
      {'R', Word(5, 1), onlyI, 0},
      {'P', Word(2, -2), both, 90},      // I' = 0, Q' = 1
      {'P', Word(1, -3), both, 180},     // I' = -1, Q' = 0
      {'P', Word(2, -4), both, -90},
      {'I', Word(5, 1), onlyI, 1.5},
      {'Q', Word(5, 1), onlyI, 0},
      {'Q', Word(5, 1), Attr(false, true), 2},
      {'N', Word(-32768, 1), onlyI, -32768},
      {'U', Word(5, -7), Attr(false, true), -7},
      {'U', Word(5, -7), onlyI, 0},
      {'X', Word(5, 1), both, 0},
      {0, Word(5, 1), both, 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(driver::SampleQuantity(c.letter, c.word, c.attr, s), c.expected, 1e-12)
        << c.letter << " " << std::hex << c.word;
}

TEST(FrameFormat, FrameCodeFromTriggerDistanceAndAttributeWord) {
  FrameAttr attr = Attr(true, false);
  // The low half alone is the distance, here 3.
  attr.triggerDistance = int32_t(0xFFFF0003);  // high half: after the trigger
  // This sets bit 4 and leaves 100 in the bits above it, so the code is 0x10000000 + 3 * 2048 +
  // 100. With bit 4 clear the high byte is used instead: 3 * 256 + 171 = 939.
  attr.attribute = 100 * 32 + 16;
  EXPECT_EQ(driver::SampleQuantity('C', 0, attr, {}), double(0x10000000 + 3 * 2048 + 100));
  attr.attribute = 0xAB00;  // bit 4 clear
  EXPECT_EQ(driver::FrameCode(attr), double(3 * 256 + 0xAB));
  EXPECT_EQ(driver::SampleQuantity('C', 0, Attr(false, false), {}), 0);
}

// For A the fill lies 200 below the sum of the levels: -20 + 3 - 200 = -217.
TEST(FrameFormat, FillValue) {
  const SampleScaling s{.referenceLevel = -20, .levelOffset = 3};
  EXPECT_EQ(driver::FormatFill('A', s), -217);
  EXPECT_EQ(driver::FormatFill('S', s), 0);
  EXPECT_EQ(driver::FormatFill('I', s), 0);
}

// The 6 is the sum of gain offset, reference level and level offset, 1 + 2 + 3.
TEST(FrameFormat, IqToPowerDbKeepsTheFloor) {
  const SampleScaling s{.gainOffset = 1, .referenceLevel = 2, .levelOffset = 3};
  EXPECT_DOUBLE_EQ(driver::IqToPowerDb(0, 0, s), 10 * std::log10(0.5) + 6);
  EXPECT_DOUBLE_EQ(driver::IqToPowerDb(3, -4, s), 10 * std::log10(25.0) + 6);
  // An offset that is not a number spoils the power, and the result is then a fixed -200 without
  // the levels.
  const SampleScaling broken{.iOffset = std::nan("")};
  EXPECT_EQ(driver::IqToPowerDb(3, 4, broken), -200);
}

// The second count is taken as the later one. When it is the smaller, the counter is assumed to
// have wrapped, so 10 and 5 give 5 - 4294967296 ticks.
TEST(FrameFormat, TickDeltaIsNeverPositive) {
  EXPECT_DOUBLE_EQ(driver::TickDelta(5, 10, 0.001), -0.005);
  EXPECT_DOUBLE_EQ(driver::TickDelta(10, 5, 0.001), (5 - 4294967296.0) * 0.001);
  EXPECT_EQ(driver::TickDelta(7, 7, 0.001), 0);
  EXPECT_DOUBLE_EQ(driver::TickDelta(0, 0xFFFFFFFF, 1), -4294967295.0);
}

}  // namespace
