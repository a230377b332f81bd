// The OFDM segment chain around its field hand-overs: when the long training
// runs, what follows it by packet format, how far the symbols are walked,
// and the early returns.

#include <gtest/gtest.h>

#include <vector>

#include "fsp/shared/wlan/channel_resampler.h"
#include "fsp/shared/wlan/linear_memory.h"
#include "fsp/shared/wlan/ofdm_receiver.h"
#include "fsp/shared/wlan/ofdm_tables.h"
#include "fsp/shared/wlan/segment_list.h"

namespace ofdm_chain_test {

using namespace fsp::wlan;

// Field processors that record their calls: the long training makes a
// 320-sample segment after the current one; each symbol one of 160 samples.
class RecordingReceiver : public OfdmReceiver {
 public:
  using OfdmReceiver::OfdmReceiver;
  WlanSegmentList* list = nullptr;
  int32_t longTrainings = 0, symbols = 0, symbolLimit = 1000;
  std::vector<int32_t> expectedAtSymbol;

 protected:
  int32_t LongTraining(WlanPacketState& state) override {
    ++longTrainings;
    const WlanSegment* c = state.currentSegment;
    WlanSegment* s = list->Create(c->start + c->length, kOfdmLongTraining, 0, 0, 0);
    s->length = 320 * SamplesPer40MHz();
    state.currentSegment = s;
    return 0;
  }
  int32_t NextSymbol(double, int32_t, WlanPacketState& state) override {
    expectedAtSymbol.push_back(state.expectedType);
    if (++symbols > symbolLimit) return 0;
    const WlanSegment* c = state.currentSegment;
    WlanSegment* s = list->Create(c->start + c->length, kOfdmData6M, 0, 0, 0);
    s->length = 160 * SamplesPer40MHz();
    state.currentSegment = s;
    state.expectedType = kOfdmData6M;
    return 1;
  }
};

struct ChainFixture {
  WlanLinearMemory memory{1 << 20};
  WlanSegmentList list{memory, [](const char*) {}};
  WlanChannelResampler resampler;
  OfdmTables tables;
  RecordingReceiver receiver{tables, list, resampler};
  WlanPacketState state{};

  explicit ChainFixture(double s40) {
    EXPECT_TRUE(tables.Build(8));
    receiver.list = &list;
    receiver.SetRate(s40);
    state.giLength = 32;
    state.expectedType = kOfdmLongTraining;
  }
  WlanSegment* ShortTraining(double start, double s40) {
    WlanSegment* s = list.Create(start, kOfdmShortTraining, 0, 0, 0);
    s->length = 32 * s40;
    state.currentSegment = s;
    return s;
  }
};

TEST(OfdmChainTest, InputBelow20MHzReturnsAtOnce) {
  ChainFixture f(0.4);
  EXPECT_EQ(f.receiver.Chain(100, 5000, f.state, false), 5000);
  EXPECT_EQ(f.receiver.longTrainings, 0);
}

TEST(OfdmChainTest, LongTrainingNeedsAShortTrainingBefore) {
  ChainFixture f(1.0);
  EXPECT_EQ(f.receiver.Chain(100, 5000, f.state, false), -1);
  f.list.Create(0, kOfdmData6M, 0, 0, 0)->length = 50;
  f.state.currentSegment = f.list.Head();
  EXPECT_EQ(f.receiver.Chain(100, 5000, f.state, false), -1);
  EXPECT_EQ(f.receiver.longTrainings, 0);
}

TEST(OfdmChainTest, ShortTrainingTooFarBackOrTooLittleLeftEndsTheSpan) {
  struct Case {
    double stEnd;  // end of the short training
    int32_t spanStart, spanEnd;
    bool runs;
  } cases[] = {
      {100, 102, 1000, false},  // ends 2 working samples before the span
      {100, 101, 1000, true},   // ends exactly one before
      {100, 100, 419, false},   // 319 samples left
      {100, 100, 420, true},    // 320 samples left
  };
  for (const Case& c : cases) {
    ChainFixture f(1.0);
    f.ShortTraining(c.stEnd - 32, 1.0);
    const int32_t r = f.receiver.Chain(c.spanStart, c.spanEnd, f.state, false);
    EXPECT_EQ(f.receiver.longTrainings, c.runs ? 1 : 0) << c.stEnd << " " << c.spanStart << " " << c.spanEnd;
    if (!c.runs) {
      EXPECT_EQ(r, c.spanEnd);
    }
  }
}

TEST(OfdmChainTest, LongTrainingIsFollowedBySignalOrHtSigByFormat) {
  struct Case {
    int32_t format, expected;
  } cases[] = {{0, kOfdmSignal}, {1, kOfdmSignal}, {2, kHtSig1}};
  for (const Case& c : cases) {
    ChainFixture f(1.0);
    f.state.packetFormat = c.format;
    f.ShortTraining(68, 1.0);
    f.receiver.Chain(100, 2000, f.state, false);
    ASSERT_FALSE(f.receiver.expectedAtSymbol.empty());
    EXPECT_EQ(f.receiver.expectedAtSymbol[0], c.expected) << c.format;
  }
}

TEST(OfdmChainTest, SymbolsAreWalkedWhileAWholeSymbolFits) {
  // s40 = 2: the long training ends at 100 + 640; each symbol takes 320
  // input samples; 3 whole symbols fit before 1800 (740 + 3 x 320 = 1700).
  ChainFixture f(2.0);
  f.ShortTraining(36, 2.0);
  const int32_t r = f.receiver.Chain(100, 1800, f.state, false);
  EXPECT_EQ(f.receiver.symbols, 3);
  EXPECT_EQ(r, 1700);
  // A packet that ends (the symbol step returns 0) gives the span end.
  ChainFixture g(1.0);
  g.receiver.symbolLimit = 1;
  g.ShortTraining(68, 1.0);
  EXPECT_EQ(g.receiver.Chain(100, 5000, g.state, false), 5000);
  EXPECT_EQ(g.receiver.symbols, 2);
}

}  // namespace ofdm_chain_test
