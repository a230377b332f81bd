// The digital IF board of the newer board set: one 51.2 MHz clock with its
// decimation table, no wide IF path, no digital I/Q output.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/a40_model.h"
#include "driver/hard.h"
#include "hard_session.h"

namespace driver {
namespace {

using testing::HardSession;
using testing::RfSetup;

using Words = std::vector<uint16_t>;

struct Session : HardSession {
  Session() : HardSession(false, SingleClockA40()) {}
  // The 32-bit values written to a register pair, low half first.
  uint32_t Written32(uint32_t low, uint32_t high) {
    const Words l = WritesTo(low), h = WritesTo(high);
    EXPECT_EQ(l.size(), 1u);
    EXPECT_EQ(h.size(), 1u);
    return l.empty() || h.empty() ? 0xDEADBEEF : (uint32_t{h.back()} << 16) | l.back();
  }
};

struct ValueCase {
  const char* name;
  const char* value;
  int32_t result;
  uint32_t word;          // written to the register pair; 0xFFFFFFFF: nothing written
  uint32_t low, high;     // the pair
  const char* readsBack;  // the name's text afterwards
};

TEST(SingleClockA40, ValuesByName) {
  constexpr uint32_t kNothing = 0xFFFFFFFF;
  const ValueCase cases[] = {
      {"A40DifpDecSpan", "15M", 0, 2, 0x900010, 0x900014, "20M"},
      {"A40DifpDecSpan", "20m", 0, 2, 0x900010, 0x900014, "20M"},
      {"A40DifpDecSpan", "1M", 0, 32, 0x900010, 0x900014, "1M"},
      {"A40DifpDecSpan", "40M", 0, 320000, 0x900010, 0x900014, "100"},
      {"A40DifpDec", "64000", 0, 64000, 0x900010, 0x900014, "64000"},
      {"A40DdsPhaseInc", "12.8M", 0, 0x40000000, 0x900008, 0x90000C, "12.8M"},
      {"A40DdsPhaseInc", "25.6M", 0, 0x80000000, 0x900008, 0x90000C, "-25.6M"},
      {"A40DdsPhaseInc", "-51.2M", 0, 0, 0x900008, 0x90000C, "0"},
      {"A40DdsPhaseInc", "51.2M", -220, kNothing, 0x900008, 0x90000C, "0"},
      {"A40DdsPhaseInc", "-60M", -220, kNothing, 0x900008, 0x90000C, "0"},
  };
  for (const ValueCase& c : cases) {
    Session s;
    EXPECT_EQ(s.hard->SetHWValue(c.name, c.value), c.result) << c.name << "=" << c.value;
    if (c.word == kNothing) {
      EXPECT_TRUE(s.WritesTo(c.low).empty() && s.WritesTo(c.high).empty()) << c.value;
    } else {
      EXPECT_EQ(s.Written32(c.low, c.high), c.word) << c.name << "=" << c.value;
      EXPECT_EQ(s.WritesTo(0x900000), Words{1}) << "the wait for the processor follows";
    }
    EXPECT_EQ(s.Get(c.name), c.readsBack) << c.name << "=" << c.value;
  }
}

TEST(SingleClockA40, WithoutDoneOnlyInItsOwnLetterCase) {
  for (const auto& [name, waits] : {std::pair{"a40difpdecwithoutdone", true}, std::pair{"A40DifpDecWithoutDone", false},
                                    std::pair{"A40DdsPhaseIncWithoutDone", false}, std::pair{"A40DIFPDEC", true}}) {
    Session s;
    EXPECT_EQ(s.hard->SetHWValue(name, "16"), 0) << name;
    EXPECT_EQ(s.WritesTo(0x900000).empty(), !waits) << name;
  }
}

TEST(SingleClockA40, NamesOfTheBoard) {
  Session s;
  std::string value = "x";
  EXPECT_EQ(s.hard->GetHWValue("A40DigitalIqOutput", value), -100);
  EXPECT_EQ(s.hard->SetHWValue("A40DigitalIqOutput", "Enable"), -100);
  EXPECT_EQ(s.Get("ECR30645"), "On");
  EXPECT_EQ(s.Get("A40DifpDec:_Items_"), "320000,160000,64000,32000,16000,6400,3200,1600,640,320,160,64,32,16,8,4,2");
  EXPECT_EQ(s.Get("A40DifpDecSpan:_Items_"), "20M,10M,5M,2M,1M,500k,200k,100k,50k,20k,10k,5k,2k,1k,500,200,100");
  EXPECT_EQ(s.Get("A40DdsPhaseInc:_Range_"), "ENG,-25.6M,25.6M");
  EXPECT_EQ(s.Get("A40DdsPhaseInc:_Step_"), "100k");
  // The family-A board has no such name.
  HardSession twoClocks;
  EXPECT_EQ(twoClocks.hard->GetHWValue("ECR30645", value), -100);
}

TEST(SingleClockA40, WithoutCardWindowReadsGiveZero) {
  Session s;
  ASSERT_EQ(s.hard->SetHWValue("HardwareAccess", "Off"), 0);
  s.hard->InitBoards();
  EXPECT_EQ(s.Get("A40FpgaVersion"), "_");
  EXPECT_EQ(s.Get("A40DifpDecSpan"), "100");
  EXPECT_EQ(s.Get("A40DifpManCtrl"), "Normal");
}

struct SetupCase {
  const char* title;
  std::function<void(TSetupRecord&)> setup;
  uint32_t phase, decimation;
};

TEST(SingleClockA40, SetupTuningAndDecimation) {
  const SetupCase cases[] = {
      // -13.2 MHz at 51.2 MHz: -0x42000000.
      {"RF1 at its tuning", [](TSetupRecord& r) { r.bbCenterFrequency = 0; }, 0xBE000000, 320000},
      {"RF1 15 MHz",
       [](TSetupRecord& r) {
         r.bbCenterFrequency = -1e6;
         r.span = 15e6;
       },
       0xC3000000, 2},
      {"RF1 3 MHz span", [](TSetupRecord& r) { r.span = 3e6; }, 0xBE000000, 320000},
      {"Cal band",
       [](TSetupRecord& r) {
         r.band = kBandCal;
         r.span = 2e6;
       },
       0xBE000000, 16},
      {"Baseband tunes by its centre",
       [](TSetupRecord& r) {
         r.band = kBandBaseband;
         r.centerFrequency = 10e6;
         r.span = 20e6;
         r.referenceLevel = 0;
       },
       0xCE000000, 2},
      {"IQ", [](TSetupRecord& r) {
         r.band = kBandIq;
         r.centerFrequency = 0;
         r.span = 500e3;
         r.referenceLevel = 0;
       },
       0, 64},
  };
  for (const SetupCase& c : cases) {
    Session s;
    TSetupRecord r = RfSetup();
    c.setup(r);
    ASSERT_TRUE(s.hard->ApplySetup(true, r)) << c.title;
    EXPECT_EQ(s.Written32(0x900008, 0x90000C), c.phase) << c.title;
    EXPECT_EQ(s.Written32(0x900010, 0x900014), c.decimation) << c.title;
  }
}

TEST(SingleClockA40, FrequencyMaskLeavesExactlyTheBins) {
  for (const uint8_t band : {kBandRf1, kBandIq}) {
    Session s;
    TSetupRecord r = RfSetup();
    r.band = band;
    r.centerFrequency = band == kBandIq ? 0 : r.centerFrequency;
    r.triggerSource = 2;
    r.triggerDomain = 0;
    r.triggerMask.fill(-30.0);
    ASSERT_TRUE(s.hard->ApplySetup(false, r));
    const std::vector<uint32_t> entries = testing::TriggerMaskEntries(*s.card);
    ASSERT_EQ(entries.size(), 1024u);
    int open = 0;
    for (int i = 0; i < 512; ++i) {
      const bool iq = band == kBandIq;
      EXPECT_EQ(entries[i] == 0xFFFFFFFF, i <= 111 || (iq && i >= 509)) << "first batch entry " << i;
      EXPECT_EQ(entries[512 + i] == 0xFFFFFFFF, i >= 401 || (iq && i <= 3)) << "second batch entry " << i;
      open += (entries[i] != 0xFFFFFFFF) + (entries[512 + i] != 0xFFFFFFFF);
    }
    EXPECT_EQ(open, band == kBandIq ? 801 - 7 : 801);
  }
}

}  // namespace
}  // namespace driver

namespace driver {
namespace {

TEST(NewBoardInfo, ValuesAndBandNames) {
  HardSession s(false, SingleClockA40(), NewBoardInfo(), false);
  std::string value = "x";
  for (const char* absent : {"StartupState", "Option:DigitalIQOutput", "option:removableharddiskdrive", "NVRam:Product",
                             "NVRam:Str1"}) {
    EXPECT_EQ(s.hard->GetHWValue(absent, value), -100) << absent;
    EXPECT_EQ(value, "");
  }
  auto panel = std::make_shared<PanelLink>();
  panel->product = "P";
  s.access->AttachPanel(panel);
  EXPECT_EQ(s.hard->GetHWValue("NVRam:Product", value), -100) << "even with a front panel";
  EXPECT_EQ(s.hard->SetHWValue("NVRam:Read", ""), -100);
  EXPECT_EQ(s.Get("Option:IQInput"), "On");
  // No modulation board: its names are unknown and a forced setup leaves it alone.
  EXPECT_EQ(s.hard->GetHWValue("A100Mod", value), -100);
  EXPECT_EQ(s.hard->SetHWValue("A100Mod", "On"), -100);
  TSetupRecord r = RfSetup();
  s.card->ClearRecords();
  ASSERT_TRUE(s.hard->ApplySetup(true, r));
  EXPECT_TRUE(s.WritesTo(0xE50108).empty());
  for (const auto& [band, name] : {std::pair<uint8_t, const char*>{0, "Baseband"}, {1, "RF"}, {4, "IQ"}, {5, "None"},
                                   {6, "Cal"}, {9, "None"}}) {
    s.records.hardware.band = band;
    EXPECT_EQ(s.Get("Band"), name) << int(band);
  }
}

}  // namespace
}  // namespace driver
