#include "familyb/hard_cal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "hard_fixture.h"

namespace driver::familyb {
namespace {

const double kFullScaleDb = 20 * std::log10(16383.0);

class FamilyBHardCalTest : public FamilyBHardTest {
 protected:
  FamilyBHardCalTest() { hard->State().IfBoost = 0; }
  CalRecord& R() { return cal->Record(); }
  THardCal& Cal() { return hard->Calibration(); }
  int32_t Set(const std::string& name, const std::string& value) { return hard->SetHWValue(name, value); }
  std::string CalFile(const std::string& name) { return testing::ReadFile(drives.Host("C:\\__VeskCalData__\\" + name)); }
  uint32_t IfAttBits() const { return hard->Rf().Rf2 >> 22; }
};

TEST_F(FamilyBHardCalTest, CalibrationValuesAnswerByNameAfterTheBoards) {
  R().Temperature = 41.26;
  R().RfFlatnessSwitch.On = 1;
  R().DcOffsetSwitch.On = 0;
  SetText(R().GainOffsetFiles.Expected, "ABC");
  SetText(R().GainOffsetFiles.Loaded, "AB");
  SetText(R().GainOffsetFiles.Missing, "C");
  R().RfAttFiles = {};
  R().RfFineFiles = {};
  SetText(R().RfAttFiles.Loaded[kBandRf2], "R");
  SetText(R().RfFineFiles.Missing[kBandRf3], "F");
  const std::pair<const char*, const char*> cases[] = {
    {"Temperature", "41.3"},       {"rfflatness", "On"},         {"DcOffset", "Off"},
    {"IqOffset:_Items_", "Off,On"}, {"GainOffset:_Unit_", "ABC,AB,C"}, {"TavikRf2Flatness:_Unit_", ",R,"},
    {"TavikRf3FlatnessFine:_Unit_", ",,F"}, {"CalAutoCal:_Items_", "Off,On"},
  };
  for (const auto& [name, value] : cases) EXPECT_EQ(Get(name), value) << name;
  EXPECT_EQ(Set("CalAutoCal", "on"), 0);
  EXPECT_EQ(Get("CalAutoCal"), "On");
  EXPECT_EQ(Set("CalAutoCal", "yes"), 0);
  EXPECT_EQ(Get("CalAutoCal"), "Off");
  std::string text = "x";
  EXPECT_EQ(hard->GetHWValue("CalIfBoost", text), THard::kUnknownName);  // write only
  EXPECT_EQ(Set("CalNoSuchTable", "1"), THard::kUnknownName);
}

TEST_F(FamilyBHardCalTest, SwitchesReadOrDefaultTheirTables) {
  R().SyntheTable1[7] = {1, 2, 3, 4};
  EXPECT_EQ(Set("SyntheTable", "Off"), 0);
  EXPECT_EQ(R().SyntheTable1[7][2], 3);  // "Off" keeps the tables
  R().DcOffsetTable[0] = 5;
  R().DcOffsetSwitch.On = 1;
  EXPECT_EQ(Set("DcOffset", "Off"), 0);
  EXPECT_EQ(R().DcOffsetTable[0], 127);
  EXPECT_EQ(R().DcOffsetSwitch.On, 0);
  EXPECT_EQ(R().DcOffsetSwitch.Changed, 1);
  EXPECT_EQ(Set("DcOffset", "ON"), 0);
  EXPECT_EQ(R().DcOffsetSwitch.On, 1);
}

TEST_F(FamilyBHardCalTest, OffsetTableCommandsSetTheirGroupsAndWriteTheFile) {
  struct Case {
    const char* text;
    int first, last;  // the steps set to 130
  };
  const Case cases[] = {{"-11,130", -11, 20}, {"-21,130", -21, -12}, {"-22,130", -30, -22}, {"25,130", 1, 0},
                        {"-30, 130", -30, -22}, {"x,130", 1, 0}};
  for (const Case& c : cases) {
    std::fill(std::begin(R().DcOffsetTable), std::end(R().DcOffsetTable), int16_t(7));
    R().DcOffsetSwitch.Changed = 0;
    std::filesystem::remove(drives.Host("C:\\__VeskCalData__\\DcOffset.cal"));
    ASSERT_EQ(Set("CalDcOffsetTable", c.text), 0) << c.text;
    for (int step = -30; step <= 20; ++step)
      EXPECT_EQ(R().DcOffsetTable[step + 30], step >= c.first && step <= c.last ? 130 : 7) << c.text << " " << step;
    EXPECT_EQ(R().DcOffsetSwitch.Changed, 1) << c.text;
    // The file is written whatever the step.
    const std::string file = CalFile("DcOffset.cal");
    EXPECT_NE(file.find("20=" + std::string(c.last == 20 ? "130" : "7")), std::string::npos) << c.text;
  }
  ASSERT_EQ(Set("CalIqOffsetTable", "5,120,125"), 0);
  for (int k = 0; k < kIqOffsetEntries; ++k) {
    EXPECT_EQ(R().IqOffsetTableI[k], 120);
    EXPECT_EQ(R().IqOffsetTableQ[k], 125);
  }
  ASSERT_EQ(Set("CalIqOffsetTable", "5,,-3"), 0);  // an empty field keeps the entries
  EXPECT_EQ(R().IqOffsetTableI[0], 120);
  EXPECT_EQ(R().IqOffsetTableQ[30], -3);
  EXPECT_EQ(R().IqOffsetSwitch.Changed, 1);
}

TEST_F(FamilyBHardCalTest, CenterOffsetsFollowSpanAndInputAndAreStored) {
  const char* names[] = {"CalIOffset1M",   "CalQOffset1M",   "CalIOffset500k",   "CalQOffset500k",
                         "CalIqIOffset1M", "CalIqQOffset1M", "CalIqIOffset500k", "CalIqQOffset500k"};
  for (int k = 0; k < 8; ++k) ASSERT_EQ(Set(names[k], std::to_string(k + 1) + "m"), 0);
  EXPECT_DOUBLE_EQ(R().CenterOffsetTable[7], 8e-3);
  EXPECT_NE(CalFile("CenterOffset.cal").find("IqQOffset500k=0.01"), std::string::npos);
  struct Case {
    uint8_t band;
    double span, i, q;
  };
  const Case cases[] = {{kBandRf1, 500e3, 3e-3, 4e-3}, {kBandRf1, 500.02e3, 1e-3, 2e-3},
                        {kBandIq, 500e3, 7e-3, 8e-3},  {kBandIq, 2e6, 5e-3, 6e-3},
                        {kBandBaseband, 500e3 + 0.005, 3e-3, 4e-3}};
  for (const Case& c : cases) {
    TSetupRecord s{};
    s.Band = c.band;
    s.BBSpan = c.span;
    R().CenterOffsetChanged = 1;
    Cal().ApplyCalSetup(false, s);
    EXPECT_DOUBLE_EQ(s.IOffset, c.i) << int(c.band) << " " << c.span;
    EXPECT_DOUBLE_EQ(s.QOffset, c.q) << int(c.band) << " " << c.span;
    EXPECT_EQ(R().CenterOffsetChanged, 0);
  }
}

TEST_F(FamilyBHardCalTest, FlatnessIndexesClampAtTheTableEnds) {
  for (int k = 0; k < kBbFlatnessEntries; ++k) R().BbFlatnessTable[k] = k;
  for (int k = 0; k < kIfTableEntries; ++k) R().IfFlatnessTable[kBandRf3][k] = k + kIfTableFirst;
  for (int k = 0; k < kIfTableEntries; ++k) R().IfFlatnessTable[kBandRf1][k] = k + kIfTableFirst;
  TSetupRecord s{};
  s.FFTPoints = 1024;
  s.FrameLength = 1 / 50e3;  // 50 kHz per bin
  s.CorrectionTable.fill(9);
  s.Band = kBandBaseband;
  s.CenterFrequency = 1e6;
  Cal().ApplyCalSetup(true, s);
  EXPECT_EQ(s.CorrectionTable[0], 40);     // 1 MHz / 25 kHz
  EXPECT_EQ(s.CorrectionTable[1], 42);
  EXPECT_EQ(s.CorrectionTable[1023], 38);  // bin -1
  EXPECT_EQ(s.CorrectionTable[600], 0);    // below 0 Hz
  EXPECT_EQ(s.CorrectionTable[511], 800);  // 26.5 MHz: the last entry
  EXPECT_EQ(s.CorrectionTable[1024], 0);   // phase quarter cleared
  EXPECT_EQ(s.CorrectionTable[2047], 0);
  EXPECT_EQ(s.CorrectionTable[2048], 9);   // zoom quarters untouched
  s.Band = kBandRf3;
  s.BBCenterFrequency = 2e6;
  Cal().ApplyCalSetup(true, s);
  EXPECT_EQ(s.CorrectionTable[0], -120);  // -2 MHz - 1 MHz
  EXPECT_EQ(s.CorrectionTable[300], 300);  // +12 MHz: the upper end
  EXPECT_EQ(s.CorrectionTable[700], -340);  // -19.2 MHz: the lower end
  s.Band = kBandRf1;
  s.FrameLength = 1 / 25e3;
  s.FFTPoints = 4;  // bins 0, 1, -2, -1 around 12.5 kHz
  s.BBCenterFrequency = 12.5e3;
  Cal().ApplyCalSetup(true, s);
  EXPECT_EQ(s.CorrectionTable[0], 0);
  EXPECT_EQ(s.CorrectionTable[1], 1);
  EXPECT_EQ(s.CorrectionTable[2], -2);
  EXPECT_EQ(s.CorrectionTable[3], -1);
  EXPECT_EQ(s.CorrectionTable[4], -112);  // beyond FFTPoints: RF3's value kept
  s.Band = kBandIq;
  s.FFTPoints = 1024;
  Cal().ApplyCalSetup(true, s);
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(s.CorrectionTable[i], 0) << i;
}

TEST_F(FamilyBHardCalTest, FlatnessIsRecomputedOnlyWhenItsInputsOrTablesChange) {
  R().BbFlatnessTable[40] = 3;
  TSetupRecord s{};
  s.Band = kBandBaseband;
  s.FFTPoints = 2;
  s.FrameLength = 1e-3;
  s.CenterFrequency = 1e6;
  *hardware = s;
  R().BbFlatnessSwitch.Changed = R().IfFlatnessSwitch.Changed = R().IfPhaseLinearitySwitch.Changed = 0;
  R().CenterOffsetChanged = 0;
  Cal().ApplyCalSetup(false, s);
  EXPECT_EQ(s.CorrectionTable[0], 0);
  R().BbFlatnessSwitch.Changed = 1;
  Cal().ApplyCalSetup(false, s);
  EXPECT_EQ(s.CorrectionTable[0], 3);
  EXPECT_EQ(R().BbFlatnessSwitch.Changed, 0);
}

// The gain step of one setup with the positions and tables as given.
TEST_F(FamilyBHardCalTest, BasebandGainAddsTheReferenceLevelParity) {
  const std::pair<int32_t, double> cases[] = {{-50, -1}, {-51, 0}, {0, 1}, {-31, 0}};
  R().GainR0[kBandBaseband] = 0.5;
  hard->State().RfAttIndex = 2;
  hard->State().RfFineAttIndex = 1;
  hard->State().BbStepAmpIndex = 1;
  R().GainRfAtt[kBandBaseband][2][1] = 0.25;
  R().GainBbStepAmp[kBandBaseband][1] = 2;
  for (const auto& [level, parity] : cases) {
    TSetupRecord s{};
    s.Band = kBandBaseband;
    s.ReferenceLevel = level;
    s.LevelOffset = 1.5;
    Cal().ApplyGainOffset(true, s);
    const double residual = 0.5 + parity + 0.25 + 2;
    EXPECT_NEAR(s.GainOffset, 2 - kFullScaleDb - residual, 1e-12) << level;
    EXPECT_NEAR(s.IQScale, std::sqrt(std::pow(10.0, (level + 1.5 + s.GainOffset) / 10) * 2 / 20), 1e-15) << level;
  }
}

TEST_F(FamilyBHardCalTest, RfGainPicksTheNearestIfAttenuationAndSendsIt) {
  HardState& st = hard->State();
  st.RfAttIndex = 1;
  st.RfFineAttIndex = 2;
  st.IfStepAmpIndex = 2;
  st.IfLevelRemainder = 11;
  R().GainR0[kBandRf1] = 1.2;
  R().GainRfAtt[kBandRf1][1][2] = 0.3;
  R().GainRfAtt[kBandRf2][1][0] = 0.7;
  R().GainIfStepAmp[kBandRf1][2] = 0.25;
  R().RfFlatnessTable[kBandRf1][1][100] = 0.1;  // 100.4 MHz rounds to 100
  R().RfFineFlatnessTable[kBandRf1][2][100] = 0.4;
  R().RfFineFlatnessTable[kBandRf1][0][100] = 0.1;
  R().GainCorrection = 5;
  R().GainOffsetSwitch.On = 0;
  TSetupRecord s{};
  s.Band = kBandRf1;
  s.DCCenterFrequency = 100.4e6;
  card->ClearRecords();
  Cal().ApplyGainOffset(true, s);
  // v = 11 + 8 + 1.2 + 0.3 + 0.25 + 0.1 + 0.3 = 21.15: 21.0 dB (u = 42) is nearest.
  EXPECT_NEAR(s.GainOffset, 2 - kFullScaleDb - 0.15, 1e-12);
  EXPECT_EQ(IfAttBits(), ((42u - 31) ^ 0x1F) << 5);
  EXPECT_EQ(Serial(2).size(), 1u);
  EXPECT_EQ(Get("Rf2IfAtt"), "21.0");
  // The correction counts once its switch is on; a boost lowers the wanted attenuation.
  R().GainOffsetSwitch.On = 1;
  st.IfBoost = 6;
  Cal().ApplyGainOffset(true, s);
  // v = 21.15 + 5 - 6 = 20.15: u = 40; the boost goes into the gain offset.
  EXPECT_NEAR(s.GainOffset, 2 - kFullScaleDb - 0.15 - 6, 1e-12);
  EXPECT_EQ(IfAttBits(), 0x2C0u);
  // RF2 takes the coarse attenuator's row without the fine one.
  st.IfBoost = 0;
  R().GainOffsetSwitch.On = 0;
  s.Band = kBandRf2;
  s.DCCenterFrequency = 0;
  Cal().ApplyGainOffset(true, s);  // v = 19.7: halfway between 19.5 and 20.0 → the first (u = 39)
  EXPECT_NEAR(s.GainOffset, 2 - kFullScaleDb - 0.2, 1e-12);
  EXPECT_EQ(IfAttBits(), ((39u - 31) ^ 0x1F) << 5);
  st.IfLevelRemainder = -100;  // far below the table: u = 0
  Cal().ApplyGainOffset(true, s);
  EXPECT_EQ(IfAttBits(), 0x3FFu);
}

TEST_F(FamilyBHardCalTest, IfBoostReachesTheLiveSetupOnlyWithRfFlatnessOn) {
  current->Band = kBandRf1;
  current->GainOffset = 99;
  R().RfFlatnessSwitch.On = 0;
  EXPECT_EQ(Set("CalIfBoost", "3"), 0);
  EXPECT_EQ(hard->Rf().IfBoost, 3);
  EXPECT_EQ(current->GainOffset, 99);
  R().RfFlatnessSwitch.On = 1;
  hardware->GainOffset = 42;
  EXPECT_EQ(Set("CalIfBoost", "2.5"), 0);
  EXPECT_EQ(hard->Rf().IfBoost, 2.5);
  EXPECT_NE(current->GainOffset, 99);
  EXPECT_EQ(hardware->GainOffset, 42);
  EXPECT_EQ(Set("CalIfBoost", "junk"), 0);  // a text that is no number counts as 0
  EXPECT_EQ(hard->Rf().IfBoost, 0);
  EXPECT_EQ(Set("CalIfBoost", "1e999"), THardCal::kConversionFailed);
}

TEST_F(FamilyBHardCalTest, SetSyntheWritesTheTableOfTheHardwareBand) {
  hardware->Band = kBandBaseband;
  hard->SetSynthe(3501, 1, 2, 3, 4);
  hard->SetSynthe(-1, 1, 2, 3, 4);
  EXPECT_EQ(R().SyntheTable3[3500][0], 0);
  hard->SetSynthe(3500, 1, 2, 3, 4);
  EXPECT_EQ(R().SyntheTable3[3500], (SyntheEntry{1, 2, 3, 4}));
  hardware->Band = kBandCal;
  hardware->DCCenterFrequency = 5e6;
  card->ClearRecords();
  hard->SetSynthe(5, 23, 25, 52, 20);
  EXPECT_EQ(R().SyntheTable1[5], (SyntheEntry{23, 25, 52, 20}));
  EXPECT_EQ(Serial(1).size(), 1u);  // the dividers are programmed again
  hardware->Band = kBandRf2;
  hard->SetSynthe(6, 9, 9, 9, 9);
  EXPECT_EQ(R().SyntheTable2[6][0], 9);
}

TEST_F(FamilyBHardCalTest, CalDefaultClearsTheCorrectionAndRewritesTheOffsets) {
  R().GainCorrection = 2;
  R().GainOffsetSwitch.Changed = 0;
  ASSERT_EQ(Set("CalIOffset1M", "0.5"), 0);
  ASSERT_EQ(Set("CalDcOffsetTable", "0,3"), 0);
  ASSERT_EQ(Set("CalDefault", ""), 0);
  EXPECT_EQ(R().GainCorrection, 0);
  EXPECT_EQ(R().GainOffsetSwitch.Changed, 1);
  EXPECT_EQ(R().CenterOffsetTable[0], 0);
  EXPECT_EQ(R().DcOffsetTable[30], 127);
  EXPECT_NE(CalFile("CenterOffset.cal").find("IOffset1M=0.00"), std::string::npos);
}

TEST_F(FamilyBHardCalTest, CalDefaultOfTheNewBoardSetDeletesTheOffsetFiles) {
  hard.reset();
  cal = std::make_unique<TCal>(CalHost{drives.Map(), access->DriverFolder(), moduleFolder, 0, 0, {}}, kMzr460NewCal);
  hard = MakeHard();
  R().GainCorrection = 2;
  ASSERT_EQ(Set("CalIOffset1M", "0.5"), 0);
  ASSERT_EQ(Set("CalDcOffsetTable", "0,3"), 0);
  ASSERT_EQ(Set("CalIqOffsetTable", "0,4,5"), 0);
  for (const char* name : {"CenterOffset.cal", "DcOffset.cal", "IqOffset.cal"})
    ASSERT_TRUE(std::filesystem::exists(drives.Host(std::string("C:\\__VeskCalData__\\") + name))) << name;
  ASSERT_EQ(Set("CalDefault", ""), 0);
  for (const char* name : {"CenterOffset.cal", "DcOffset.cal", "IqOffset.cal"})
    EXPECT_FALSE(std::filesystem::exists(drives.Host(std::string("C:\\__VeskCalData__\\") + name))) << name;
  EXPECT_EQ(R().GainCorrection, 0);
  EXPECT_EQ(R().GainOffsetSwitch.Changed, 1);
  EXPECT_EQ(R().CenterOffsetTable[0], 0);
  EXPECT_EQ(R().DcOffsetTable[30], 127);
  EXPECT_EQ(R().IqOffsetTableI[10], 127);
  EXPECT_EQ(TextOf(R().DcOffsetFiles.Missing), "@");
}

TEST_F(FamilyBHardCalTest, ApplySetupRunsTheCalibrationAroundTheBoards) {
  R().YtoGain = 1;
  R().RfFlatnessSwitch.On = 1;
  R().CenterOffsetTable[0] = 0.25;  // IOffset1M
  TSetupRecord s = RfSetup();
  s.FFTPoints = 8;
  s.FrameLength = 1e-3;
  ASSERT_TRUE(hard->ApplySetup(false, s));
  EXPECT_EQ(hardware->IOffset, 0.25);
  // Reference 0, RFAtt 10: the IF step amplifier gives 10 dB and remainder 1, so v = 9.
  EXPECT_EQ(Get("Rf2IfAtt"), "9.0");
  EXPECT_NEAR(hardware->GainOffset, 2 - kFullScaleDb, 1e-12);
  // A synthesizer scan with RF flatness on carries the new gain into the live setup.
  *current = s;
  R().RfFlatnessTable[kBandRf1][1][103] = 1.5;
  ASSERT_TRUE(hard->SyntheScan(3));
  EXPECT_EQ(Get("Rf2IfAtt"), "10.5");
  EXPECT_NEAR(current->GainOffset, 2 - kFullScaleDb, 1e-12);
  EXPECT_EQ(current->DCCenterFrequency, 100.4e6);
}

}  // namespace
}  // namespace driver::familyb
