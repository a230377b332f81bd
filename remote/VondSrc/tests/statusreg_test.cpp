/*
 * Checks a single status register and the status byte variant without the handler, its lock or a
 * sink. Condition edges pass the transition filters into the event register, and event and enable
 * together drive one summary bit in a parent register. The status byte variant computes bit 6 from
 * its own enabled bits and keeps a changed flag, which the tests reset before the step they
 * examine.
 */
#include "statusreg.h"

#include <gtest/gtest.h>

namespace {

using vond::StatusByteReg;
using vond::StatusReg;

TEST(StatusReg, ConstructionValues) {
  StatusReg reg;
  EXPECT_EQ(reg.GetCondition(), 0);
  EXPECT_EQ(reg.GetEvent(), 0);
  EXPECT_EQ(reg.GetPtr(), 0x7fff);
  EXPECT_EQ(reg.GetNtr(), 0x7fff);
  EXPECT_EQ(reg.GetEnable(), 0x7fff);
  StatusByteReg stb;
  // All 15 bits without bit 6: 0x7fff - 0x40 = 0x7fbf. The bare registers start with open enables;
  // the 0 values for the standard event and status byte enables appear only in a StatusHandler.
  EXPECT_EQ(stb.GetEnable(), 0x7fbf);
  EXPECT_FALSE(stb.HasChanged());
}

// Transitions of one condition bit under the filters: what the event bit is
// after set and after the following clear.
TEST(StatusReg, TransitionFilterTable) {
  struct Case {
    uint16_t ptr;
    uint16_t ntr;
    bool eventAfterSet;
    bool eventAfterClear;
  };
  const Case cases[] = {
      {0x7fff, 0x7fff, true, false},  // event follows the condition
      {0x7fff, 0x0000, true, true},   // rising edge latched until read
      {0x0000, 0x7fff, false, false}, // rising edge filtered out
      {0x0000, 0x0000, false, false},
      {0x0008, 0x0008, true, false},  // only bit 3 passes both filters
  };
  // The filters are set before the first edge because they act only at the moment of a transition;
  // setting them afterwards would leave the event as it was.
  for (const Case& c : cases) {
    StatusReg reg;
    reg.SetPtr(c.ptr);
    reg.SetNtr(c.ntr);
    reg.SetConditionBit(3);
    EXPECT_EQ((reg.GetEvent() & 0x8) != 0, c.eventAfterSet) << c.ptr << "/" << c.ntr;
    EXPECT_EQ(reg.GetCondition(), 0x8);
    reg.ClearConditionBit(3);
    EXPECT_EQ((reg.GetEvent() & 0x8) != 0, c.eventAfterClear) << c.ptr << "/" << c.ntr;
    EXPECT_EQ(reg.GetCondition(), 0);
  }
}

TEST(StatusReg, RepeatedSetDoesNotRelatchARisingEdge) {
  StatusReg reg;
  reg.SetNtr(0);
  reg.SetConditionBit(1);
  // The read empties the event but leaves the condition set, which is what makes the next set a
  // repetition and not an edge.
  EXPECT_EQ(reg.ReadAndClearEvent(), 0x2);
  reg.SetConditionBit(1);  // condition already set: no new edge
  EXPECT_EQ(reg.GetEvent(), 0);
}

TEST(StatusReg, ChangingFiltersLeavesTheEvent) {
  StatusReg reg;
  reg.SetConditionBit(2);
  reg.SetPtr(0);
  reg.SetNtr(0);
  EXPECT_EQ(reg.GetEvent(), 0x4);
  EXPECT_EQ(reg.GetCondition(), 0x4);
}

TEST(StatusReg, SummaryFollowsEventAndEnable) {
  StatusReg parent;
  // The child reports into bit 7 of the parent, 0x80, through the pointer, so the parent is
  // declared first and outlives it.
  StatusReg child(&parent, 7);
  child.SetEnable(0x0001);
  // The event is latched as 0x2 even though the enable 0x0001 masks it. Enabling bit 1 later
  // therefore raises the summary at once, without a new edge.
  child.SetConditionBit(1);
  EXPECT_EQ(parent.GetCondition(), 0) << "bit 1 not enabled";
  child.SetEnableBit(1);
  EXPECT_EQ(parent.GetCondition(), 0x80);
  child.ClearEnableBit(1);
  EXPECT_EQ(parent.GetCondition(), 0);
  child.SetEnable(0x7fff);
  EXPECT_EQ(parent.GetCondition(), 0x80);
  EXPECT_EQ(child.ReadAndClearEvent(), 0x2);
  EXPECT_EQ(parent.GetCondition(), 0) << "reading the event drops the summary";
  EXPECT_EQ(child.GetCondition(), 0x2);
  // A new edge on bit 4 raises the summary again, so that Clear has a condition, an event and a
  // parent bit to take away.
  child.SetConditionBit(4);
  child.Clear();
  EXPECT_EQ(child.GetCondition(), 0);
  EXPECT_EQ(parent.GetCondition(), 0);
  EXPECT_EQ(child.GetEnable(), 0x7fff) << "Clear keeps the enable";
}

TEST(StatusByteReg, MasterSummaryFollowsEnabledBits) {
  StatusByteReg stb;
  // Going from 0x7fbf to 0x10 counts as a change, hence the reset before the condition bit is
  // tested.
  stb.SetEnable(0x10);
  stb.ResetChanged();
  stb.SetConditionBit(4);
  EXPECT_EQ(stb.GetCondition(), 0x50);
  EXPECT_TRUE(stb.HasChanged());
  stb.ResetChanged();
  stb.ClearConditionBit(4);
  EXPECT_EQ(stb.GetCondition(), 0x00);
  // With nothing enabled, bit 4 still shows in the condition, but bit 6 no longer follows it: 0x10
  // instead of 0x50.
  stb.SetEnable(0);
  stb.SetConditionBit(4);
  EXPECT_EQ(stb.GetCondition(), 0x10);
}

TEST(StatusByteReg, EnableNeverHoldsBit6) {
  struct Case {
    uint16_t enableBefore;
    int operation;  // 0 SetEnable(value), 1 SetEnableBit(bit), 2 ClearEnableBit(bit)
    int argument;
    uint16_t enableAfter;
    bool changed;
  };
  // The flag follows the stored value, not the call. Asking for 0x40 on an enable of 0 stores 0
  // again and reports no change, while 0x7fff stores 0x7fbf and does.
  const Case cases[] = {
      {0x0000, 0, 0x40, 0x0000, false},
      {0x0000, 0, 0x7fff, 0x7fbf, true},
      {0x0000, 1, 6, 0x0000, false},
      {0x0000, 1, 5, 0x0020, true},
      {0x0020, 1, 5, 0x0020, false},
      {0x0020, 2, 5, 0x0000, true},
      {0x0020, 2, 6, 0x0020, false},
      {0x0020, 0, 0x0020, 0x0020, false},
  };
  for (const Case& c : cases) {
    StatusByteReg stb;
    stb.SetEnable(c.enableBefore);
    stb.ResetChanged();
    switch (c.operation) {
      case 0: stb.SetEnable(static_cast<uint16_t>(c.argument)); break;
      case 1: stb.SetEnableBit(c.argument); break;
      default: stb.ClearEnableBit(c.argument); break;
    }
    EXPECT_EQ(stb.GetEnable(), c.enableAfter) << c.operation << " " << c.argument;
    EXPECT_EQ(stb.HasChanged(), c.changed) << c.operation << " " << c.argument;
  }
}

// Bits run from 0 to 14 and values up to 0x7fff. The constructor with a summary bit insists on a
// parent; a register without one uses the default constructor.
TEST(StatusRegDeathTest, BitsAndValuesOutside15Bits) {
  StatusReg reg;
  EXPECT_EXIT(reg.SetConditionBit(15), testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(reg.ClearConditionBit(-1), testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(reg.SetEnable(0x8000), testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(reg.SetPtr(0xffff), testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(StatusReg(nullptr, 3), testing::ExitedWithCode(1), "assert failed");
}

}  // namespace
