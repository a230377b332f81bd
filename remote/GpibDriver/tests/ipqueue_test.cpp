#include "ipqueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

using gpib::Ipqueue;
using gpib::IpqueueEntry;
using gpib::MessageEntry;
using vond::DriverMsg;

constexpr auto kBound = std::chrono::seconds(10);
constexpr auto kBrief = std::chrono::milliseconds(20);

IpqueueEntry Marker(int32_t value) {
  DriverMsg message;
  message.SetMarker(value);
  return MessageEntry(message);
}

int32_t TakeMarker(Ipqueue& queue) {
  IpqueueEntry entry;
  EXPECT_EQ(queue.Get(entry), 0);
  return entry.message ? entry.message->GetMarker() : -1;
}

class IpqueueTest : public ::testing::Test {
 protected:
  std::unique_ptr<win::NamedEvent> stop = win::NamedEvent::Create("", true, false);
  Ipqueue queue{2, stop.get(), "LoPriIn"};

  bool NotFull() { return queue.NotFullEvent().Wait(0) == win::WAIT_OBJECT_0; }
  bool NotEmpty() { return queue.NotEmptyEvent().Wait(0) == win::WAIT_OBJECT_0; }
};

TEST_F(IpqueueTest, EventsFollowTheCount) {
  EXPECT_TRUE(NotFull());
  EXPECT_FALSE(NotEmpty());
  queue.Put(Marker(1));
  EXPECT_TRUE(NotEmpty());
  EXPECT_TRUE(NotFull());
  queue.Put(Marker(2));
  EXPECT_FALSE(NotFull());
  EXPECT_FALSE(queue.HasRoom());
  EXPECT_EQ(TakeMarker(queue), 1);
  EXPECT_TRUE(NotFull());
  EXPECT_EQ(TakeMarker(queue), 2);
  EXPECT_FALSE(NotEmpty());
  IpqueueEntry none;
  EXPECT_EQ(queue.Get(none), -1);
  EXPECT_EQ(none.message, nullptr);
}

TEST_F(IpqueueTest, ThirdPutWaitsForAGet) {
  queue.Put(Marker(1));
  queue.Put(Marker(2));
  auto third = std::async(std::launch::async, [&] { queue.Put(Marker(3)); });
  EXPECT_EQ(third.wait_for(kBrief), std::future_status::timeout);
  EXPECT_EQ(TakeMarker(queue), 1);
  ASSERT_EQ(third.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(queue.Count(), 2);
  EXPECT_EQ(TakeMarker(queue), 2);
  EXPECT_EQ(TakeMarker(queue), 3);
}

TEST_F(IpqueueTest, StopLetsTheThirdPutPass) {
  queue.Put(Marker(1));
  queue.Put(Marker(2));
  auto third = std::async(std::launch::async, [&] { queue.Put(Marker(3)); });
  EXPECT_EQ(third.wait_for(kBrief), std::future_status::timeout);
  stop->Set();
  ASSERT_EQ(third.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(queue.Count(), 3);
}

TEST_F(IpqueueTest, PutFrontPassesTheCapacityWithoutWaiting) {
  queue.Put(Marker(1));
  queue.Put(Marker(2));
  queue.PutFront(Marker(0));
  EXPECT_EQ(queue.Count(), 3);
  EXPECT_FALSE(NotFull());
  EXPECT_EQ(TakeMarker(queue), 0);
  EXPECT_EQ(TakeMarker(queue), 1);
}

TEST_F(IpqueueTest, FlushFreesEveryEntryAndResetsTheEvents) {
  auto data = std::make_unique<char[]>(4);
  queue.Put(Marker(1));
  IpqueueEntry withData = Marker(2);
  withData.data = std::move(data);
  withData.length = 4;
  queue.Put(std::move(withData));
  queue.Flush();
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_TRUE(NotFull());
  EXPECT_FALSE(NotEmpty());
  IpqueueEntry none;
  EXPECT_EQ(queue.Get(none), -1);
}

TEST(IpqueueEvents, AreOwnedByTheQueueAlone) {
  auto stop = win::NamedEvent::Create("", true, false);
  Ipqueue first(1, stop.get(), "Output");
  Ipqueue second(1, stop.get(), "Output");
  first.Put(MessageEntry(DriverMsg::MakeEvent(DriverMsg::kEnd)));
  EXPECT_EQ(second.NotEmptyEvent().Wait(0), win::WAIT_TIMEOUT);
  EXPECT_EQ(second.NotFullEvent().Wait(0), win::WAIT_OBJECT_0);
}

}  // namespace
