// The board model of the KTV410/KTV460: the A41 board in place of A20 and
// A30 behind the RF and A10 boards, and the calibration steps with the
// variant's IF flatness grid, span flatness and gain rules.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "card_records.h"
#include "card_test_host.h"
#include "driver/cal_commands.h"
#include "familyb/hard.h"
#include "familyb/hard_a41.h"
#include "object_prefix.h"

namespace driver::familyb {
namespace {

constexpr const char* kTableNames[] = {
    "Spn10M", "Spn5M", "Spn2M", "Spn1M", "Spn500k", "Spn200k", "Spn100k", "Spn50k", "Spn20k", "Spn10k", "Spn5k", "Spn2k",
    "Spn1k", "Spn500", "Spn200", "Spn100", "Zom4x", "Zom8x", "Zom20x", "Zom40x", "Zom80x", "Zom200x", "Zom400x"};

class Ktv460HardTest : public ::testing::Test, protected driver::testing::CardTestHost {
 protected:
  Ktv460HardTest() {
    testing::UseOwnObjectPrefix("ktvhard");
    WithOptionCal();
    for (const char* name : kTableNames) WriteSys(std::string(name) + ".TXT", "; none\r\n");
    // The 20 MHz span flatness rises by 1/1024 dB a bin.
    std::string ramp;
    for (int bin = 0; bin < 1024; ++bin) ramp += std::to_string(bin) + "=" + std::to_string(bin / 1024.0) + "\n";
    WriteSys("ktvflatness20m.txt", ramp);
    WriteSys("ktvflatness10m.txt", "; none\n");
    WriteSys("ktvflatness5m.txt", "; none\n");
    access = std::make_unique<TAccess>(Host({"prog"}), kKtv460Layout);
    cal = std::make_unique<TCal>(CalHost{drives.Map(), access->DriverFolder(), moduleFolder, 0, 0, {}}, kKtv460Cal);
    hard = std::make_unique<THard>(
        HardHost{*access, *cal, current, hardware, &log, &clock, Ktv460BoardVariant(), &kKtv460Boards});
  }

  void WriteSys(const std::string& name, const std::string& text) {
    std::ofstream(moduleFolder + "SYS/" + name, std::ios::binary) << text;
  }
  std::string Get(const std::string& name) {
    std::string value = "(unset)";
    return hard->GetHWValue(name, value) == 0 ? value : "(unknown)";
  }
  const A41State& A41() { return static_cast<TA41Board&>(hard->DigitalSide()).State(); }
  CalRecord& R() { return cal->Record(); }

  std::unique_ptr<TAccess> access;
  std::unique_ptr<TCal> cal;
  TSetupRecord current{}, hardware{};
  std::unique_ptr<THard> hard;
};

TEST_F(Ktv460HardTest, NamesOfTheBoardSet) {
  const std::pair<const char*, const char*> cases[] = {
      {"A41DtOuts", "66"},        {"A41Misc", "64608"},       {"A20Mixer1Freq", "(unknown)"},
      {"A30Reg82", "(unknown)"},  {"A20CntrPath", "(unknown)"}, {"A10IQATT", "0"},
      {"Rf4RefDdsFreq", "47.875M"}, {"IfFlatness", "On"},      {"Hardware", "KTV460"},
  };
  for (const auto& [name, value] : cases) EXPECT_EQ(Get(name), value) << name;
  EXPECT_EQ(hard->SetHWValue("A20Mixer1Freq", "1M"), THard::kUnknownName);
  EXPECT_EQ(hard->SetHWValue("A41DtGf", "7"), 0);
  EXPECT_EQ(Get("A41DtGf"), "7");
  EXPECT_EQ(&hard->TriggerControlWord(), &A41().Misc);
}

// The IF flatness index is Floor(f / 12.5 kHz) limited to -480..400: with
// 12.5 kHz bins half a bin above 0 Hz, bin i lies at index i, or i - 1024 in
// the upper half.
TEST_F(Ktv460HardTest, IfFlatnessOnItsFinerGrid) {
  for (int k = kIfTableFirst; k < kIfTableFirst + kIfTableEntries; ++k) R().IfFlatnessTable[kBandRf1][k - kIfTableFirst] = k;
  TSetupRecord s{};
  s.Band = kBandRf1;
  s.FFTPoints = 1024;
  s.FrameLength = 80e-6;
  s.BBCenterFrequency = 6.25e3;
  s.BBSpan = 2e6;  // no span flatness
  hard->ApplySetup(true, s);
  const std::pair<size_t, double> cases[] = {{0, 0}, {7, 7}, {400, 400}, {401, 400}, {511, 400},
                                             {512, -480}, {544, -480}, {545, -479}, {1023, -1}};
  for (const auto& [bin, index] : cases) EXPECT_EQ(s.CorrectionTable[bin], index) << bin;
}

TEST_F(Ktv460HardTest, IqAt20MHzTakesTheSpanFlatness) {
  TSetupRecord s{};
  s.Band = kBandIq;
  s.FFTPoints = 1024;
  s.FrameLength = 51.2e-6;
  s.BBSpan = 20e6;
  hard->ApplySetup(true, s);
  for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(s.CorrectionTable[i], A41().Flatness[0][i]) << i;
  EXPECT_NEAR(s.CorrectionTable[1023], 1023 / 1024.0, 1e-6);
}

// Baseband adds the reference level's remainder of 10 (the sign of the level).
TEST_F(Ktv460HardTest, BasebandGainStepsOfTen) {
  const std::pair<int32_t, double> cases[] = {{0, 1}, {-40, -9}, {-31, 0}, {10, 1}};
  for (const auto& [level, remainder] : cases) {
    TSetupRecord s{};
    s.Band = kBandBaseband;
    s.ReferenceLevel = level;
    s.BBSpan = 1e6;
    hard->ApplySetup(true, s);
    EXPECT_DOUBLE_EQ(s.GainOffset, GainOffsetOf(remainder, 0)) << level;
  }
}

// RF1 takes the RF attenuator's gain without the fine attenuator's gain or flatness.
TEST_F(Ktv460HardTest, RfGainWithoutTheFineAttenuator) {
  R().GainRfAtt[kBandRf1][1][0] = 3;
  R().GainRfAtt[kBandRf1][1][2] = 100;
  R().RfFineFlatnessTable[kBandRf1][2][100] = 50;
  TSetupRecord s{};
  s.Band = kBandRf1;
  s.DCCenterFrequency = 100e6;
  s.ReferenceLevel = 20;
  s.RFAtt = 14;  // 10 dB and 4 dB of the fine attenuator
  s.BBSpan = 1e6;
  hard->ApplySetup(true, s);
  ASSERT_EQ(hard->Rf().RfAttIndex, 1);
  ASSERT_EQ(hard->Rf().RfFineAttIndex, 2);
  // The IF attenuator takes the level's remainder, 8 dB of headroom and the 3 dB.
  const int32_t v = hard->Rf().IfLevelRemainder + 8 + 3;
  EXPECT_EQ(Get("Rf2IfAtt"), std::to_string(v) + ".0");
  EXPECT_DOUBLE_EQ(s.GainOffset, GainOffsetOf(0, 0));
}

// Band RF at reference level 0 and no RF attenuation: b = -5 gives the IF
// step amplifier 10 dB and the remainder 11 on every RF band; the A10
// registers sit at 0xf10004 and 0xf10006.
TEST_F(Ktv460HardTest, RfAndBasebandBoardsOfTheVariant) {
  for (uint8_t band : {kBandRf1, kBandRf2, kBandCal}) {
    TSetupRecord s{};
    s.Band = band;
    s.DCCenterFrequency = 100e6;
    s.BBSpan = 1e6;
    hard->ApplySetup(true, s);
    EXPECT_EQ(Get("Rf2IfStepAmp"), "10") << int(band);
    EXPECT_EQ(hard->Rf().IfLevelRemainder, 11) << int(band);
  }
  card->ClearRecords();
  ASSERT_EQ(hard->SetHWValue("A10IQATT", "10"), 0);
  const std::vector<uint16_t> written = driver::testing::WritesTo(*card, 0xf10006);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0] & 0x60, 0x40);
  EXPECT_TRUE(driver::testing::WritesTo(*card, 0xf50006).empty());
}

}  // namespace
}  // namespace driver::familyb
