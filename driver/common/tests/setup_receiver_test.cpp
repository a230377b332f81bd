// The settings of the family-A models with the newer board set: family A's
// table with family B's receiver.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/setup.h"

namespace driver {
namespace {

class ReceiverSetupTest : public ::testing::Test {
 protected:
  std::unique_ptr<TSetup> Make(std::string hardware = "MZR460") {
    return std::make_unique<TSetup>(records, SetupModel{hardware, 64000, 64000, receiver::WideRfProfile()},
                                    [this] { ++aborts; });
  }

  std::string Get(const std::string& name) {
    std::string value;
    setup->GetValue(name, value);
    return value;
  }

  void Set(const std::string& name, const std::string& value) { ASSERT_EQ(setup->SetValue(name, value), 0) << name; }

  // Each step is a setting and its value; then every check is a name and
  // the text it reads.
  using Lines = std::vector<std::pair<std::string, std::string>>;
  void Expect(const char* title, const Lines& steps, const Lines& checks) {
    SetupRecords fresh;
    records = fresh;
    setup = Make();
    for (const auto& [name, value] : steps) Set(name, value);
    for (const auto& [name, text] : checks) EXPECT_EQ(Get(name), text) << title << ": " << name;
  }

  SetupRecords records;
  int aborts = 0;
  std::unique_ptr<TSetup> setup = Make();
};

TEST_F(ReceiverSetupTest, InitialTableHasTheReceiversLines) {
  // Family A's 135 lines without the three of the IF bandwidth.
  EXPECT_EQ(Get("_Count_"), "132");
  EXPECT_EQ(Get("_0_"), "Band:_Items_=Cal,IQ,RF3,RF2,RF1,Baseband");
  EXPECT_EQ(Get("_1_"), "Band=RF1");
  for (const auto& [name, text] : Lines{{"Span:_Range_", "ENG,100,15e6"},
                                        {"Span:_Items_", "15M,10M,5M,2M,1M,500k,200k,100k,50k,20k,10k,5k,2k,1k,500,200,100"},
                                        {"Span", "15M"},
                                        {"User:Span", "15M"},
                                        {"RFAtt:_FullItems_", "50,48,46,44,42,40,38,36,34,32,30,28,26,24,22,20,18,16,14,12,10,8,6,4,2,0"},
                                        {"RFAtt", "20"},
                                        {"User:RFAtt", "20"},
                                        {"MixerLevel:_Range_", "INT,-25,-5"},
                                        {"MixerLevel:_Items_", "-5,-10,-15,-20,-25"},
                                        {"MixerLevel:_Unit_", "dBm Nominal"},
                                        {"MixerLevel", "-25"},
                                        {"DCCenterFrequency", "1.501G"},
                                        {"BBCenterFrequency", "-1M"},
                                        {"FrameLength", "40u"},
                                        {"FramePeriod", "40u"},
                                        {"UnitPeriod", "40u"},
                                        {"Bins", "601"},
                                        {"IFBandWidth", ""},
                                        {"InputCoupling:_Items_", "   "}})
    EXPECT_EQ(Get(name), text) << name;
  const TSetupRecord& r = setup->Record();
  EXPECT_EQ(r.span, 15e6);
  EXPECT_EQ(r.rfAtt, 20);
  EXPECT_EQ(r.dcCenterFrequency, 1.501e9);
  EXPECT_EQ(r.bins, 601);
}

TEST_F(ReceiverSetupTest, SingleRfModelsCallTheFirstBandRf) {
  setup = Make("MZR410");
  EXPECT_EQ(Get("_0_"), "Band:_Items_=Cal,IQ,RF,Baseband");
  EXPECT_EQ(Get("Band"), "RF");
  Set("Band", "rf1");
  EXPECT_EQ(Get("Band"), "RF");
}

TEST_F(ReceiverSetupTest, OnlyTheReceiversBandsAndSettingsExist) {
  EXPECT_EQ(setup->SetValue("Band", "Cal25M"), -220);
  EXPECT_EQ(setup->SetValue("Band", "Cal100M"), -220);
  EXPECT_EQ(setup->SetValue("IFBandWidth", "Auto"), -100);
  Set("Band", "cal");
  EXPECT_EQ(Get("Band"), "Cal");
  EXPECT_EQ(setup->Record().band, kBandCal);
  EXPECT_EQ(setup->Record().centerFrequency, 50e6);
  EXPECT_EQ(Get("CenterFrequency:_Range_"), "ENG,50000000,50000000");
  // A record with code 5 has no band name.
  records.setup.band = kBandCal25M;
  EXPECT_EQ(Get("Band"), "");
  EXPECT_EQ(setup->BandName(kBandCal25M), "");
}

TEST_F(ReceiverSetupTest, RulesFollowTheReceiver) {
  Expect("Baseband span", {{"Band", "Baseband"}, {"Span", "36M"}},
         {{"Span", "20M"}, {"Span:_Range_", "ENG,100,20e6"}, {"CenterFrequency:_Range_", "ENG,0,20000000"}});
  Expect("RF1 span", {{"Span", "36M"}}, {{"Span", "15M"}});
  Expect("RF1 low centre", {{"Span", "2M"}, {"CenterFrequency", "10M"}},
         {{"CenterFrequency", "16M"}, {"DCCenterFrequency", "21M"}, {"BBCenterFrequency", "-5M"},
          {"CenterFrequency:_Range_", "ENG,15000000,3500000000"}});
  Expect("Baseband level", {{"Band", "Baseband"}, {"ReferenceLevel", "-29"}},
         {{"ReferenceLevel", "-28"}, {"ReferenceLevel:_Step_:_Range_", "INT,2,2"}, {"ReferenceLevel:_Step_", "2"}});
  Expect("IQ level", {{"Band", "IQ"}, {"ReferenceLevel", "17"}},
         {{"ReferenceLevel", "10"}, {"ReferenceLevel:_Range_", "INT,-10,20"}, {"ReferenceLevel:_Step_", "10"},
          {"InputCoupling:_Items_", "AC,DC"}, {"Span:_Items_", "20M,10M,5M,2M,1M,500k,200k,100k,50k,20k,10k,5k,2k,1k,500,200,100"}});
  Expect("RFAtt mode", {{"Manual", "RFAtt"}, {"RFAtt", "7"}},
         {{"RFAtt", "8"}, {"ReferenceLevel:_Range_", "INT,-42,3"}, {"RFAtt:_Range_", "INT,0,50"},
          {"RFAtt:_Items_", "50,48,46,44,42,40,38,36,34,32,30,28,26,24,22,20,18,16,14,12,10,8,6,4,2,0"}});
  Expect("RF2 RFAtt mode", {{"Band", "RF2"}, {"Manual", "RFAtt"}, {"RFAtt", "7"}},
         {{"RFAtt", "10"}, {"RFAtt:_Items_", "50,40,30,20,10,0"}});
  Expect("Mixer level", {{"MixerLevel", "0"}}, {{"MixerLevel", "-5"}, {"ReferenceLevel:_Range_", "INT,-1,30"}});
  Expect("RF2 mixer level", {{"Band", "RF2"}, {"MixerLevel", "-10"}},
         {{"MixerLevel", "-15"}, {"MixerLevel:_Items_", "-5,-15,-25"}, {"ReferenceLevel:_Range_", "INT,-19,30"}});
  Expect("Mixer mode attenuation", {{"MixerLevel", "-25"}, {"ReferenceLevel", "7"}}, {{"RFAtt", "28"}});
  Expect("Frame update Min", {{"Span", "100k"}, {"FrameUpdate", "Min"}},
         {{"FramePeriod", "100u"}, {"FrameLength", "6.4m"}, {"UnitPeriod", "100u"}, {"Bins", "641"}});
}

TEST_F(ReceiverSetupTest, RisingToTheWidestSpanAdvancesTheChangeCounter) {
  struct Case {
    const char* from;
    const char* to;
    int32_t advance;
  };
  for (const Case& c : std::vector<Case>{{"10M", "15M", 1}, {"100", "36M", 1}, {"15M", "10M", 0}, {"5M", "10M", 0}}) {
    Set("Span", c.from);
    const int32_t before = setup->Record().changeCounter;
    Set("Span", c.to);
    EXPECT_EQ(setup->Record().changeCounter - before, c.advance) << c.from << " -> " << c.to;
  }
  // From Baseband's 20 MHz down to RF1's 15 MHz nothing rises.
  Set("Band", "Baseband");
  Set("Span", "20M");
  const int32_t before = setup->Record().changeCounter;
  Set("Band", "RF1");
  EXPECT_EQ(setup->Record().changeCounter, before);
  // The counter wraps to 0.
  Set("Span", "10M");
  records.setup.changeCounter = INT32_MAX;
  Set("Span", "15M");
  EXPECT_EQ(setup->Record().changeCounter, 0);
}

TEST_F(ReceiverSetupTest, CalibrationRecordsUseTheReceiversDefaults) {
  struct Case {
    uint8_t band;
    int32_t referenceLevel, rfAtt, mixerLevel;
  };
  for (const Case& c : std::vector<Case>{{kBandCal, -13, 0, -5}, {kBandRf2, -13, 0, -5}, {kBandBaseband, -10, 20, -25}}) {
    TSetupRecord r;
    r.ifBandWidth = 2;
    setup->InitSetupRecord(0, c.band, r, 2e6);
    EXPECT_EQ(r.band, c.band);
    EXPECT_EQ(r.centerFrequency, 50e6);
    EXPECT_EQ(r.referenceLevel, c.referenceLevel);
    EXPECT_EQ(r.rfAtt, c.rfAtt);
    EXPECT_EQ(r.mixerLevel, c.mixerLevel);
    EXPECT_EQ(r.ifBandWidth, 0);
    EXPECT_DOUBLE_EQ(r.frameLength, 320e-6);
    EXPECT_EQ(r.bins, 641);
  }
  TSetupRecord cal;
  setup->InitSetupRecord(0, kBandCal, cal, 2e6);
  EXPECT_EQ(cal.dcCenterFrequency, 51e6);
  EXPECT_EQ(cal.bbCenterFrequency, -1e6);
}

}  // namespace
}  // namespace driver
