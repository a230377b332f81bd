/*
 * Exercises the life cycle BaseDto gives its derived values, through TestDto and the counts in a
 * DtoTracker. Bind makes a value busy and Release ends that use: a transient value is then
 * deleted, while a plain or pooled one can be bound again. Calls out of that order must end the
 * process with exit code 1, which the death tests observe in a child process.
 */
#include "basedto.h"

#include <gtest/gtest.h>

#include "testdto.h"

namespace {

using vond::BaseDto;
using vondtest::DtoTracker;
using vondtest::TestDto;

TEST(BaseDto, HeldByDefaultAndIdle) {
  TestDto dto;
  EXPECT_EQ(dto.GetOwnership(), BaseDto::kHeld);
  EXPECT_FALSE(dto.IsBusy());
  EXPECT_EQ(dto.LockCount(), 0);
  EXPECT_EQ(dto.AsNumericDto(), nullptr);
  EXPECT_EQ(dto.AsEnumDto(), nullptr);
}

TEST(BaseDto, ReleaseOfATransientObjectDeletesIt) {
  DtoTracker tracker;
  auto* dto = new TestDto(&tracker);
  dto->MarkTransient();
  dto->Bind();
  EXPECT_TRUE(dto->IsBusy());
  EXPECT_EQ(dto->LockCount(), 0);
  // dto is deleted inside this call, so the checks after it read only the tracker, which outlives
  // it.
  dto->Release();
  EXPECT_EQ(tracker.resets, 1);
  EXPECT_EQ(tracker.deletions, 1);
}

TEST(BaseDto, ReleaseOfANonTransientObjectFreesItForReuse) {
  for (const bool pooled : {false, true}) {
    DtoTracker tracker;
    TestDto dto(&tracker);
    if (pooled) dto.MarkPooled();
    dto.Bind();
    EXPECT_TRUE(dto.IsBusy());
    EXPECT_EQ(dto.LockCount(), 1);
    dto.Release();
    EXPECT_FALSE(dto.IsBusy());
    EXPECT_EQ(dto.LockCount(), 0);
    EXPECT_EQ(tracker.resets, 1);
    // Binding a busy value aborts, so this second round also proves that the first Release made it
    // idle.
    dto.Bind();
    dto.Release();
    EXPECT_EQ(tracker.resets, 2);
    EXPECT_EQ(tracker.deletions, 0);
  }
}

TEST(BaseDto, ClearBusyKeepsTheLock) {
  TestDto dto;
  dto.Bind();
  // Busy state and lock count are separate: the count is still 1 when dto is destroyed, and only
  // the busy state had to be gone.
  dto.ClearBusy();
  EXPECT_FALSE(dto.IsBusy());
  EXPECT_EQ(dto.LockCount(), 1);
}

TEST(BaseDtoDeathTest, InternalFaults) {
  EXPECT_EXIT(
      {
        TestDto dto;
        dto.Release();  // no lock count held
      },
      testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(
      {
        TestDto dto;
        dto.Bind();
        dto.Bind();  // bound twice
      },
      testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(
      {
        TestDto dto;
        dto.Bind();
      },  // destroyed while busy
      testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(
      {
        TestDto dto;
        dto.SetResponseForm(BaseDto::kLongForm);
      },
      testing::ExitedWithCode(1), "assert failed: SetResponseForm");
}

}  // namespace
