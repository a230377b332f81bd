/*
 * Checks that a pool makes one value per registered slot, hands out that same value on each Get
 * and deletes its values when it ends. The key is the address of the slot and not the factory
 * stored in it.
 */
#include "dtopool.h"

#include <gtest/gtest.h>

#include <vector>

#include "testdto.h"

namespace {

using vond::BaseDto;
using vond::DtoPool;
using vond::ParamFactory;
using vondtest::DtoTracker;
using vondtest::TestDto;

DtoTracker gTracker;
int gMade = 0;

BaseDto* MakeTracked() {
  ++gMade;
  return new TestDto(&gTracker);
}
BaseDto* MakeNothing() { return nullptr; }

TEST(DtoPool, RegisterMakesOnePooledValuePerSlot) {
  // The counters are global because a factory takes no arguments, so they are reset before use.
  gTracker = DtoTracker();
  gMade = 0;
  // Slots as a grammar record holds them: their addresses are the keys.
  std::vector<ParamFactory> slots(40, &MakeTracked);
  {
    DtoPool pool;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      pool.Register(&slots[i]);
      if (i == 15) {
        EXPECT_EQ(pool.Capacity(), 16);
      }
      if (i == 16) {
        EXPECT_EQ(pool.Capacity(), 32);
      }
    }
    EXPECT_EQ(gMade, 40);
    EXPECT_EQ(pool.Count(), 40);
    // The table grows in steps of 16, so 40 values need 48 places.
    EXPECT_EQ(pool.Capacity(), 48);
    pool.CheckInvariants();
    BaseDto* first = pool.Get(&slots[0]);
    BaseDto* last = pool.Get(&slots[39]);
    // Both slots hold the same factory, yet each has its own value.
    EXPECT_NE(first, last);
    EXPECT_EQ(first->GetOwnership(), BaseDto::kPooled);
    EXPECT_EQ(pool.Get(&slots[0]), first) << "the same value every time";
  }
  EXPECT_EQ(gTracker.deletions, 40) << "the pool owns its values";
}

TEST(DtoPoolDeathTest, InternalFaults) {
  ParamFactory known = &MakeTracked;
  // Same factory as the known slot but another address, so the lookup fails.
  ParamFactory unknown = &MakeTracked;
  ParamFactory empty = &MakeNothing;
  EXPECT_EXIT(
      {
        DtoPool pool;
        pool.Register(&known);
        pool.Get(&unknown);
      },
      testing::ExitedWithCode(1), "assert failed: slot was never registered");
  EXPECT_EXIT(
      {
        DtoPool pool;
        pool.Register(&empty);
      },
      testing::ExitedWithCode(1), "assert failed");
}

}  // namespace
