/*
 * Checks how a queue of tagged values takes over, gives back and destroys what is pushed into it.
 * Each test builds its own queue, pushes values made busy by Bind, and lets them go through
 * ReleaseTag, Pop, ReleaseAllEntries or Reset. Where a tracker is used, its deletions count shows
 * whether a transient value was really destroyed, since the pointer can no longer be asked.
 */
#include "dtoqueue.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "testdto.h"

namespace {

using vond::DtoQueue;
using vondtest::DtoTracker;
using vondtest::TestDto;

// The Bind matters: a transient value that is not busy is deleted inside Push and never becomes an
// entry. Whoever takes the result must have the queue release it or delete it.
TestDto* NewBusyTransient(DtoTracker* tracker) {
  auto* dto = new TestDto(tracker);
  dto->MarkTransient();
  dto->Bind();
  return dto;
}

TEST(DtoQueue, IdleValueIsReleasedAtOnce) {
  DtoTracker tracker;
  DtoQueue queue;
  auto* idle = new TestDto(&tracker);
  idle->MarkTransient();
  queue.Push(idle, 1);
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_EQ(tracker.deletions, 1);
  queue.CheckInvariants();
}

// A queue that never holds a value takes no entries; its first value takes
// the initial 100, and after the last leaves it is empty but keeps them.
TEST(DtoQueue, EntriesAreTakenWithTheFirstValue) {
  DtoTracker tracker;
  DtoQueue queue;
  EXPECT_EQ(queue.Capacity(), 0);
  queue.CheckInvariants();
  // On a queue without entries these three calls must do nothing, and in particular must not
  // allocate the ring.
  queue.ReleaseAllEntries();
  queue.ReleaseTag(1, nullptr);
  queue.Reset();
  EXPECT_EQ(queue.Capacity(), 0);
  queue.Push(NewBusyTransient(&tracker), 1);
  EXPECT_EQ(queue.Count(), 1);
  EXPECT_EQ(queue.Capacity(), DtoQueue::kInitialCapacity);
  queue.CheckInvariants();
  queue.ReleaseTag(1, nullptr);
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_EQ(tracker.deletions, 1);
  EXPECT_EQ(queue.Capacity(), DtoQueue::kInitialCapacity);
  queue.CheckInvariants();
}

TEST(DtoQueue, ReleaseTagStopsAtTheFirstOtherTag) {
  DtoTracker tracker;
  DtoQueue queue;
  TestDto held;
  held.Bind();
  queue.Push(NewBusyTransient(&tracker), 1);
  queue.Push(&held, 1);
  queue.Push(NewBusyTransient(&tracker), 2);
  queue.Push(NewBusyTransient(&tracker), 1);

  // The tags are 1, 1, 2, 1 from the head. The first value is deleted, the held one leaves but
  // survives, and tag 2 stops the walk, so the last entry stays although its tag is 1.
  queue.ReleaseTag(1, &held);
  EXPECT_EQ(tracker.deletions, 1);
  EXPECT_EQ(queue.Count(), 2);
  EXPECT_FALSE(held.IsBusy());
  EXPECT_EQ(held.LockCount(), 1) << "the kept value only loses its busy flag";

  queue.ReleaseTag(1, nullptr);  // head has tag 2: nothing leaves
  EXPECT_EQ(queue.Count(), 2);
  queue.ReleaseTag(2, nullptr);
  EXPECT_EQ(queue.Count(), 1);
  queue.ReleaseAllEntries();
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_EQ(tracker.deletions, 3);
  queue.CheckInvariants();
}

TEST(DtoQueue, PopWithoutReleaseOnlyClearsBusy) {
  DtoTracker tracker;
  DtoQueue queue;
  TestDto* dto = NewBusyTransient(&tracker);
  queue.Push(dto, 7);
  queue.Pop(false);
  EXPECT_EQ(tracker.deletions, 0);
  EXPECT_FALSE(dto->IsBusy());
  // Pop(false) left the value alive, so deleting it falls to the test.
  delete dto;
}

// A large answer holds more values than the initial ring: the queue grows,
// also when its entries wrap around the end of the ring, and stays FIFO.
TEST(DtoQueue, GrowsAndStaysInOrder) {
  std::vector<std::unique_ptr<TestDto>> values;
  for (int i = 0; i < 400; ++i) {
    values.push_back(std::make_unique<TestDto>());
    values.back()->Bind();
  }
  DtoQueue queue;
  std::deque<TestDto*> model;
  int next = 0;
  auto push = [&](int n) {
    for (int i = 0; i < n; ++i, ++next) {
      queue.Push(values[static_cast<std::size_t>(next)].get(), next);
      model.push_back(values[static_cast<std::size_t>(next)].get());
    }
  };
  auto pop = [&](int n) {
    for (int i = 0; i < n; ++i) {
      TestDto* expected = model.front();
      model.pop_front();
      ASSERT_TRUE(expected->IsBusy());
      queue.Pop(false);
      ASSERT_FALSE(expected->IsBusy()) << "entries leave in order";
    }
  };
  // With 100 initial entries, 70 pushes and 60 pops leave 10 values. Of the next 150, 30 reach the
  // end of the ring, 60 more wrap and fill it, and the 91st forces it to grow. The last push of
  // 180 uses up the 400 values.
  push(70);
  pop(60);   // head moves on
  push(150); // wraps, then grows
  queue.CheckInvariants();
  EXPECT_GE(queue.Capacity(), 160);
  pop(100);
  push(180);
  queue.CheckInvariants();
  EXPECT_EQ(queue.Count(), static_cast<int32_t>(model.size()));
  pop(static_cast<int>(model.size()));
  EXPECT_EQ(queue.Count(), 0);
  for (auto& v : values) v->Release();
}

TEST(DtoQueue, ResetForgetsEntries) {
  TestDto dto;
  dto.Bind();
  DtoQueue queue;
  queue.Push(&dto, 3);
  queue.Reset();
  EXPECT_EQ(queue.Count(), 0);
  // Reset drops the entry without touching the value, which is why the test releases it itself.
  EXPECT_TRUE(dto.IsBusy());
  dto.Release();
  queue.CheckInvariants();
}

TEST(DtoQueueDeathTest, InternalFaults) {
  DtoQueue queue;
  // EXPECT_EXIT runs its statement in a child process, so the queue here is still intact for the
  // second check.
  EXPECT_EXIT(queue.Pop(true), testing::ExitedWithCode(1), "assert failed");
  EXPECT_EXIT(queue.Push(nullptr, 0), testing::ExitedWithCode(1), "assert failed");
}

}  // namespace
