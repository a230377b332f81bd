// The calibration part of the family-B board model built for the newer
// board set: family-A band rows, interpolated flatness, the trigger-delay
// switch and an IF boost that always reaches the live setup.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "familyb/hard_cal.h"
#include "hard_fixture.h"

namespace driver::familyb {
namespace {

const double kFullScaleDb = 20 * std::log10(16383.0);

class NewBoardHardCalTest : public FamilyBHardTest {
 protected:
  NewBoardHardCalTest() {
    hard.reset();
    cal = std::make_unique<TCal>(CalHost{drives.Map(), access->DriverFolder(), moduleFolder, 0, 0, {}}, kMzr460NewCal);
    hard = MakeHard(NewBoardLike(), &kNewBoardBoards);
    hard->State().IfBoost = 0;
  }
  CalRecord& R() { return cal->Record(); }
  THardCal& Cal() { return hard->Calibration(); }
  int32_t Set(const std::string& name, const std::string& value) { return hard->SetHWValue(name, value); }
  std::string CalFolderPath(const std::string& name) { return drives.Host("C:\\__VeskCalData__\\" + name); }
};

TEST_F(NewBoardHardCalTest, SetSyntheWritesTheTableOfTheHardwareBand) {
  struct Case {
    uint8_t band;
    int table;  // 1, 2 or 3
  };
  const Case cases[] = {{kBandRf1, 1}, {kBandCal, 1}, {kBandRf2, 2}, {kBandRf3, 3}, {kBandBaseband, 3}, {kBandIq, 3}};
  for (const Case& c : cases) {
    std::memset(R().SyntheTable1, 0, sizeof R().SyntheTable1);
    std::memset(R().SyntheTable2, 0, sizeof R().SyntheTable2);
    std::memset(R().SyntheTable3, 0, sizeof R().SyntheTable3);
    hardware->Band = c.band;
    hard->SetSynthe(7, 11, 12, 13, 14);
    const SyntheEntry written{11, 12, 13, 14};
    EXPECT_EQ(R().SyntheTable1[7] == written, c.table == 1) << int(c.band);
    EXPECT_EQ(R().SyntheTable2[7] == written, c.table == 2) << int(c.band);
    EXPECT_EQ(R().SyntheTable3[7] == written, c.table == 3) << int(c.band);
  }
}

TEST_F(NewBoardHardCalTest, TrigDelayCompSwitchesTheRecordFlag) {
  const std::pair<const char*, uint8_t> cases[] = {{"on", 1}, {"Off", 0}, {"ON", 1}, {"yes", 0}, {"On", 1}, {"", 0}};
  for (const auto& [text, flag] : cases) {
    ASSERT_EQ(Set("CalTrigDelayComp", text), 0) << text;
    EXPECT_EQ(R().CalTrigDelayComp, flag) << text;
    EXPECT_EQ(Get("CalTrigDelayComp"), flag ? "On" : "Off") << text;
  }
  EXPECT_EQ(Get("CalTrigDelayComp:_Items_"), "Off,On");
  // The older board set's record has no such switch.
  hard.reset();
  cal = std::make_unique<TCal>(CalHost{drives.Map(), access->DriverFolder(), moduleFolder, 0, 0, {}}, kMzr460Cal);
  hard = MakeHard();
  EXPECT_EQ(Set("CalTrigDelayComp", "On"), THard::kUnknownName);
}

// Each table row r holds k * k + 1000 r at index k, so a bin halfway between
// two entries shows their mean and the row it came from.
TEST_F(NewBoardHardCalTest, FlatnessIsInterpolatedFromTheBandRowWithHeldEnds) {
  const auto t = [](double k, int row) { return k * k + 1000.0 * row; };
  for (int k = 0; k < kBbFlatnessEntries; ++k) R().BbFlatnessTable[k] = t(k, 0);
  for (int row = 0; row < kCalBands; ++row)
    for (int k = 0; k < kIfTableEntries; ++k) R().IfFlatnessTable[row][k] = t(k + kIfTableFirst, row);
  struct Case {
    const char* label;
    uint8_t band;
    double frequency;  // CenterFrequency for Baseband, else BBCenterFrequency
    double expected;
  };
  const Case cases[] = {
    {"baseband halfway", kBandBaseband, 12.5e3, 0.5},
    {"baseband below 0", kBandBaseband, -10e3, 0},
    {"baseband just below the end", kBandBaseband, 19.9875e6, (t(799, 0) + t(800, 0)) / 2},
    {"baseband above 20 MHz", kBandBaseband, 20.0125e6, t(800, 0)},
    {"RF1 halfway", kBandRf1, 37.5e3, t(1.5, 1) + 0.25},
    {"RF1 below -340", kBandRf1, -9e6, t(-340, 1)},
    {"RF1 at 300.5", kBandRf1, 7.5125e6, t(300, 1)},
    {"RF2 halfway below 0", kBandRf2, -37.5e3, t(-1.5, 2) + 0.25},
    {"RF3 inverted", kBandRf3, -1.0375e6, t(1.5, 3) + 0.25},
    {"Cal has its own row", kBandCal, 37.5e3, t(1.5, 6) + 0.25},
  };
  for (const Case& c : cases) {
    TSetupRecord s{};
    s.Band = c.band;
    s.FFTPoints = 4;
    s.FrameLength = 1 / 12.5e3;  // bin 0 sits on the centre
    (c.band == kBandBaseband ? s.CenterFrequency : s.BBCenterFrequency) = c.frequency;
    Cal().ApplyCalSetup(true, s);
    EXPECT_NEAR(s.CorrectionTable[0], c.expected, 1e-9) << c.label;
  }
}

TEST_F(NewBoardHardCalTest, GainUsesTheFamilyARowsWithCalOnRf1) {
  std::memset(R().GainR0, 0, sizeof R().GainR0);
  std::memset(R().GainIqAtt, 0, sizeof R().GainIqAtt);
  std::memset(R().GainBbStepAmp, 0, sizeof R().GainBbStepAmp);
  std::memset(R().GainRfAtt, 0, sizeof R().GainRfAtt);
  std::memset(R().GainIfStepAmp, 0, sizeof R().GainIfStepAmp);
  std::memset(R().RfFlatnessTable, 0, sizeof R().RfFlatnessTable);
  std::memset(R().RfFineFlatnessTable, 0, sizeof R().RfFineFlatnessTable);
  for (int row = 0; row < kCalBands; ++row)
    for (int u = 0; u < kIfAttEntries; ++u) R().GainIfAtt[row][u] = 0.5 * u;
  const double r0[kCalBands] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.9};
  std::copy(std::begin(r0), std::end(r0), R().GainR0);
  R().RfFlatnessTable[1][0][0] = 0.1;  // RF1's row at 0 MHz
  R().GainOffsetSwitch.On = 0;
  HardState& st = hard->State();
  st.RfAttIndex = st.RfFineAttIndex = st.IfStepAmpIndex = st.IqAttIndex = st.BbStepAmpIndex = 0;
  st.IfLevelRemainder = 0;
  // RF bands: v = 8 + gain, the residual to the nearest 0.5 dB step.
  const std::pair<uint8_t, double> cases[] = {
    {kBandBaseband, 0.1 + 1},  // row 0 and the level's remainder (0 + 31) mod 2
    {kBandRf1, -0.2},          // 8.3 → 8.5
    {kBandCal, -0.2},          // RF1's rows, not row 6 (8.9 → 9.0 would leave -0.1)
    {kBandRf2, -0.2},          // 8.3 → 8.5
    {kBandRf3, -0.1},          // 8.4 → 8.5
    {kBandIq, 0.5},            // row 4
  };
  for (const auto& [band, residual] : cases) {
    TSetupRecord s{};
    s.Band = band;
    Cal().ApplyGainOffset(true, s);
    EXPECT_NEAR(s.GainOffset, 2 - kFullScaleDb - residual, 1e-12) << int(band);
  }
}

TEST_F(NewBoardHardCalTest, IfBoostRecomputesTheLiveGainWhateverRfFlatness) {
  for (const uint8_t rfFlatness : {0, 1}) {
    R().RfFlatnessSwitch.On = rfFlatness;
    *current = RfSetup();
    current->GainOffset = 99;
    current->IQScale = 99;
    current->CorrectionTable[0] = 5;
    hardware->GainOffset = 42;
    ASSERT_EQ(Set("CalIfBoost", "3"), 0);
    EXPECT_EQ(hard->State().IfBoost, 3);
    TSetupRecord expected = RfSetup();
    Cal().ApplyGainOffset(true, expected);
    EXPECT_EQ(current->GainOffset, expected.GainOffset) << int(rfFlatness);
    EXPECT_EQ(current->IQScale, expected.IQScale) << int(rfFlatness);
    EXPECT_NE(current->GainOffset, 99);
    EXPECT_EQ(current->CorrectionTable[0], 5);  // only the gain fields come back
    EXPECT_EQ(hardware->GainOffset, 42);
  }
}

TEST_F(NewBoardHardCalTest, SaveOcxoDacStoresTheLow16BitsOfTheLastDacWrite) {
  drives.WriteFile("C:\\__VeskCalData__\\Dac.cal", "YtoGain=2\nOcxoDac=1\n");
  struct Case {
    const char* written;  // to Rf4OcxoDac
    uint16_t saved;
  };
  const Case cases[] = {{"1234", 1234}, {"70000", 4464}, {"-1", 65535}, {"0", 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(Set("Rf4OcxoDac", c.written), 0) << c.written;
    ASSERT_EQ(Set("SaveOcxoDac", "not used"), 0) << c.written;
    EXPECT_EQ(R().OcxoDac, c.saved) << c.written;
    EXPECT_EQ(testing::ReadFile(CalFolderPath("Dac.cal")),
              "YtoGain=2\r\nOcxoDac=" + std::to_string(c.saved) + "\r\n")
        << c.written;
  }
  // A later write of the DAC alone changes neither the record nor the file.
  ASSERT_EQ(Set("Rf4OcxoDac", "77"), 0);
  EXPECT_EQ(R().OcxoDac, 0);
  EXPECT_EQ(testing::ReadFile(CalFolderPath("Dac.cal")), "YtoGain=2\r\nOcxoDac=0\r\n");
}

TEST_F(NewBoardHardCalTest, SaveOcxoDacWithoutDacFileOnlySetsTheRecord) {
  ASSERT_EQ(Set("Rf4OcxoDac", "4321"), 0);
  ASSERT_EQ(Set("SaveOcxoDac", ""), 0);
  EXPECT_EQ(R().OcxoDac, 4321);
  EXPECT_FALSE(std::filesystem::exists(CalFolderPath("Dac.cal")));
  // The older board set's calibration has no such command.
  hard.reset();
  cal = std::make_unique<TCal>(CalHost{drives.Map(), access->DriverFolder(), moduleFolder, 0, 0, {}}, kMzr460Cal);
  hard = MakeHard();
  EXPECT_EQ(Set("SaveOcxoDac", ""), THard::kUnknownName);
}

TEST_F(NewBoardHardCalTest, CenterOffsetsFollowTheSpan) {
  const double table[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // I/Q at 1 MHz, 500 kHz, then the IQ input's
  std::copy(std::begin(table), std::end(table), R().CenterOffsetTable);
  struct Case {
    uint8_t band;
    double span, bbSpan;
    double i, q;
  };
  const Case cases[] = {
    {kBandRf1, 500e3, 20e6, 3, 4},       // the span decides, not the baseband span
    {kBandRf1, 500e3 + 0.005, 100e3, 3, 4},  // within 0.01 Hz counts as 500 kHz
    {kBandRf1, 501e3, 100e3, 1, 2},
    {kBandIq, 200e3, 20e6, 7, 8},
    {kBandIq, 1e6, 100e3, 5, 6},
  };
  for (const Case& c : cases) {
    TSetupRecord s{};
    s.Band = c.band;
    s.Span = c.span;
    s.BBSpan = c.bbSpan;
    Cal().ApplyCalSetup(true, s);
    EXPECT_EQ(s.IOffset, c.i) << c.span;
    EXPECT_EQ(s.QOffset, c.q) << c.span;
  }
  // A change of the span alone reaches an unforced setup.
  TSetupRecord s{};
  s.Band = kBandRf1;
  s.Span = 1e6;
  *hardware = s;
  hardware->Span = 200e3;
  R().CenterOffsetChanged = 0;
  Cal().ApplyCalSetup(false, s);
  EXPECT_EQ(s.IOffset, 1);
}

}  // namespace
}  // namespace driver::familyb
