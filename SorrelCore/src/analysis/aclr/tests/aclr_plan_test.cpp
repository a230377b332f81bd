#include "aclr_plan_access.h"
#include "aclr_signals.h"

#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

using namespace aclr_test;

namespace {

// The channel tables of the two stitched power cases of the self tests.
Table ThreeNarrowChannels() {
  return Table{{-150000, 100000, 1000}, {0, 100000, 1000, 1}, {150000, 100000, 1000}};
}

Table NineWideChannels() {
  std::vector<Channel> channels;
  for (int i = 0; i < 9; ++i) channels.push_back({(i - 4) * 5e6f, 3.84e6f, 30000, i == 4 ? 1 : 0});
  return Table(channels);
}

int Sum(const VecInt32& v) {
  int s = 0;
  for (int i = 0; i < v.GetSize(); ++i) s += v[i];
  return s;
}

SorrelException InitFailure(const Table& t, float maxBandwidth, float start, float stop, int points = 801) {
  ACLR m;
  VecReal32 tunings(1);
  VecInt32 counts;
  tunings[0] = 123.0f;
  try {
    t.Plan(m, tunings, counts, 2e-8f, maxBandwidth, start, stop, points, 1);
  } catch (const SorrelException& e) {
    EXPECT_EQ(tunings.GetSize(), 1);  // outputs left as they were
    EXPECT_EQ(tunings[0], 123.0f);
    return e;
  }
  ADD_FAILURE() << "Init did not throw";
  return SorrelException{};
}

}  // namespace

TEST(ACLRPlan, FirstStitchedCasePlansFiveTunings) {
  ACLR m;
  VecReal32 tunings;
  VecInt32 points;
  ThreeNarrowChannels().Plan(m, tunings, points, 1.25e-6f, 250000, -350000, 350000, 801, 2);
  EXPECT_EQ(tunings.GetSize(), 5);
  EXPECT_EQ(Sum(points), 801);
}

TEST(ACLRPlan, SecondStitchedCasePlansThreeTunings) {
  ACLR m;
  VecReal32 tunings;
  VecInt32 points;
  NineWideChannels().Plan(m, tunings, points, 2e-8f, 40e6f, -22.468e6f, 22.468e6f, 801, 1);
  ASSERT_EQ(tunings.GetSize(), 3);
  EXPECT_EQ(tunings[1], 0.0f);  // symmetric trace: the centre tuning sits on the carrier
  EXPECT_EQ(Sum(points), 801);
}

TEST(ACLRPlan, ChannelsThatFitGiveOneTuningOnTheCarrier) {
  ACLR m;
  VecReal32 tunings;
  VecInt32 points;
  // The outer gaps' guards (2.5 RBW beyond the trace ends) fit as well.
  const Table t{{-5e6f, 3.84e6f, 30000}, {0, 3.84e6f, 30000, 1}, {5e6f, 3.84e6f, 30000}};
  t.Plan(m, tunings, points, 4e-8f, 20e6f, -9.9e6f, 9.9e6f, 801, 1);
  ASSERT_EQ(tunings.GetSize(), 1);
  EXPECT_EQ(tunings[0], 0.0f);
  EXPECT_EQ(points[0], 801);
}

TEST(ACLRPlan, StretchesFollowEachOtherAt25MHz) {
  ACLR m;
  VecReal32 tunings;
  VecInt32 points;
  const Table t{{-7e6f, 1e6f, 30000}, {0, 3.84e6f, 30000, 1}, {7e6f, 1e6f, 30000}};
  t.Plan(m, tunings, points, 4e-8f, 8e6f, -10e6f, 10e6f, 801, 1);
  EXPECT_GT(tunings.GetSize(), 1);
  EXPECT_EQ(Sum(points), 801);
}

TEST(ACLRPlan, RandomTablesPlanEveryChannelOnceAndWhole) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 1 + static_cast<int>(unit(rng) * 7);
    const int carrier = static_cast<int>(unit(rng) * n);
    std::vector<Channel> channels(n);
    float widest = 0;
    for (Channel& c : channels) {
      c.bandwidth = 1e5f + unit(rng) * 3e6f;
      c.rbw = 1e3f + unit(rng) * 5e4f;
      widest = std::max(widest, c.bandwidth + 5.25f * c.rbw);
    }
    channels[carrier].offset = (unit(rng) - 0.5f) * channels[carrier].bandwidth * 0.5f;
    channels[carrier].type = 1;
    for (int i = carrier + 1; i < n; ++i)
      channels[i].offset = channels[i - 1].offset + (channels[i - 1].bandwidth + channels[i].bandwidth) / 2 +
                           unit(rng) * 2e7f * unit(rng);
    for (int i = carrier - 1; i >= 0; --i)
      channels[i].offset = channels[i + 1].offset - (channels[i + 1].bandwidth + channels[i].bandwidth) / 2 -
                           unit(rng) * 2e7f * unit(rng);
    const Table t(channels);
    // The carrier channel with its guard fits in one acquisition around the carrier.
    const Channel& c = channels[carrier];
    const float carrierReach = 2 * (std::abs(c.offset) + (5 * c.rbw + c.bandwidth) / 2);
    const float maxBandwidth = std::max(widest, carrierReach) * (1.0f + unit(rng) * 3.0f);
    const float start = channels[0].offset - channels[0].bandwidth / 2 - unit(rng) * 1e7f;
    const float stop = channels[n - 1].offset + channels[n - 1].bandwidth / 2 + unit(rng) * 1e7f;
    const int points = 2001 + static_cast<int>(unit(rng) * 2000);
    SCOPED_TRACE(trial);

    std::list<TuningInfoTag> tunings;
    std::list<BandInfoTag> bands;
    ACLRPlanAccess::Plan(tunings, bands, t.offsets, t.bandwidths, t.rbws, t.types, maxBandwidth, start, stop,
                         points);
    ASSERT_FALSE(tunings.empty());
    std::vector<int> measured(bands.size(), 0);
    int next = 0, channelsSeen = 0;
    for (const TuningInfoTag& tuning : tunings) {
      EXPECT_EQ(tuning.firstIndex, next);  // contiguous stretches
      EXPECT_LE(tuning.firstIndex, tuning.lastIndex);
      next = tuning.lastIndex + 1;
      channelsSeen += tuning.nofChannels;
      for (int i = 0; i < tuning.bandIndexes.GetSize(); ++i) {
        const BandInfoTag& band = *std::next(bands.begin(), tuning.bandIndexes[i]);
        if (band.type == 2) continue;
        ++measured[tuning.bandIndexes[i]];
        // The whole channel lies inside the tuning's acquisition band.
        EXPECT_GE(band.lo, tuning.frequency - maxBandwidth / 2 - 1.0f);
        EXPECT_LE(band.hi, tuning.frequency + maxBandwidth / 2 + 1.0f);
      }
    }
    EXPECT_EQ(next, points);
    EXPECT_EQ(channelsSeen, n);
    int b = 0;
    for (const BandInfoTag& band : bands) {
      if (band.type != 2) {
        EXPECT_EQ(measured[b], 1) << "band " << b;
      }
      ++b;
    }
  }
}

TEST(ACLRPlan, ChannelAfterAGapWithAWiderGuardStaysWhole) {
  // The centre tuning ends at 2.5 MHz inside the gap's guard, which reaches
  // 2.5 RBW (125 kHz) into the next channel; that channel starts at 2.45 MHz.
  const Table t{{0, 1e6f, 1000, 1}, {2.95e6f, 1e6f, 50000}, {12e6f, 1e6f, 1000}};
  std::list<TuningInfoTag> tunings;
  std::list<BandInfoTag> bands;
  ACLRPlanAccess::Plan(tunings, bands, t.offsets, t.bandwidths, t.rbws, t.types, 5e6f, -0.5e6f, 13e6f, 1351);
  const BandInfoTag& channel = *std::next(bands.begin(), 2);
  ASSERT_EQ(channel.type, 0);
  int holders = 0;
  for (const TuningInfoTag& tuning : tunings)
    for (int i = 0; i < tuning.bandIndexes.GetSize(); ++i)
      if (tuning.bandIndexes[i] == 2) {
        ++holders;
        EXPECT_GE(channel.lo, tuning.frequency - 2.5e6f);
        EXPECT_LE(channel.hi, tuning.frequency + 2.5e6f);
      }
  EXPECT_EQ(holders, 1);
}

TEST(ACLRPlan, BandListWithGapsAndTheCarrierBand) {
  std::list<BandInfoTag> bands;
  const Table t{{-150000, 100000, 1000}, {0, 100000, 1000, 1}, {150000, 100000, 1000}};
  EXPECT_EQ(ACLRPlanAccess::CreateBandInfo(bands, -350000, 350000, t.offsets, t.bandwidths, t.rbws, t.types), 3);
  ASSERT_EQ(bands.size(), 7u);
  const std::vector<int> types{2, 0, 2, 1, 2, 0, 2};
  int i = 0;
  for (const BandInfoTag& band : bands) EXPECT_EQ(band.type, types[i++]);
  EXPECT_FLOAT_EQ(bands.front().guardLo, -350000 - 2500);
  EXPECT_FLOAT_EQ(std::next(bands.begin(), 3)->guardHi, (5 * 1000 + 100000) / 2.0f);
  // 0 Hz on a band edge: no carrier band.
  const Table edge{{-50000, 100000, 1000}, {50000, 100000, 1000}};
  EXPECT_EQ(ACLRPlanAccess::CreateBandInfo(bands, -350000, 350000, edge.offsets, edge.bandwidths, edge.rbws,
                                           edge.types),
            -1);
}

TEST(ACLRPlan, RoundToVectorModes) {
  VecReal64 grid(5);
  for (int i = 0; i < 5; ++i) grid[i] = i - 2.0;
  struct Case {
    float value;
    const char* mode;
    int index;
  };
  const Case cases[] = {{0.5f, "close", 3}, {0.25f, "close", 2},     {-9.0f, "negative", 0}, {-9.0f, "far", 0},
                        {1.5f, "negative", 3}, {1.5f, "positive", 4}, {9.0f, "positive", 4}, {0.5f, "round", -99999}};
  for (const Case& c : cases) EXPECT_EQ(ACLRPlanAccess::Round(c.value, grid, c.mode), c.index) << c.mode << c.value;
}

TEST(ACLRInit, ChannelBandwidthLimitIsInclusive) {
  ACLR m;
  VecReal32 tunings;
  VecInt32 points;
  // 3 MHz + 5.25 x 400 kHz = 5.1 MHz exactly.
  const Table t{{-4e6f, 3e6f, 400000}, {0, 3e6f, 400000, 1}, {4e6f, 3e6f, 400000}};
  EXPECT_NO_THROW(t.Plan(m, tunings, points, 2e-8f, 5.1e6f, -6e6f, 6e6f, 801, 1));
  const Table wider{{-4e6f, 3e6f, 400000}, {0, 3e6f, 400000, 1}, {4e6f, 3.0001e6f, 400000}};
  const SorrelException e = InitFailure(wider, 5.1e6f, -6e6f, 6e6f);
  EXPECT_EQ(e.code, SORREL_CHANNEL_BANDWIDTH_TOO_LARGE);
  EXPECT_STREQ(e.sourceFile, "SorrelCore/src/analysis/aclr/ACLR");
  EXPECT_EQ(e.line, 195);
}

TEST(ACLRInit, SpanMustHoldTheOuterChannelEdges) {
  ACLR m;
  VecReal32 tunings;
  VecInt32 points;
  const Table t{{-4e6f, 3e6f, 30000}, {0, 3e6f, 30000, 1}, {4e6f, 3e6f, 30000}};
  EXPECT_NO_THROW(t.Plan(m, tunings, points, 2e-8f, 20e6f, -5.5e6f, 5.5e6f, 801, 1));
  SorrelException e = InitFailure(t, 20e6f, -5.5e6f + 1, 5.5e6f);
  EXPECT_EQ(e.code, SORREL_SPAN_TOO_SMALL);
  EXPECT_EQ(e.line, 200);
  e = InitFailure(t, 20e6f, -5.5e6f, 5.5e6f - 1);
  EXPECT_EQ(e.code, SORREL_SPAN_TOO_SMALL);
  EXPECT_EQ(e.line, 205);
  EXPECT_STREQ(e.message, "span too small");
}

TEST(ACLRInit, TablesThatCannotBePlannedAreInvalidInput) {
  const Table empty(std::vector<Channel>{});
  EXPECT_EQ(InitFailure(empty, 20e6f, -1e6f, 1e6f).code, SORREL_INVALID_INPUT_PARAMETER);
  const Table badType{{0, 1e6f, 30000, 3}};
  EXPECT_EQ(InitFailure(badType, 20e6f, -1e6f, 1e6f).code, SORREL_INVALID_INPUT_PARAMETER);
  const Table one{{0, 1e6f, 30000, 1}};
  EXPECT_EQ(InitFailure(one, 20e6f, -1e6f, 1e6f, 1).code, SORREL_INVALID_INPUT_PARAMETER);
  const Table edge{{-5e5f, 1e6f, 30000}, {5e5f, 1e6f, 30000}};  // carrier on a band edge
  const SorrelException e = InitFailure(edge, 20e6f, -2e6f, 2e6f);
  EXPECT_EQ(e.code, SORREL_INVALID_INPUT_PARAMETER);
}

TEST(ACLRInit, FailedInitLeavesNoPlan) {
  ACLR m;
  VecReal32 tunings;
  VecInt32 points;
  const Table t = ThreeNarrowChannels();
  t.Plan(m, tunings, points, 1.25e-6f, 250000, -350000, 350000, 801, 1);
  EXPECT_THROW(t.Plan(m, tunings, points, 1.25e-6f, 250000, -100000, 350000, 801, 1), SorrelException);
  bool done = false;
  EXPECT_EQ(m.AddData(done, Noise(10, 1.0, 1), 0), RETURN_STATE_BAD_INPUT);
  VecReal32 spectrum;
  EXPECT_THROW(m.GetSpectrum(spectrum, 0), SorrelException);
}
