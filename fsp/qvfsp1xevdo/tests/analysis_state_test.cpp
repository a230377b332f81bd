// The analysis state's limits, type tables and scalar getters on records
// set through the test access, against the definitions of the results.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis_limits.h"
#include "channel_types.h"
#include "evdo_analysis.h"
#include "fsp/shared/cdma/conditioning.h"
#include "fsp/shared/cdma/trace_log.h"

namespace qvfsp1xevdo {

// Stands in for a link analysis: sets the values and records an analysis
// would leave.
class EvDoAnalysisTestAccess {
 public:
  static AnalysisValues& Last(EvDoAnalysis& a) { return a.last_; }
  static HalfSlotRecord& Record(EvDoAnalysis& a, int i) { return a.records_[i]; }
  static int32_t ScramblingBuilds(const EvDoAnalysis& a) { return a.scramblingBuilds_; }
};

namespace {

constexpr double kChipRate = 1.2288e6;
constexpr double kChip = 1.0 / kChipRate;

// An analysis that found three half slots at 4 samples per chip.
class AnalysisStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AnalysisValues& last = EvDoAnalysisTestAccess::Last(analysis);
    last.chipPeriod = kChip;
    last.samplingInterval = kChip / 4;
    last.firstPos = 500;
    last.triggerPos = 500 + 1000 + 2 * 4096 + 100;  // 100 samples after the 2nd boundary past half slot 0
    last.halfSlots = 3;
    for (int i = 0; i < 3; ++i) {
      HalfSlotRecord& r = EvDoAnalysisTestAccess::Record(analysis, i);
      r.position = 1000 + 4096.0 * i;
      r.residualFrequency = 2 * M_PI * 150.0 * kChip * (i + 1);  // 150 Hz, 300 Hz, 450 Hz
      r.phase = 0.25 * (i + 1);
      r.peakChipAmplitude = 1.5 * (i + 1);
    }
  }
  EvDoAnalysis analysis;
};

TEST(AnalysisLimitsTest, InterpolationFactorFromSamplesPerChip) {
  const std::pair<double, int32_t> cases[] = {
      {1.0, 16}, {0.5, 16}, {0.75, 16}, {2.0, 8}, {3.0, 5}, {8.0, 2}, {8.5, 1}, {16.0, 1}, {40.0, 1},
  };
  for (auto [d, p] : cases) EXPECT_EQ(InterpolationFactor(d), p) << d;
}

TEST(AnalysisLimitsTest, RecordsAreCutTo196608SamplesThenTo98304Chips) {
  struct Case {
    int32_t nData;
    double d;
    int32_t n;
  };
  const Case cases[] = {
      {250000, 4.0, 196608},  // the sample limit first
      {196608, 2.0, 196608},  // exactly 98304 chips
      {250000, 1.0, 98304},   // then the chip limit
      {250000, 1.5, 147456},
      {50000, 0.5, 49152},
      {4096, 1.0, 4096},
  };
  for (const Case& c : cases) EXPECT_EQ(AnalysedSamples(c.nData, c.d), c.n) << c.nData << " " << c.d;
}

TEST(ChannelTypesTest, EachGetterTakesItsTypesOnEachLink) {
  struct Case {
    ChannelGetter getter;
    Link link;
    int32_t type;
    bool accepted;
  };
  const Case cases[] = {
      {ChannelGetter::CodePower, Link::Forward, 21, true},   {ChannelGetter::CodePower, Link::Forward, 0, false},
      {ChannelGetter::CodePower, Link::Reverse, 132, true},  {ChannelGetter::CodePower, Link::Reverse, 0, false},
      {ChannelGetter::ChipPower, Link::Forward, 0, true},    {ChannelGetter::ChipPower, Link::Forward, 16, false},
      {ChannelGetter::ChipPower, Link::Reverse, 4, true},    {ChannelGetter::ChipPower, Link::Reverse, 15, false},
      {ChannelGetter::SymbolIQ, Link::Forward, 64, true},    {ChannelGetter::SymbolIQ, Link::Reverse, 20, false},
      {ChannelGetter::ActiveChannel, Link::Reverse, 15, true}, {ChannelGetter::ActiveChannel, Link::Forward, 15, false},
      {ChannelGetter::PilotToCode, Link::Reverse, 20, true}, {ChannelGetter::PilotToCode, Link::Forward, 16, false},
      {ChannelGetter::ModAccuracy, Link::Forward, 48, true}, {ChannelGetter::CodeDomainError, Link::Reverse, 15, false},
      {ChannelGetter::SymbolPower, Link::Forward, 52, true}, {ChannelGetter::ChannelCode, Link::Reverse, 5, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AcceptsType(c.getter, c.link, c.type), c.accepted) << int(c.getter) << " " << c.type;
  }
}

TEST(ChannelTypesTest, CodeNumbersStayWithinTheType) {
  struct Case {
    ChannelGetter getter;
    Link link;
    int32_t type;
    int32_t ch;
    bool accepted;
  };
  const Case cases[] = {
      {ChannelGetter::SymbolPower, Link::Forward, 21, 31, true}, {ChannelGetter::SymbolPower, Link::Forward, 21, 32, false},
      {ChannelGetter::SymbolPower, Link::Forward, 38, 63, true}, {ChannelGetter::SymbolPower, Link::Forward, 52, 16, false},
      {ChannelGetter::SymbolPower, Link::Forward, 69, -1, false}, {ChannelGetter::SymbolPower, Link::Reverse, 2, 3, true},
      {ChannelGetter::SymbolPower, Link::Reverse, 2, 4, false},  {ChannelGetter::SymbolPower, Link::Reverse, 4, 15, true},
      {ChannelGetter::SymbolIQ, Link::Forward, 0, 9999, true},   // chip level: ch is not read
      {ChannelGetter::PilotToCode, Link::Forward, 21, 0, true},  {ChannelGetter::PilotToCode, Link::Forward, 21, 1, false},
      {ChannelGetter::PilotToCode, Link::Forward, 38, 1, false}, {ChannelGetter::PilotToCode, Link::Forward, 38, 2, true},
      {ChannelGetter::PilotToCode, Link::Reverse, 132, 15, true}, {ChannelGetter::PilotToCode, Link::Reverse, 20, 16, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AcceptsCode(c.getter, c.link, c.type, c.ch), c.accepted) << int(c.getter) << " " << c.type << " " << c.ch;
  }
}

TEST_F(AnalysisStateTest, ChipOffsetPhaseAndAmplitudeOfEachHalfSlot) {
  for (int i = 0; i < 3; ++i) {
    double chips = 0, phase = 0, amp = 0;
    ASSERT_EQ(analysis.ChipOffset(i, &chips), 0);
    EXPECT_DOUBLE_EQ(chips, (1000 + 4096.0 * i) / 4);  // samples over 4 samples per chip
    ASSERT_EQ(analysis.PhaseOffset(i, &phase), 0);
    EXPECT_DOUBLE_EQ(phase, 0.25 * (i + 1));
    ASSERT_EQ(analysis.ChipAmplitude(i, &amp), 0);
    EXPECT_DOUBLE_EQ(amp, 1.5 * (i + 1));
  }
}

TEST_F(AnalysisStateTest, HalfSlotNumbersOutsideTheAnalysisWriteNothing) {
  for (int32_t slot : {3, -1, 6}) {
    double value = 42.0;
    EXPECT_EQ(analysis.ChipOffset(slot, &value), -1);
    EXPECT_EQ(analysis.FrequencyError(slot, &value), -1);
    EXPECT_EQ(analysis.PhaseOffset(slot, &value), -1);
    EXPECT_EQ(analysis.ChipAmplitude(slot, &value), -1);
    EXPECT_EQ(value, 42.0);
    EXPECT_EQ(analysis.Tau(slot, 0.0, &value), -1);
    EXPECT_EQ(value, 0.0);  // tau writes 0
    EXPECT_EQ(analysis.ChannelRecord(ChannelGetter::SymbolIQ, slot, 0, 0), nullptr);
  }
  EXPECT_NE(analysis.ChannelRecord(ChannelGetter::SymbolIQ, 2, 0, 0), nullptr);
  EXPECT_EQ(analysis.ChannelRecord(ChannelGetter::SymbolIQ, 2, 3, 0), nullptr);  // a reverse-link type
}

TEST_F(AnalysisStateTest, TheIQSwapFlipsTheFrequencyErrorSign) {
  double hz = 0;
  // Swap 0 (the default): the input's Q array is the I component, so the
  // frequency the analysis measured is the negative of the input's.
  ASSERT_EQ(analysis.FrequencyError(1, &hz), 0);
  EXPECT_NEAR(hz, -300.0, 1e-9);
  analysis.SetIQSwap(1);
  ASSERT_EQ(analysis.FrequencyError(1, &hz), 0);
  EXPECT_NEAR(hz, 300.0, 1e-9);
}

TEST_F(AnalysisStateTest, TauIsTheTriggerToTheNearestHalfSlotBoundary) {
  const double sample_ns = kChip / 4 * 1e9;
  double tau = 0;
  // The trigger lies 100 samples after a boundary of half slot 0's grid.
  ASSERT_EQ(analysis.Tau(0, 0.0, &tau), 0);
  EXPECT_NEAR(tau, -100 * sample_ns, 1e-6);
  // The equaliser's delay correction is taken off.
  ASSERT_EQ(analysis.Tau(0, -1431.0, &tau), 0);
  EXPECT_NEAR(tau, -100 * sample_ns + 1431.0, 1e-6);
  // 3000 samples after a boundary is 1096 before the next.
  EvDoAnalysisTestAccess::Last(analysis).triggerPos = 500 + 1000 + 3000;
  ASSERT_EQ(analysis.Tau(0, 0.0, &tau), 0);
  EXPECT_NEAR(tau, 1096 * sample_ns, 1e-6);
  // No trigger: -1 and 0.
  EvDoAnalysisTestAccess::Last(analysis).triggerPos = -1;
  tau = 5;
  EXPECT_EQ(analysis.Tau(0, 0.0, &tau), -1);
  EXPECT_EQ(tau, 0.0);
}

TEST(AnalysisSettingsTest, RefusedSettingsChangeNothing) {
  EvDoAnalysis analysis;
  EXPECT_EQ(analysis.SetDeviceMode(10), 0);
  EXPECT_EQ(analysis.SetDeviceMode(12), -1);
  EXPECT_EQ(analysis.settings().deviceMode, 10);
  for (int32_t pn : {512, -2}) EXPECT_EQ(analysis.SetPNOffset(pn), -1);
  EXPECT_EQ(analysis.settings().pnOffset, -1);
  EXPECT_EQ(analysis.SetPNOffset(511), 0);
  EXPECT_EQ(analysis.settings().pnOffset, 511);
  EXPECT_EQ(analysis.SetActiveChannelThreshold(-20.0), 0);
  EXPECT_NEAR(analysis.settings().activeChannelThreshold, 0.01, 1e-15);
}

TEST(AnalysisSettingsTest, LongCodeMasksTakeTenHighBitsOfTheFirstWord) {
  EvDoAnalysis analysis;
  EXPECT_EQ(analysis.SetLongCodeMask(0xFFFFF3FF, 0x12345678, 0x1, 0x9ABCDEF0), 0);
  EXPECT_EQ(analysis.settings().longCodeMaskI, 0x3FF12345678ull);
  EXPECT_EQ(analysis.settings().longCodeMaskQ, 0x19ABCDEF0ull);
}

// The reverse link's scrambling table is built at the first reverse-link
// analysis and again only after the masks changed.
TEST(AnalysisSettingsTest, ScramblingTableIsRebuiltOnlyForChangedMasks) {
  ASSERT_EQ(fsp::cdma::SetSymbolRate(kChipRate), 0);
  ASSERT_EQ(fsp::cdma::SetSamplingInterval(kChip / 4), 0);
  EvDoAnalysis analysis;
  const fsp::cdma::TraceLog trace("qvfsp1xevdo_test");
  std::vector<double> i(8192, 0.0), q(8192, 0.0);
  auto analyze = [&] { return analysis.Analyze(i.data(), q.data(), 8192, 0, -1, 0.0, trace); };
  struct Step {
    const char* what;
    int32_t mode;
    uint32_t masks[4];
    int32_t builds;
  };
  const Step steps[] = {
      {"forward link: none", 11, {0, 0, 0, 0}, 0},
      {"first reverse analysis, masks as at load", 10, {0, 0, 0, 0}, 1},
      {"same masks", 10, {0, 0, 0, 0}, 1},
      {"new I mask", 10, {0x12, 0x345, 0, 0}, 2},
      {"set again unchanged", 10, {0x12, 0x345, 0, 0}, 2},
      {"new Q mask", 10, {0x12, 0x345, 0x3FF, 1}, 3},
      {"changed, but a forward analysis in between", 11, {0x13, 0x345, 0x3FF, 1}, 3},
      {"then the reverse analysis builds it", 10, {0x13, 0x345, 0x3FF, 1}, 4},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(analysis.SetDeviceMode(step.mode), 0);
    ASSERT_EQ(analysis.SetLongCodeMask(step.masks[0], step.masks[1], step.masks[2], step.masks[3]), 0);
    EXPECT_EQ(analyze(), 0) << step.what;
    EXPECT_EQ(EvDoAnalysisTestAccess::ScramblingBuilds(analysis), step.builds) << step.what;
  }
}

}  // namespace
}  // namespace qvfsp1xevdo
