/*
 * Checks how front panel input is turned into keys, knob steps and an identity. Characters map to
 * key codes and some codes to keystrokes. KnobTracker turns successive positions and times into a
 * direction with an acceleration, so the order of the Step calls and their times matter. The
 * identity is read from repeated lines of a reply, which are put to a vote column by column.
 */
#include "driver/front_panel.h"

#include <gtest/gtest.h>

namespace driver {
namespace {

TEST(FrontPanelKeys, CharactersGiveTheirKeyCodes) {
  const std::pair<char, int32_t> rows[] = {{'!', 221}, {'?', 121}, {'1', 272}, {'A', 264}, {'W', 111},
                                           {'_', 319}, {'`', 311}, {'0', 317}, {'\\', 162}, {'"', 254}};
  for (auto [character, code] : rows) EXPECT_EQ(PanelKeyCode(static_cast<unsigned char>(character)), code) << character;
  // Characters without a key give 0, and lower case is among them: 0x61 is 'a'.
  for (unsigned char other : {0x20, 0x61, 0x7B, 0x00, 0xFF}) EXPECT_EQ(PanelKeyCode(other), 0) << int(other);
}

TEST(FrontPanelKeys, KeystrokesStandForKeysWithoutAWindow) {
  const auto up = PanelKeystroke(kKnobUp);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->virtualKey, win::VK_UP);
  EXPECT_TRUE(up->extended);
  EXPECT_EQ(PanelKeystroke(231)->virtualKey, win::VK_NUMPAD0 + 7);
  EXPECT_FALSE(PanelKeystroke(272)->extended);
  // A key code need not have a keystroke: 121 belongs to '?' and gives none.
  EXPECT_FALSE(PanelKeystroke(121));
}

// The shorter way round decides, so 1020 to 3 is a step up although the number falls.
TEST(Knob, DirectionWrapsAroundTheEnds) {
  EXPECT_EQ(KnobDirection(1020, 3), kKnobUp);
  EXPECT_EQ(KnobDirection(3, 1020), kKnobDown);
  EXPECT_EQ(KnobDirection(512, 520), kKnobUp);
  EXPECT_EQ(KnobDirection(520, 512), kKnobDown);
  EXPECT_EQ(KnobDirection(500, 500), kNoDirection);
}

TEST(Knob, FirstPositionOnlyRecords) {
  KnobTracker knob;
  EXPECT_FALSE(knob.Step(512, 1000));
  // The acceleration is in the upper 16 bits and the direction in the lower ones; a step without
  // history has acceleration 1.
  EXPECT_EQ(knob.Step(520, 1001), (1 << 16) | kKnobUp);
}

TEST(Knob, StandstillGivesNothingAndTheNextStepStartsSlowly) {
  KnobTracker knob;
  knob.Step(490, 1000);
  knob.Step(495, 1005);
  EXPECT_TRUE(knob.Step(500, 1008));
  EXPECT_FALSE(knob.Step(500, 1010));
  // The standstill cleared the history. Otherwise steps only a few ticks apart would count as fast
  // turning.
  EXPECT_EQ(knob.Step(505, 1012), (1 << 16) | kKnobUp);
}

TEST(Knob, AccelerationFromTheTimesOfTheLastTwoEvents) {
  struct Case {
    uint32_t gap;
    int32_t acceleration;
  };
  // The shorter the time since the previous event, the higher the acceleration.
  for (const Case c : {Case{10, 5}, Case{30, 4}, Case{100, 1}}) {
    KnobTracker knob;
    knob.Step(500, 1000);
    knob.Step(510, 1015);
    EXPECT_EQ(knob.Step(520, 1015 + c.gap), (c.acceleration << 16) | kKnobUp) << c.gap;
  }
  // A change of direction starts slowly again.
  KnobTracker knob;
  knob.Step(500, 1000);
  knob.Step(510, 1010);
  // A gap of 10 gave acceleration 5 in the table above, but the reversal brings it back to 1.
  EXPECT_EQ(knob.Step(505, 1020), (1 << 16) | kKnobDown);
}

TEST(Knob, TextThatIsNoNumberRestartsTheHistory) {
  KnobTracker knob;
  knob.Step(500, 1000);
  // -1 stands for unreadable text. It also drops the stored position, so 510 is merely recorded,
  // like a first position.
  EXPECT_FALSE(knob.Step(-1, 1010));
  EXPECT_FALSE(knob.Step(510, 1020));
  EXPECT_EQ(knob.Step(520, 1030).value_or(0) & 0xFFFF, kKnobUp);
}

// Invalid characters have no vote: in the fifth case '?' drops out, and K wins over Z as the
// earlier text. The result is cut to ten characters.
TEST(PanelIdentityVote, ColumnsAgreeByMajority) {
  EXPECT_EQ(VotePanelText("ABC", "ABD", "XBD"), "ABD");
  EXPECT_EQ(VotePanelText("A", "", ""), "A");
  EXPECT_EQ(VotePanelText("", "", ""), "");
  EXPECT_EQ(VotePanelText("a12", "B12", "B12"), "B12");  // lower case is not valid
  EXPECT_EQ(VotePanelText("K1", "?1", "Z"), "K1");
  EXPECT_EQ(VotePanelText("0123456789AB", "0123456789AB", "0123456789AB"), "0123456789");
}

TEST(PanelIdentityReply, LinesFollowTheFirstCarriageReturn) {
  const PanelIdentity id = ParsePanelIdentity("xx\r\nKTV5210B\r\nKTV5210B\r\nKTV52I0B\r\nSN12345678XYZ\r\nSN12\r\n");
  EXPECT_EQ(id.lines[0], "KTV5210B");
  EXPECT_EQ(id.lines[3], "SN12345678");
  EXPECT_EQ(id.lines[5], "");
  EXPECT_EQ(id.product, "KTV5210B");
  EXPECT_EQ(id.serial, "SN12345678");
  EXPECT_EQ(ParsePanelIdentity("no lines").product, "");
}

}  // namespace
}  // namespace driver
