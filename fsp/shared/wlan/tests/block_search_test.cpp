// The block search: the order of the searches per standard type, the span
// iterator over a list with segments, header handling into the payload
// dispatch, the tail reserve of a block cut for length, and failures.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fsp/shared/wlan/block_search.h"
#include "fsp/shared/wlan/linear_memory.h"

namespace block_search_test {

using namespace fsp::wlan;

using Region = WlanLinearMemory;

// Records every call; the searches may create segments through a hook.
struct Recorder : WlanReceivers {
  std::vector<std::string> calls;
  std::vector<std::pair<int32_t, int32_t>> payloadSpans;
  int32_t failAt = -1;  // index of the call that fails
  int32_t payloadResult = -2;  // -2: the span end
  std::function<void(WlanBlockSearch&)> onOfdmSearch;

  int32_t Result(int32_t ok) { return int32_t(calls.size()) - 1 == failAt ? -1 : ok; }
  int32_t SearchDsssPreamble(WlanBlockSearch&, int32_t bits, int32_t header) override {
    calls.push_back("dsss " + std::to_string(bits) + "/" + std::to_string(header));
    return Result(0);
  }
  int32_t SearchOfdmPreamble(WlanBlockSearch& s) override {
    calls.push_back("ofdm");
    if (onOfdmSearch) onOfdmSearch(s);
    return Result(0);
  }
  int32_t Payload(const char* name, int32_t start, int32_t end, bool last) {
    calls.push_back(std::string(name) + (last ? " last" : ""));
    payloadSpans.emplace_back(start, end);
    return Result(payloadResult == -2 ? end : payloadResult);
  }
  int32_t DemodulateDsss(int32_t a, int32_t b, bool last, WlanPacketState&) override { return Payload("dsss", a, b, last); }
  int32_t DemodulateCck(int32_t a, int32_t b, bool last, WlanPacketState&) override { return Payload("cck", a, b, last); }
  int32_t DemodulatePbcc(int32_t a, int32_t b, bool last, WlanPacketState&) override { return Payload("pbcc", a, b, last); }
  int32_t RunOfdmChain(int32_t a, int32_t b, bool last, WlanPacketState&) override { return Payload("ofdm chain", a, b, last); }
  void DecodeDsssHeader(const WlanSegment&, WlanPacketState& state) override {
    calls.push_back("decode header");
    state.signalField = 110;
    state.serviceField = 0;
    state.lengthField = 100;
  }
  void SetDsssHeader(const WlanSegment&) override { calls.push_back("dsss header"); }
  void ClearOfdmPacket() override { calls.push_back("clear ofdm"); }
};

struct Fixture {
  Region region{1 << 22};
  WlanSegmentList list{region, [](const char*) {}};
  Recorder receivers;
  WlanBlockSearch search{list, receivers};
  Fixture(int32_t standard = 'n', int32_t tail = 0) { search.Configure(standard, tail, 3); }
  WlanSegment* Add(double start, double length, int32_t type) {
    WlanSegment* s = list.Create(start, type, 0, 0, 0);
    s->length = length;
    return s;
  }
};

TEST(WlanBlockSearchTest, SearchOrderPerStandardAndStreams) {
  struct Case {
    int32_t standard, txn;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {'n', 1, {"dsss 144/48", "dsss 72/24", "ofdm"}},
      {'g', 1, {"dsss 144/48", "dsss 72/24", "ofdm"}},
      {'n', 2, {"ofdm"}},
      {'a', 1, {"ofdm"}},
      {'b', 1, {"dsss 144/48", "dsss 72/24"}},
  };
  for (const Case& c : cases) {
    Fixture f(c.standard);
    EXPECT_EQ(f.search.SearchBlock(100, 1000, c.txn, false), 1000);
    EXPECT_EQ(f.receivers.calls, c.calls) << char(c.standard) << c.txn;
  }
  // A failing search ends the block at once.
  for (int32_t failAt : {0, 1, 2}) {
    Fixture f('n');
    f.receivers.failAt = failAt;
    EXPECT_EQ(f.search.SearchBlock(100, 1000, 1, false), -1);
    EXPECT_EQ(f.receivers.calls.size(), size_t(failAt + 1));
  }
}

TEST(WlanBlockSearchTest, SpansBetweenSegments) {
  // A preamble and a header found by the searches, with a gap between them.
  Fixture f;
  f.Add(100, 50, kDsssLongPreamble);
  f.Add(300, 100, kDsssLongHeader);
  f.search.SetSearchRange(0, 1000);
  std::vector<std::pair<int32_t, int32_t>> spans;
  int32_t a = 0, b = 0;
  while (f.search.NextSpan(a, b, false, nullptr) == 0) spans.emplace_back(a, b);
  // From the end of each segment up to one past the next one's start, then
  // from the last segment's end to the range end.
  const std::vector<std::pair<int32_t, int32_t>> expected = {{150, 301}, {400, 1000}};
  EXPECT_EQ(spans, expected);
  // A segment closer than one chip (3 samples) to the next one's start
  // joins it: the span starts after both.
  Fixture g;
  g.Add(100, 50, kDsssLongPreamble);
  g.Add(152, 48, kDsssLongHeader);
  g.search.SetSearchRange(0, 1000);
  ASSERT_EQ(g.search.NextSpan(a, b, false, nullptr), 0);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(200, 1000));
  // An empty list: the whole range once.
  Fixture empty;
  empty.search.SetSearchRange(10, 20);
  ASSERT_EQ(empty.search.NextSpan(a, b, false, nullptr), 0);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(10, 20));
  EXPECT_EQ(empty.search.NextSpan(a, b, false, nullptr), -1);
}

TEST(WlanBlockSearchTest, HeaderHandlingDispatchesThePayload) {
  Fixture f;
  f.search.PacketState().autoDetect = 1;
  f.receivers.onOfdmSearch = [&](WlanBlockSearch&) {
    f.Add(200, 192, kDsssLongPreamble);
    f.Add(392, 48, kDsssLongHeader);
  };
  EXPECT_EQ(f.search.SearchBlock(100, 2000, 1, false), 2000);
  const std::vector<std::string> calls = {"dsss 144/48", "dsss 72/24", "ofdm", "decode header", "dsss header", "cck"};
  EXPECT_EQ(f.receivers.calls, calls);
  EXPECT_EQ(f.receivers.payloadSpans, (std::vector<std::pair<int32_t, int32_t>>{{440, 2000}}));
  EXPECT_EQ(f.search.PacketState().expectedType, kCck11M);
  EXPECT_EQ(f.search.PacketState().remainingSymbols, 137);
  EXPECT_EQ(f.search.PacketState().currentSegment, f.list.Tail());

  // Without auto detect the header is not interpreted: the fallback governs.
  Fixture g;
  g.search.PacketState().expectedType = kPbcc22M;
  g.receivers.onOfdmSearch = [&](WlanBlockSearch&) { g.Add(392, 48, kDsssShortHeader); };
  g.search.SearchBlock(100, 2000, 1, false);
  EXPECT_EQ(g.receivers.calls.back(), "pbcc");
  EXPECT_EQ(g.receivers.calls[3], "dsss header");
}

TEST(WlanBlockSearchTest, ShortTrainingStartsTheOfdmChain) {
  Fixture f;
  f.receivers.onOfdmSearch = [&](WlanBlockSearch&) {
    WlanSegment* s = f.Add(500, 32, kOfdmShortTraining);
    s->packetMode = 5;
    s->packetFormat = 2;
  };
  f.search.SearchBlock(0, 3000, 2, false);
  EXPECT_EQ(f.receivers.calls, (std::vector<std::string>{"ofdm", "clear ofdm", "ofdm chain"}));
  EXPECT_EQ(f.receivers.payloadSpans, (std::vector<std::pair<int32_t, int32_t>>{{532, 3000}}));
  EXPECT_EQ(f.search.PacketState().packetMode, 5);
  EXPECT_EQ(f.search.PacketState().packetFormat, 2);
}

TEST(WlanBlockSearchTest, BlockCutForLength) {
  // The range ends the tail reserve before the block end; the last span's
  // demodulator tells where the next block starts.
  Fixture f('n', 700);
  f.search.PacketState().expectedType = kDsss1M;
  f.receivers.payloadResult = 12345;
  EXPECT_EQ(f.search.SearchBlock(1000, 17384, 1, true), 12345);
  EXPECT_EQ(f.receivers.calls.back(), "dsss last");
  EXPECT_EQ(f.receivers.payloadSpans.back(), std::make_pair(1000, 17384 - 700));
  // Nothing demodulated (no expected type): the end of the last span.
  Fixture g('n', 700);
  EXPECT_EQ(g.search.SearchBlock(1000, 17384, 1, true), 17384 - 700);
  // A failing demodulator fails the block.
  Fixture h('a');
  h.search.PacketState().expectedType = kOfdmData6M;
  h.receivers.payloadResult = -1;
  EXPECT_EQ(h.search.SearchBlock(0, 100, 1, false), -1);
}

}  // namespace block_search_test
