#include "driver/setup.h"

#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <vector>

namespace driver {
namespace {

class SetupTest : public ::testing::Test {
 protected:
  std::unique_ptr<TSetup> Make(std::string hardware = "KTV5210") {
    return std::make_unique<TSetup>(records, SetupModel{hardware, 64000, 64000}, [this] { ++aborts; });
  }

  std::string Get(const std::string& name) {
    std::string value;
    setup->GetValue(name, value);
    return value;
  }

  // Sets and expects success.
  void Set(const std::string& name, const std::string& value) { ASSERT_EQ(setup->SetValue(name, value), 0) << name; }

  SetupRecords records;
  int aborts = 0;
  std::unique_ptr<TSetup> setup = Make();
};

TEST_F(SetupTest, InitialTableHasEveryLineOnce) {
  // 26 settings with 59 meta lines, a setting line and a requested line
  // each (111), 8 derived values and 16 meta lines that depend on the state.
  EXPECT_EQ(Get("_Count_"), "135");
  EXPECT_EQ(Get("_count_"), "135");
  EXPECT_EQ(Get("_0_"), "Band:_Items_=Cal100M,Cal25M,IQ,RF3,RF2,RF1,Baseband");
  EXPECT_EQ(Get("_1_"), "Band=RF1");
  EXPECT_EQ(Get("_2_"), "User:Band=RF1");
  EXPECT_EQ(Get("_134_"), "ExternalTriggerLevel:_Range_=FLT");
  std::string value = "x";
  EXPECT_EQ(setup->GetValue("_135_", value), -100);
  EXPECT_EQ(value, "");
  EXPECT_EQ(setup->GetValue("_99999_", value), -100);
  EXPECT_EQ(setup->GetValue("_abc_", value), -100);
  EXPECT_EQ(setup->GetValue("NoSuchSetting", value), -100);
  for (int i = 0; i < 135; ++i) {
    std::string index = "_";
    index += std::to_string(i);
    index += '_';
    const std::string line = Get(index);
    const size_t eq = line.find('=');
    ASSERT_NE(eq, std::string::npos) << line;
    const std::string name(line.data(), eq);
    EXPECT_EQ(Get(name), std::string(line.data() + eq + 1)) << "names are unique: " << name;
  }
}

TEST_F(SetupTest, DefaultsFillTheRecord) {
  const TSetupRecord& r = setup->Record();
  EXPECT_EQ(r.initialised, 1);
  EXPECT_EQ(r.band, kBandRf1);
  EXPECT_EQ(r.centerFrequency, 1.5e9);
  EXPECT_EQ(r.span, 36e6);
  EXPECT_EQ(r.fftPoints, 1024);
  EXPECT_EQ(r.frameUpdate, 1);
  EXPECT_EQ(r.blockSize, 1);
  EXPECT_EQ(r.triggerSource, 2);
  EXPECT_EQ(r.triggerDomain, 1);
  EXPECT_EQ(r.manualMode, 1);
  EXPECT_EQ(r.rfAtt, 25);
  EXPECT_EQ(r.mixerLevel, -25);
  EXPECT_EQ(r.internalTriggerLevel, -40);
  EXPECT_DOUBLE_EQ(r.externalTriggerLevel, 1.4);
  EXPECT_DOUBLE_EQ(r.triggerPosition, 50);
  EXPECT_EQ(r.changeCounter, 1);
  // Derived: 36 MHz span -> 20 us frames of 721 bins; 64000 slots of 1 frame.
  EXPECT_DOUBLE_EQ(r.frameLength, 20e-6);
  EXPECT_EQ(r.bins, 721);
  EXPECT_EQ(r.blockNum, 64000);
  EXPECT_EQ(Get("Bins"), "721");
  EXPECT_EQ(Get("BlockNum"), "64000");
  EXPECT_EQ(Get("DCCenterFrequency"), "1.5G");
  EXPECT_EQ(Get("BBCenterFrequency"), "0");
  EXPECT_EQ(Get("CenterFrequency:_Range_"), "ENG,20000000,3500000000");
  EXPECT_EQ(Get("CenterFrequency:_Step_"), "500k");
  EXPECT_EQ(Get("ReferenceLevel:_Range_"), "INT,-50,30");
  EXPECT_EQ(Get("RFAtt:_Range_"), "INT,25,25");
  EXPECT_EQ(Get("RFAtt:_Items_"), "25");
  EXPECT_EQ(Get("BlockSize:_Range_"), "INT,1,64000");
  EXPECT_EQ(Get("Band"), "RF1");
}

TEST_F(SetupTest, SingleRfModelsCallTheFirstBandRf) {
  setup = Make("MZR410");
  EXPECT_EQ(Get("_0_"), "Band:_Items_=Cal100M,Cal25M,IQ,RF,Baseband");
  EXPECT_EQ(Get("Band"), "RF");
  Set("Band", "Baseband");
  Set("Band", "rf1");
  EXPECT_EQ(Get("Band"), "RF");
  EXPECT_EQ(setup->Record().band, kBandRf1);
}

TEST_F(SetupTest, SpanSnapsDownToTheItems) {
  struct Case {
    const char* band;
    const char* requested;
    const char* granted;
    double frameLength;
  };
  for (const Case& c : std::vector<Case>{{"RF1", "7M", "5M", 160e-6},
                                         {"RF1", "150", "100", 8},
                                         {"RF1", "1G", "36M", 20e-6},
                                         {"RF1", "x", "100", 8},
                                         {"Baseband", "1G", "40M", 20e-6},
                                         {"Baseband", "999.9", "500", 1.6}}) {
    Set("Band", c.band);
    Set("Span", c.requested);
    EXPECT_EQ(Get("Span"), c.granted) << c.band << " " << c.requested;
    EXPECT_EQ(Get("User:Span"), c.requested);
    EXPECT_DOUBLE_EQ(setup->Record().frameLength, c.frameLength) << c.requested;
    EXPECT_EQ(setup->Record().bins, std::lround(setup->Record().span * c.frameLength) + 1);
  }
}

TEST_F(SetupTest, RequestedSpanComesBackWhenTheBandAllowsIt) {
  Set("Band", "Baseband");
  Set("Span", "40M");
  Set("Band", "RF1");
  EXPECT_EQ(Get("Span"), "36M");
  Set("Band", "Baseband");
  EXPECT_EQ(Get("Span"), "40M");
  EXPECT_EQ(setup->Record().span, 40e6);
}

TEST_F(SetupTest, ValuesAreCheckedAgainstTheLists) {
  struct Case {
    const char* name;
    const char* value;
    int32_t result;
    const char* stored;
  };
  for (const Case& c : std::vector<Case>{
           {"InputCoupling", "dc", 0, "DC"},
           {"TriggerSource", "IF", -220, "IQ"},
           {"TriggerSource", "ext", 0, "Ext"},
           {"Trigger", "sometimes", -220, "Auto"},
           {"IFBandWidth", "", -220, "Auto"},
           {"NoSuchSetting", "1", -100, ""},
           {"Band", "rf", 0, "RF1"},
           {"FrequencyOffset", "1500", 0, "1.5k"},
           {"LevelOffset", "abc", 0, "0"},
           {"FFTPoints", "1024", 0, "1024"},
           {"FFTPoints", "2048", -220, "1024"},
           {"FFTPoints", "512", -220, "1024"},
       }) {
    EXPECT_EQ(setup->SetValue(c.name, c.value), c.result) << c.name << "=" << c.value;
    EXPECT_EQ(Get(c.name), c.stored) << c.name;
  }
  EXPECT_EQ(setup->Record().inputCoupling, 1);
  EXPECT_EQ(setup->Record().triggerSource, 1);
  EXPECT_EQ(setup->Record().frequencyOffset, 1500);
}

TEST_F(SetupTest, BlockSizeMinimumFollowsTheTriggerMode) {
  Set("BlockSize", "3");
  EXPECT_EQ(Get("BlockSize"), "3");
  EXPECT_EQ(Get("BlockNum"), "21333");
  Set("Trigger", "Normal");
  EXPECT_EQ(Get("BlockSize"), "5");
  EXPECT_EQ(setup->Record().blockSize, 5);
  Set("BlockSize", "99999999");
  EXPECT_EQ(Get("BlockSize"), "64000");
  Set("TriggerTimes", "500");
  EXPECT_EQ(Get("TriggerTimes"), "1");  // 64000 slots hold one block of 64000
  Set("BlockSize", "junk");
  EXPECT_EQ(Get("BlockSize"), "5");
  EXPECT_EQ(Get("TriggerTimes"), "500");  // the requested count comes back
}

TEST_F(SetupTest, MixerModeDerivesTheAttenuator) {
  struct Case {
    const char* reference;
    int32_t attenuation;
  };
  for (const Case& c : std::vector<Case>{{"0", 25}, {"1", 30}, {"-24", 5}, {"-25", 0}, {"30", 55}, {"-60", 0}}) {
    Set("ReferenceLevel", c.reference);
    EXPECT_EQ(setup->Record().rfAtt, c.attenuation) << c.reference;
    EXPECT_EQ(Get("RFAtt"), std::to_string(c.attenuation));
    EXPECT_EQ(Get("RFAtt:_Items_"), std::to_string(c.attenuation));
  }
  EXPECT_EQ(Get("ReferenceLevel"), "-50");
}

TEST_F(SetupTest, RfAttModeLimitsTheReferenceLevel) {
  Set("Manual", "RFAtt");
  EXPECT_EQ(Get("RFAtt:_Range_"), "INT,0,55");
  EXPECT_EQ(Get("MixerLevel:_Items_"), "   ");
  Set("RFAtt", "12");
  EXPECT_EQ(Get("RFAtt"), "15");
  Set("ReferenceLevel", "25");
  EXPECT_EQ(Get("ReferenceLevel"), "15");
  EXPECT_EQ(Get("ReferenceLevel:_Range_"), "INT,-35,15");
  Set("RFAtt", "40");
  EXPECT_EQ(Get("ReferenceLevel"), "25");  // the requested level comes back
  Set("Band", "Baseband");
  EXPECT_EQ(setup->SetValue("RFAtt", "0"), 0);
  EXPECT_EQ(Get("RFAtt"), "40");  // no attenuator on the baseband path
  EXPECT_EQ(Get("RFAtt:_Range_"), "INT");
  EXPECT_EQ(Get("ReferenceLevel"), "20");
}

TEST_F(SetupTest, MixerLevelSnapsDownToFiveDb) {
  for (auto [requested, granted] : std::vector<std::pair<const char*, const char*>>{
           {"-7", "-10"}, {"3", "0"}, {"-30", "-25"}, {"-12.5", "-15"}, {"-5", "-5"}}) {
    Set("MixerLevel", requested);
    EXPECT_EQ(Get("MixerLevel"), granted) << requested;
  }
}

TEST_F(SetupTest, NumbersAreLimitedAndRounded) {
  struct Case {
    const char* name;
    const char* requested;
    const char* granted;
  };
  for (const Case& c : std::vector<Case>{{"ExternalTriggerLevel", "1.44", "1.4"},
                                         {"ExternalTriggerLevel", "2", "1.5"},
                                         {"ExternalTriggerLevel", "-0.26", "-300m"},
                                         {"IFTriggerLevel", "0", "1"},
                                         {"IFTriggerLevel", "250", "100"},
                                         {"IFTriggerLevel", "2.5", "2"},
                                         {"InternalTriggerLevel", "-55", "-40"},
                                         {"TriggerPosition", "120", "100"},
                                         {"TriggerPosition", "12.5", "12.5"},
                                         {"TriggerTimes", "-3", "1"},
                                         {"CenterFrequency", "9G", "3.5G"},
                                         {"CenterFrequency", "1k", "38M"},
                                         // A number that cannot be read counts as 0 (1 for the
                                         // integer settings) and is then limited.
                                         {"TriggerPosition", "nan", "0"},
                                         {"TriggerPosition", "inf", "0"},
                                         {"TriggerPosition", "1e99999", "0"},
                                         {"ExternalTriggerLevel", "-1e99999", "0"},
                                         {"IFTriggerLevel", "inf", "1"},
                                         {"CenterFrequency", "nan", "38M"},
                                         {"TriggerTimes", "nan", "1"}}) {
    Set(c.name, c.requested);
    EXPECT_EQ(Get(c.name), c.granted) << c.name << "=" << c.requested;
  }
}

TEST_F(SetupTest, OnlyRealChangesAbortTheRun) {
  Set("Trigger", "Auto");
  EXPECT_EQ(aborts, 0);
  Set("Trigger", "Normal");
  EXPECT_EQ(aborts, 1);
  Set("Span:_Unit_", "kHz");  // a plain line: stored, never an abort
  EXPECT_EQ(Get("Span:_Unit_"), "kHz");
  EXPECT_EQ(aborts, 1);
  Set("initialize", "");
  EXPECT_EQ(aborts, 2);
  EXPECT_EQ(Get("Trigger"), "Auto");
  EXPECT_EQ(Get("Span:_Unit_"), "Hz");
  EXPECT_EQ(Get("_Count_"), "135");
  EXPECT_EQ(setup->Record().changeCounter, 2);
}

TEST_F(SetupTest, TriggerMaskIsClampedAndOnlyTakenWhole) {
  std::vector<double> mask(1024, -30.0);
  mask[0] = 5, mask[1] = -10, mask[2] = -70, mask[3] = 0.00005, mask[4] = -60.00005;
  setup->SetTriggerMask(mask.data(), 1024);
  EXPECT_EQ(aborts, 1);
  EXPECT_EQ(setup->Record().changeCounter, 2);
  std::vector<double> out(1024, 1.0);
  setup->GetTriggerMask(out.data(), 1024);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], -10);
  EXPECT_EQ(out[2], -60);
  EXPECT_EQ(out[3], 0.00005);
  EXPECT_EQ(out[4], -60.00005);
  EXPECT_EQ(out[1023], -30);
  setup->SetTriggerMask(std::vector<double>(1023, -1).data(), 1023);
  setup->SetTriggerMask(nullptr, 1024);
  std::vector<double> untouched(1023, 7.0);
  setup->GetTriggerMask(untouched.data(), 1023);
  EXPECT_EQ(untouched[0], 7.0);
  EXPECT_EQ(aborts, 1);
  EXPECT_EQ(setup->Record().changeCounter, 2);
}

TEST_F(SetupTest, ChangeCounterWraps) {
  records.setup.changeCounter = INT32_MAX;
  std::vector<double> mask(1024, 0.0);
  setup->SetTriggerMask(mask.data(), 1024);
  EXPECT_EQ(setup->Record().changeCounter, 0);
}

TEST_F(SetupTest, CenterFrequenciesOfTheRfBands) {
  struct Case {
    const char* band;
    const char* span;
    const char* center;
    double dc;
    double bb;
    const char* reverse;
  };
  for (const Case& c : std::vector<Case>{{"RF1", "36M", "100M", 100e6, 0, "Off"},
                                         {"RF1", "20M", "30M", 40e6, -10e6, "Off"},
                                         {"RF1", "36M", "1.2345678G", 1235e6, -432.2e3, "Off"},
                                         {"RF2", "36M", "4.0004G", 500e6, 400e3, "Off"},
                                         {"RF3", "36M", "6.0004G", 1500e6, -400e3, "On"},
                                         {"Cal100M", "36M", "1G", 100e6, 0, "Off"}}) {
    Set("Band", c.band);
    Set("Span", c.span);
    Set("CenterFrequency", c.center);
    EXPECT_NEAR(setup->Record().dcCenterFrequency, c.dc, 1e-3) << c.band << " " << c.center;
    EXPECT_NEAR(setup->Record().bbCenterFrequency, c.bb, 1e-3) << c.band << " " << c.center;
    EXPECT_EQ(Get("HwFrequencyReverse"), c.reverse);
  }
  EXPECT_EQ(Get("CenterFrequency:_Range_"), "ENG,100000000,100000000");
}

TEST_F(SetupTest, BandChangeResetsTheDependentSettings) {
  Set("Band", "IQ");
  EXPECT_EQ(Get("InputCoupling"), "DC");
  EXPECT_EQ(Get("CenterFrequency"), "0");
  EXPECT_EQ(Get("CenterFrequency:_Range_"), "ENG,0,0");
  EXPECT_EQ(Get("Span:_Range_"), "ENG,100,40e6");
  EXPECT_EQ(Get("Span"), "20M");  // 36M requested, the 40M list offers 20M below it
  EXPECT_EQ(Get("ReferenceLevel:_Range_"), "INT,-10,20");
  EXPECT_EQ(Get("ReferenceLevel"), "0");
  EXPECT_EQ(Get("Manual:_Items_"), "   ");
  Set("Band", "Cal25M");
  EXPECT_EQ(Get("InputCoupling"), "AC");
  EXPECT_EQ(Get("CenterFrequency"), "25M");
  EXPECT_EQ(Get("User:CenterFrequency"), "1.5G");
  Set("Band", "RF2");
  EXPECT_EQ(Get("CenterFrequency"), "3.5G");
  EXPECT_EQ(Get("Span"), "36M");
}

TEST_F(SetupTest, TriggerMetaLinesFollowModeAndSource) {
  EXPECT_EQ(Get("TriggerSource:_Items_"), "   ");
  EXPECT_EQ(Get("TriggerPosition:_Range_"), "FLT");
  Set("Trigger", "Normal");
  EXPECT_EQ(Get("TriggerSource:_Items_"), "Ext,IQ");
  EXPECT_EQ(Get("TriggerDomain:_Items_"), "Freq,Time");
  EXPECT_EQ(Get("InternalTriggerLevel:_Range_"), "INT,-40,0");
  EXPECT_EQ(Get("TriggerPosition:_Range_"), "FLT,0,100");
  Set("TriggerDomain", "Freq");
  EXPECT_EQ(Get("InternalTriggerLevel:_Range_"), "INT");
  Set("TriggerSource", "Ext");
  EXPECT_EQ(Get("TriggerDomain"), "Time");  // only the I/Q trigger looks at the spectrum
  EXPECT_EQ(Get("ExternalTriggerLevel:_Range_"), "FLT,-1.50,1.50");
  Set("TriggerSource", "IQ");
  EXPECT_EQ(Get("TriggerDomain"), "Freq");  // the requested domain comes back
  Set("TriggerCount", "Off");
  EXPECT_EQ(Get("TriggerTimes:_Range_"), "INT,1,1");
}

TEST_F(SetupTest, RestoreGivesBackWhatWasSaved) {
  setup->RestoreSetup();  // nothing saved yet: the settings stay
  EXPECT_EQ(Get("_Count_"), "135");
  EXPECT_EQ(setup->Record().blockSize, 1);
  Set("Span", "1M");
  setup->SaveSetup();
  Set("Span", "10k");
  Set("Band", "Baseband");
  setup->RestoreSetup();
  EXPECT_EQ(Get("Span"), "1M");
  EXPECT_EQ(Get("Band"), "RF1");
  EXPECT_EQ(setup->Record().span, 1e6);
  EXPECT_EQ(setup->Record().band, kBandRf1);
}

TEST_F(SetupTest, CalibrationRecordDefaults) {
  const std::string before = setup->Table().Text();
  TSetupRecord& cal = records.calibration;
  setup->InitSetupRecord(1, kBandCal25M, cal, 5e6);
  EXPECT_EQ(setup->Table().Text(), before);
  EXPECT_EQ(cal.initialised, 1);
  EXPECT_EQ(cal.band, kBandCal25M);
  EXPECT_EQ(cal.ifBandWidth, 1);
  EXPECT_EQ(cal.centerFrequency, 25e6);
  EXPECT_EQ(cal.referenceLevel, -10);
  EXPECT_EQ(cal.rfAtt, 25);
  EXPECT_EQ(cal.mixerLevel, -25);
  EXPECT_EQ(cal.blockSize, 10);
  EXPECT_EQ(cal.triggerSource, 1);
  EXPECT_DOUBLE_EQ(cal.externalTriggerLevel, -1.4);
  EXPECT_EQ(cal.changeCounter, 1);
  EXPECT_DOUBLE_EQ(cal.frameLength, 160e-6);
  EXPECT_EQ(cal.bins, 801);
  EXPECT_EQ(cal.blockNum, 6400);
  EXPECT_EQ(cal.dcCenterFrequency, 25e6);
  setup->InitSetupRecord(0, kBandCal100M, cal, 36e6);
  EXPECT_EQ(cal.centerFrequency, 100e6);
  EXPECT_EQ(cal.referenceLevel, -16);
  EXPECT_EQ(cal.rfAtt, 0);
  EXPECT_EQ(cal.mixerLevel, -10);
  EXPECT_EQ(cal.changeCounter, 2);
  EXPECT_EQ(cal.dcCenterFrequency, 100e6);
}

TEST_F(SetupTest, HostileNumbersStayWithinTheLimits) {
  const std::vector<std::string> names = {"CenterFrequency", "FrequencyOffset", "Span", "ReferenceLevel",
                                          "LevelOffset", "BlockSize", "TriggerTimes", "TriggerPosition",
                                          "RFAtt", "MixerLevel", "IFTriggerLevel", "InternalTriggerLevel",
                                          "ExternalTriggerLevel"};
  for (const char* band : {"RF1", "Baseband"})
    for (const char* manual : {"Mixer", "RFAtt"})
      for (const char* text : {"1e400", "-1e400", "e", "--", "99999999999", "-99999999999", "1e-400", "$7FFFFFFF"}) {
        Set("Band", band);
        Set("Manual", manual);
        for (const std::string& name : names) {
          const int32_t result = setup->SetValue(name, text);
          EXPECT_TRUE(result == 0 || result == -220) << name << "=" << text;
        }
        const TSetupRecord& r = setup->Record();
        EXPECT_GE(r.blockSize, 1);
        EXPECT_LE(r.blockSize, 64000);
        EXPECT_GE(r.triggerTimes, 1);
        EXPECT_GE(r.rfAtt, 0);
        EXPECT_LE(r.rfAtt, 55);
        EXPECT_GE(r.referenceLevel, -50);
        EXPECT_LE(r.referenceLevel, 30);
        EXPECT_GE(r.span, 100);
        EXPECT_LE(r.span, 40e6);
        EXPECT_TRUE(std::isfinite(r.centerFrequency));
        EXPECT_LE(std::fabs(r.externalTriggerLevel), 1.5);
      }
}

}  // namespace
}  // namespace driver
