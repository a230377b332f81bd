#include "familyb/hard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "card_records.h"
#include "card_test_host.h"
#include "object_prefix.h"
#include "pci/simulated_backend.h"
#include "tavik/eng_format.h"

namespace driver::familyb {
namespace {

constexpr uint16_t kVresCommand = 44;
constexpr uint16_t kLcdCommand = 48;

class FamilyBHardTest : public ::testing::Test, protected driver::testing::CardTestHost {
 protected:
  FamilyBHardTest() {
    testing::UseOwnObjectPrefix("hard");
    WithOptionCal();
    access = std::make_unique<TAccess>(Host({"prog"}));
    cal = std::make_unique<TCal>(CalHost{drives.Map(), access->DriverFolder(), moduleFolder, 0, 0, {}}, kMzr460Cal);
    current = std::make_unique<TSetupRecord>();
    hardware = std::make_unique<TSetupRecord>();
    hard = std::make_unique<THard>(HardHost{*access, *cal, *current, *hardware, &log});
  }

  std::vector<uint32_t> Serial(uint16_t select) const { return testing::SerialWords(*card, select); }
  // (argument 1, argument 2) of each mailbox command with the code.
  std::vector<std::pair<uint16_t, uint16_t>> Sent(uint16_t code) const {
    std::vector<std::pair<uint16_t, uint16_t>> sent;
    for (const pci::SlaveCommand& c : card->Commands())
      if (c.code == code) sent.push_back({c.p1, c.p2});
    return sent;
  }
  std::vector<uint16_t> WritesTo(uint32_t address) const { return testing::WritesTo(*card, address); }
  std::string Get(const std::string& name) {
    std::string value = "(unset)";
    hard->GetHWValue(name, value);
    return value;
  }

  std::unique_ptr<TAccess> access;
  std::unique_ptr<TCal> cal;
  std::unique_ptr<TSetupRecord> current, hardware;
  std::unique_ptr<THard> hard;
};

TEST_F(FamilyBHardTest, FreshBlockReadsItsInitialValues) {
  ASSERT_TRUE(hard->CreatedState());
  EXPECT_EQ(hard->Rf().Rf2, 0xffc30062u);
  const std::pair<const char*, const char*> cases[] = {
    {"Rf0YtoDac", "0"},     {"Rf2RefSw", "Int"},    {"Rf2PllGain", "1"}, {"Rf2BandSelect", "Band1"},
    {"Rf2IfAtt", "0.0"},    {"rf2rfatt", "0"},      {"Band", "None"},    {"Rf2YtoNoiseFilter", "On"},
    {"Rf2LocalPower", "On"}, {"Rf2YtfNoiseFilter", "On"},
  };
  for (const auto& [name, value] : cases) EXPECT_EQ(Get(name), value) << name;
  EXPECT_DOUBLE_EQ(hard->Rf().Rf4RefDdsFreq, 47.875e6);
  std::string text = "x";
  EXPECT_EQ(hard->GetHWValue("Rf0YtoDac:_Unit_", text), THard::kUnknownName);
  EXPECT_EQ(text, "");
  EXPECT_EQ(hard->SetHWValue("NoSuchName", "1"), THard::kUnknownName);
}

TEST_F(FamilyBHardTest, WrittenValuesReadBackAsTheBoardKeepsThem) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
    {"Rf0YtoDac", "70000", "65535"}, {"Rf0YtoDac", "-1", "65535"}, {"Rf2IfAtt", "15.5", "15.5"},
    {"Rf2IfAtt", "16", "16.0"},      {"Rf2IfAtt", "31", "31.0"},   {"Rf2IfAtt", "7.3", "7.5"},
    {"Rf2RfAtt", "35", "50"},        {"Rf2RfAtt", "40", "40"},     {"Rf1LStep", "13", "12"},
    {"Rf2YtoPllPol", "x", "FreeRun"}, {"Rf2IfStepAmp", "40", "40"}, {"Rf2RfFineAtt", "6", "6"},
    {"Rf1N", "60", "60"},            {"Rf3CalDac", "1234", "1234"}, {"Rf2RfAtt", "10", "10"},
    {"Rf2RfFineAtt", "2", "2"},      {"Rf2RfFineAtt", "8", "8"},   {"Rf2RfAtt", "30", "30"},
    {"Rf2Cal", "cal", "Cal"},        {"Rf2Cal", "x", "Normal"},    {"Rf2IfStepAmp", "33", "50"},
  };
  for (const auto& [name, value, read] : cases) {
    EXPECT_EQ(hard->SetHWValue(name, value), 0) << name;
    EXPECT_EQ(Get(name), read) << name << " " << value;
  }
  EXPECT_EQ((hard->Rf().Rf1 >> 16) & 0xFF, 196u);
  EXPECT_EQ(hard->SetHWValue("Rf2IfAtt", "15.5"), 0);
  EXPECT_EQ((hard->Rf().Rf2 >> 22), 0x3E0u);
  EXPECT_EQ(hard->SetHWValue("Rf2IfStepAmp", "40"), 0);
  EXPECT_EQ(hard->Rf().IfStepAmpIndex, 4u);  // hand-set positions are kept
  EXPECT_EQ(Get("Rf2RfAtt:_Range_"), "INT,0,50");
  EXPECT_EQ(Get("Rf2RfFineAtt:_Range_"), "INT,0,8");
}

TEST_F(FamilyBHardTest, RefDdsFrequencySendsItsTuningWordBracketedByTheQueue) {
  card->ClearRecords();
  ASSERT_EQ(hard->SetHWValue("Rf4RefDdsFreq", "43.125M"), 0);
  EXPECT_DOUBLE_EQ(hard->Rf().Rf4RefDdsFreq, 43.125e6);
  // Rebuild the bytes from the data line (bit 4) at each clock (bit 5).
  std::vector<uint32_t> states = Serial(4);
  uint64_t word = 0;
  int bits = 0;
  for (uint32_t s : states)
    if (s & 0x20) {
      word = (word << 1) | ((s >> 4) & 1);
      ++bits;
    }
  ASSERT_EQ(bits, 56);
  const uint64_t expected = static_cast<uint64_t>(std::trunc(43.125e6L * 281474976710656.0L / 200e6L));
  EXPECT_EQ(word & 0xFFFFFFFFFFFFull, expected);
  EXPECT_EQ(word >> 48, 2u);
}

TSetupRecord RfSetup() {
  TSetupRecord s{};
  s.Band = kBandRf1;
  s.DCCenterFrequency = 100.4e6;
  s.ReferenceLevel = 0;
  s.RFAtt = 10;
  s.BBSpan = 1e6;
  return s;
}

TEST_F(FamilyBHardTest, ApplyingTwiceSendsNothingAndBandZeroLeavesTheHardwareSetup) {
  cal->Record().YtoGain = 1;
  cal->Record().SyntheTable1[100] = {20, 30, 60, 20};
  TSetupRecord setup = RfSetup();
  card->ClearRecords();
  EXPECT_TRUE(hard->ApplySetup(false, setup));
  EXPECT_EQ(Serial(1), std::vector<uint32_t>{((256u - 60) << 16) | ((64u - 20 + 128) << 8) | (256u - 30)});
  EXPECT_EQ(Serial(0), std::vector<uint32_t>{(4331u ^ 0x8000u)});
  EXPECT_EQ(Serial(2).size(), 1u);
  EXPECT_EQ(Serial(3).size(), 1u);
  EXPECT_EQ(hard->Rf().IfStepAmpIndex, 1u);
  EXPECT_EQ(hard->Rf().IfLevelRemainder, 1);
  EXPECT_EQ(Get("Band"), "RF");

  card->ClearRecords();
  TSetupRecord again = RfSetup();
  EXPECT_TRUE(hard->ApplySetup(false, again));
  EXPECT_TRUE(card->Commands().empty());

  TSetupRecord none{};
  EXPECT_TRUE(hard->ApplySetup(false, none));
  EXPECT_TRUE(card->Commands().empty());
  EXPECT_EQ(hardware->Band, kBandRf1);

  hardware->Band = kBandNone;  // what "Clear" does
  TSetupRecord third = RfSetup();
  EXPECT_TRUE(hard->ApplySetup(false, third));
  for (uint16_t reg : {0, 1, 2, 3}) EXPECT_EQ(Serial(reg).size(), 1u) << reg;
}

TEST_F(FamilyBHardTest, BasebandAttenuatorFollowsTheReferenceLevel) {
  const std::tuple<int32_t, const char*, const char*> cases[] = {{-15, "0", "4"}, {-25, "0", "4"}, {0, "10", "0"}};
  for (const auto& [level, coarse, fine] : cases) {
    TSetupRecord s{};
    s.Band = kBandBaseband;
    s.ReferenceLevel = level;
    hardware->Band = kBandNone;
    hard->ApplySetup(false, s);
    EXPECT_EQ(Get("Rf2RfAtt"), coarse) << level;
    EXPECT_EQ(Get("Rf2RfFineAtt"), fine) << level;
    EXPECT_EQ(Get("Rf2BandSelect"), "Band0");
  }
}

TEST_F(FamilyBHardTest, SyntheScanRetunesOnlyTheRfBands) {
  cal->Record().YtoGain = 1;
  *current = RfSetup();
  card->ClearRecords();
  EXPECT_EQ(hard->SetHWValue("RfSyntheScan", "5"), 0);
  EXPECT_EQ(hard->Rf().SynthTableIndex, 105);
  EXPECT_EQ(Serial(0), std::vector<uint32_t>{(4336u ^ 0x8000u)});
  EXPECT_EQ(Serial(3).size(), 1u);
  EXPECT_DOUBLE_EQ(current->DCCenterFrequency, 100.4e6);

  current->Band = kBandIq;
  card->ClearRecords();
  EXPECT_EQ(hard->SetHWValue("RfSyntheScan", "5"), 0);
  EXPECT_TRUE(card->Commands().empty());

  current->Band = kBandRf1;
  cal->Record().YtoGain = 1e12;
  EXPECT_EQ(hard->SetHWValue("RfSyntheScan", "5"), -220);
  EXPECT_NE(LogText().find("IntOverflow"), std::string::npos);
}

TEST_F(FamilyBHardTest, A10FreshValuesAndWrites) {
  const std::pair<const char*, const char*> fresh[] = {
    {"A10LcdControl", "255"}, {"A10IOffset", "127"},      {"A10QOffset", "127"},   {"A10IFDist", "191"},
    {"A10IQCoupling", "AC"},  {"A10IFBandWidth", "Wide"}, {"A10IOutput", "On"},    {"A10ADInput", "IF"},
    {"A10IQATT", "0"},        {"A10BbStepAmp", "0"},      {"A10IOffset:_Range_", "HEX,0,255"},
    {"A10IOffset:_Step_:_Range_", "HEX,1,16"},
  };
  for (const auto& [name, value] : fresh) EXPECT_EQ(Get(name), value) << name;
  const std::tuple<const char*, const char*, const char*> writes[] = {
    {"A10IQATT", "25", "30"}, {"A10IQATT", "20", "20"}, {"A10ADInput", "rf", "Baseband"},
    {"A10BbStepAmp", "5", "20"}, {"A10BbStepAmp", "10", "10"}, {"a10ioutput", "off", "Off"},
  };
  for (const auto& [name, value, read] : writes) {
    EXPECT_EQ(hard->SetHWValue(name, value), 0) << name;
    EXPECT_EQ(Get(name), read) << name << " " << value;
  }
  card->ClearRecords();
  hard->SetHWValue("A10IFDist", "99");
  hard->SetHWValue("A10LcdControl", "7");
  EXPECT_EQ(Sent(kVresCommand), (std::vector<std::pair<uint16_t, uint16_t>>{{0, 99}}));
  EXPECT_EQ(Sent(kLcdCommand), (std::vector<std::pair<uint16_t, uint16_t>>{{3, 7}}));
  EXPECT_EQ(hard->SetHWValue("A10IQATT:_Items_", "1"), THard::kUnknownName);
}

TEST_F(FamilyBHardTest, A10FollowsTheIqSetupAndSendsOnlyWhatChanged) {
  cal->Record().IqOffsetTableI[10] = 111;
  cal->Record().IqOffsetTableQ[10] = 122;
  TSetupRecord iq{};
  iq.Band = kBandIq;
  iq.ReferenceLevel = 0;
  card->ClearRecords();
  hard->ApplySetup(false, iq);
  EXPECT_EQ(Get("A10IQATT"), "10");
  EXPECT_EQ(Get("A10ADInput"), "IQ");
  EXPECT_EQ(Get("A10BbStepAmp"), "0");
  EXPECT_EQ(Sent(kVresCommand), (std::vector<std::pair<uint16_t, uint16_t>>{{2, 111}, {1, 122}}));

  card->ClearRecords();
  TSetupRecord same = iq;
  hard->ApplySetup(false, same);
  EXPECT_TRUE(card->Commands().empty());

  TSetupRecord coupled = iq;
  coupled.InputCoupling = 1;
  hard->ApplySetup(false, coupled);
  EXPECT_EQ(WritesTo(0xf50006).size(), 1u);
  EXPECT_TRUE(Sent(kVresCommand).empty());
  EXPECT_EQ(Get("A10IQCoupling"), "DC");

  TSetupRecord rf = RfSetup();
  hard->ApplySetup(false, rf);
  EXPECT_EQ(Get("A10IQATT"), "30");
  EXPECT_EQ(Get("A10ADInput"), "IF");
  EXPECT_EQ(Get("A10BbStepAmp"), "0");
}

TEST_F(FamilyBHardTest, BasebandStepAmplifierAndReloadedDcOffsets) {
  const std::pair<int32_t, const char*> cases[] = {{-22, "20"}, {-21, "10"}, {-12, "10"}, {-11, "0"}};
  for (const auto& [level, step] : cases) {
    TSetupRecord bb{};
    bb.Band = kBandBaseband;
    bb.ReferenceLevel = level;
    hard->ApplySetup(false, bb);
    EXPECT_EQ(Get("A10BbStepAmp"), step) << level;
  }
  card->ClearRecords();
  cal->Record().DcOffsetTable[-11 - kDcOffsetFirst] = 90;
  cal->Record().DcOffsetSwitch.Changed = 1;
  TSetupRecord bb{};
  bb.Band = kBandBaseband;
  bb.ReferenceLevel = -11;
  hard->ApplySetup(false, bb);
  EXPECT_EQ(Sent(kVresCommand), (std::vector<std::pair<uint16_t, uint16_t>>{{2, 90}}));
}

TEST_F(FamilyBHardTest, InformationValuesAndCommands) {
  TRun run(RunHost{current.get(), false, 100, 46000.5, ""});
  hard->AttachRun(&run);
  std::strcpy(cal->Record().Hardware, "MZR460");
  cal->Record().IQInput = 1;
  cal->Record().BasebandInput = 0;
  cal->Record().StartupState = 0;
  const std::pair<const char*, const char*> info[] = {
    {"Hardware", "MZR460"}, {"option:iqinput", "On"}, {"Option:BasebandInput", "Off"},
    {"StartFlag", "Off"},   {"Flags", "0"},           {"Version", "0.0"},
    {"StartupState", "0"},  {"DCCenterFrequency", "0"},
  };
  for (const auto& [name, value] : info) EXPECT_EQ(Get(name), value) << name;
  EXPECT_EQ(Get("SysPath"), Get("DllPath") + "SYS/");

  EXPECT_EQ(hard->SetHWValue("ContSingle", "single"), 0);
  EXPECT_EQ(Get("Flags"), "2048");
  EXPECT_EQ(hard->SetHWValue("Continuous", "On"), 0);
  EXPECT_EQ(hard->SetHWValue("ContSingle", "Multi"), 0);
  EXPECT_EQ(Get("Flags"), "1024");

  // Product and options are commands only in the factory startup state.
  EXPECT_EQ(hard->SetHWValue("Product", "New"), THard::kUnknownName);
  EXPECT_EQ(hard->SetHWValue("Option:IQInput", "Off"), THard::kUnknownName);
  EXPECT_EQ(Get("Option:IQInput"), "On");
  cal->Record().StartupState = 2;
  EXPECT_EQ(hard->SetHWValue("Product", "New"), 0);
  EXPECT_EQ(hard->SetHWValue("Option:IQInput", "Off"), 0);
  EXPECT_EQ(Get("Product"), "New");
  EXPECT_EQ(Get("Option:IQInput"), "Off");

  TSetupRecord rf = RfSetup();
  hard->ApplySetup(false, rf);
  EXPECT_EQ(Get("DCCenterFrequency"), tavik::FloatToEng(100.4e6));
  EXPECT_EQ(hard->SetHWValue("Clear", ""), 0);
  EXPECT_EQ(Get("Band"), "None");
}

}  // namespace
}  // namespace driver::familyb
