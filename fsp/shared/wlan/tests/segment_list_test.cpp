// The segment list: start-order insertion, the segment limit with its
// message, memory exhaustion, the record's arrays, and packet numbering.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fsp/shared/wlan/segment_list.h"
#include "fsp/shared/wlan/linear_memory.h"

namespace segment_list_test {

using namespace fsp::wlan;

// A region handed out in order, as the library's arena does.
using Region = WlanLinearMemory;

struct Fixture {
  explicit Fixture(size_t size = 1 << 20) : region(size), list(region, [this](const char* t) { messages.push_back(t); }) {}
  Region region;
  std::vector<std::string> messages;
  WlanSegmentList list;

  std::vector<int32_t> Numbers() const {
    std::vector<int32_t> order;
    for (const WlanSegment* s = list.Head(); s != nullptr; s = s->next) order.push_back(s->number);
    return order;
  }
};

TEST(WlanSegmentListTest, StartOrderWithTheLaterCreatedFirstOnEqualStarts) {
  Fixture f;
  const double starts[] = {10, 10, 5, 20, 10, 5.5};
  for (double s : starts) ASSERT_NE(f.list.Create(s, kDsss1M, 1, 0, 0), nullptr);
  // Sorted by start; among equal starts, the latest created first.
  EXPECT_EQ(f.Numbers(), (std::vector<int32_t>{2, 5, 4, 1, 0, 3}));
  // The backward links mirror the forward ones.
  std::vector<int32_t> backward;
  for (const WlanSegment* s = f.list.Tail(); s != nullptr; s = s->previous) backward.insert(backward.begin(), s->number);
  EXPECT_EQ(backward, f.Numbers());
  EXPECT_EQ(f.list.Count(), 6);
}

TEST(WlanSegmentListTest, LatestStartingSegmentPerClass) {
  Fixture f;
  f.list.Create(100, kDsssLongPreamble, 0, 0, 0);
  WlanSegment* header = f.list.Create(244, kDsssLongHeader, 0, 0, 0);
  f.list.Create(50, kDsssShortPreamble, 0, 0, 0);  // earlier: does not replace
  WlanSegment* data = f.list.Create(300, kCck11M, 0, 0, 0);
  f.list.Create(290, kDsss1M, 0, 0, 0);
  EXPECT_EQ(f.list.LatestPreamble(), header);
  EXPECT_EQ(f.list.LatestOther(), data);
}

TEST(WlanSegmentListTest, RecordArraysAndInitialFields) {
  Fixture f;
  WlanSegment* s = f.list.Create(12.5, kCck11M, 3, 5, 7);
  ASSERT_NE(s, nullptr);
  // The eight arrays and the code bytes lie one after the other behind the record.
  const auto* base = reinterpret_cast<const uint8_t*>(s) + sizeof(WlanSegment);
  const double* firsts[] = {s->measuredI, s->measuredQ, s->idealI, s->idealQ};
  const double* seconds[] = {s->chipMeasuredI, s->chipMeasuredQ, s->chipIdealI, s->chipIdealQ};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(firsts[k]), base + 8 * 3 * k);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(seconds[k]), base + 8 * (12 + 5 * k));
  }
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(s->codes), base + 8 * 32);
  EXPECT_EQ(f.list.Create(1, kDsss1M, 1, 1, 0)->codes, nullptr);
  EXPECT_EQ(s->start, 12.5);
  EXPECT_EQ(s->signalType, kCck11M);
  EXPECT_EQ(s->firstCount, 3);
  EXPECT_EQ(s->secondCount, 5);
  EXPECT_EQ(s->codeCount, 7);
  EXPECT_EQ(s->packetFormat, kPacketFormatNone);
  for (int32_t v : {s->rxAntenna, s->txStream, s->mcs, s->giLength, s->packetMode, s->spatialMapping}) EXPECT_EQ(v, -1);
  EXPECT_EQ(s->originI, 0.0);
  EXPECT_EQ(s->originQ, 0.0);
}

TEST(WlanSegmentListTest, LimitOfSegmentsAndFullMemory) {
  Fixture f(size_t(WlanSegmentList::kMaxSegments + 1) * sizeof(WlanSegment) + 64);
  for (int32_t k = 0; k < WlanSegmentList::kMaxSegments; ++k)
    ASSERT_NE(f.list.Create(k, kDsss1M, 0, 0, 0), nullptr) << k;
  EXPECT_TRUE(f.messages.empty());
  EXPECT_EQ(f.list.Create(1e6, kDsss1M, 0, 0, 0), nullptr);
  EXPECT_EQ(f.messages, std::vector<std::string>{"Too many segments"});
  EXPECT_EQ(f.list.Count(), WlanSegmentList::kMaxSegments);

  Fixture small(2 * sizeof(WlanSegment));
  EXPECT_NE(small.list.Create(0, kDsss1M, 0, 0, 0), nullptr);
  EXPECT_EQ(small.list.Create(1, kDsss1M, 100, 0, 0), nullptr);
  EXPECT_TRUE(small.messages.empty());
  EXPECT_EQ(small.list.Count(), 1);
}

TEST(WlanSegmentListTest, PacketNumbering) {
  const double s40 = 2.5;
  struct Seg {
    double start, length;
    int32_t type;
  };
  struct Case {
    std::vector<Seg> segments;
    std::vector<int32_t> packets;
  };
  const Case cases[] = {
      // Two long trainings 2 x s40 apart: one packet; one sample more: two.
      {{{0, 100, kOfdmLongTraining}, {100 + 2 * s40, 100, kOfdmLongTraining}}, {0, 0}},
      {{{0, 100, kOfdmLongTraining}, {101 + 2 * s40, 100, kOfdmLongTraining}}, {0, 1}},
      // A DSSS preamble always opens one; its header and payload follow it.
      {{{0, 10, kDsssLongPreamble}, {10, 10, kDsssLongHeader}, {20, 10, kCck11M}, {30, 10, kDsssShortPreamble}},
       {0, 0, 0, 1}},
      // OFDM training after another kind opens one; the data after it do not.
      {{{0, 10, kOfdmData6M}, {10, 10, kOfdmShortTraining}, {20, 10, kOfdmSignal}, {30, 10, kHtShortTraining}},
       {0, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    Fixture f;
    for (const Seg& s : c.segments) f.list.Create(s.start, s.type, 0, 0, 0)->length = s.length;
    f.list.NumberPackets(0.0, s40);
    std::vector<int32_t> packets;
    for (const WlanSegment* s = f.list.Head(); s != nullptr; s = s->next) packets.push_back(s->packet);
    EXPECT_EQ(packets, c.packets);
    EXPECT_EQ(f.list.PacketCount(), c.packets.back() + 1);
  }
}

TEST(WlanSegmentListTest, NumberingContinuesAfterTheLastNumberedAndMovesAntennaSegments) {
  Fixture f;
  f.list.Create(0, kDsssLongPreamble, 0, 0, 0);
  f.list.NumberPackets(0.25, 1.0);
  WlanSegment* second = f.list.Create(50, kDsssLongPreamble, 0, 0, 0);
  second->rxAntenna = 2;
  WlanSegment* third = f.list.Create(80, kDsss1M, 0, 0, 0);
  f.list.NumberPackets(0.25, 1.0);
  EXPECT_EQ(f.list.PacketCount(), 2);
  EXPECT_EQ(second->packet, 1);
  EXPECT_EQ(third->packet, 1);
  EXPECT_DOUBLE_EQ(second->start, 50 + 2 * 0.25);
  EXPECT_EQ(third->start, 80);
}

}  // namespace segment_list_test
