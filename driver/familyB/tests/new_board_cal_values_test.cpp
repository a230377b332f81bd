// The family-A run, acquisition memory and information values of the newer
// board set reading family B's calibration record in its process-memory
// form: one calibration temperature, the trigger-delay switch and the
// identification come from that record.
#include <gtest/gtest.h>

#include <memory>

#include "driver/instrument_info.h"
#include "familyb/cal.h"
#include "run_session.h"

namespace driver {
namespace {

TemperaturePolicy NewBoardTemperature() {
  TemperaturePolicy p;
  p.bandsWithoutDrift = {kBandBaseband, kBandIq, kBandCal25M};
  p.readWhileIdle = false;  // the board temperature stays as a case sets it
  return p;
}

struct NewBoardSession : testing::RunSession {
  NewBoardSession()
      : newCal(familyb::CalHost{drives.Map(), access->DriverFolder(), "", 0, 0, {}}, familyb::kMzr460NewCal) {
    UseRunModel(NewBoardTemperature(), {NewBoardTriggerDelays(), false}, &newCal);
  }
  familyb::CalRecord& Record() { return newCal.Record(); }

  familyb::TCal newCal;
};

TEST(NewBoardCalValues, DriftAgainstTheOneCalibrationTemperature) {
  struct Case {
    uint8_t band;
    double board, calibrated;
    uint8_t autoCal;
    bool drift;
    int calibrations;
  };
  const Case cases[] = {
      {kBandRf1, -273, 30, 1, true, 1},  {kBandRf1, 30, 34, 1, false, 0}, {kBandRf3, 30, 36, 1, true, 1},
      {kBandCal, 30, 40, 1, true, 1},    {kBandRf1, 30, 40, 0, true, 0},  {kBandIq, -273, -279, 1, false, 0},
      {kBandBaseband, -273, 30, 1, false, 0},
  };
  for (const Case& c : cases) {
    NewBoardSession s;
    testing::FakeSelfGainCal gainCal;
    s.run->AttachSelfGainCal(&gainCal);
    s.Record().Temperature = c.board;
    s.Record().CalTemperature = c.calibrated;
    s.Record().CalAutoCal = c.autoCal;
    s.records.setup.band = c.band;
    s.Beat();
    EXPECT_EQ(bool(s.lastFlags & run_flag::kTemperatureDrift), c.drift) << int(c.band) << " " << c.board;
    EXPECT_EQ(gainCal.calls, c.calibrations) << int(c.band) << " " << c.board;
    EXPECT_FALSE(s.lastFlags & run_flag::kGainCalFailed);
  }
  NewBoardSession failed;
  failed.Record().CalTemperature = -500;
  failed.records.setup.band = kBandIq;
  failed.Beat();
  EXPECT_TRUE(failed.lastFlags & run_flag::kGainCalFailed);
}

TEST(NewBoardCalValues, TriggerDelaySwitchOfTheRecord) {
  struct Case {
    uint8_t compensation;
    uint16_t frame, sample;
    int32_t refined;
  };
  for (const Case& c : {Case{1, 1023, 945, 83}, Case{0, 1024, 0, 0}}) {
    NewBoardSession s;
    EXPECT_EQ(s.Record().CalTrigDelayComp, 1);  // on at creation
    s.Record().CalTrigDelayComp = c.compensation;
    const BlockAttr& b = s.FinishTriggeredBlock(2, 10e6, 1048576);  // I/Q
    EXPECT_EQ(b.triggerDistance, c.frame);
    EXPECT_EQ(b.triggerSample, c.sample);
    EXPECT_EQ(b.triggerPosition - b.correctedTriggerPosition, c.refined);
  }
}

TEST(NewBoardCalValues, ValuesOfTheProcessRecord) {
  NewBoardSession s;
  familyb::CalRecord& r = s.Record();
  EXPECT_EQ(s.newCal.AcqFrameSlots(), 64000u);
  EXPECT_EQ(s.newCal.MaxBlockSize(), 64000u);
  EXPECT_FALSE(s.newCal.FpgaVp30());
  r.FpgaVp30 = 1;
  EXPECT_TRUE(s.newCal.FpgaVp30());
  // Every gain slot answers the one calibration temperature.
  r.CalTemperature = 27.5;
  EXPECT_EQ(s.newCal.CalTemperature(0), 27.5);
  EXPECT_EQ(s.newCal.CalTemperature(4), 27.5);
  s.newCal.SetBoardTemperature(31.0);
  s.newCal.SetTemperatureTicks(1234);
  EXPECT_EQ(r.Temperature, 31.0);
  EXPECT_EQ(r.TemperatureTime, 1234u);

  const InstrumentInfoSource source{*s.access, s.newCal, s.records.hardware, s.run.get(), NewBoardInfo()};
  struct Case {
    const char* name;
    std::string value;
  };
  const Case cases[] = {
      {"Hardware", "MZR460"},
      {"Serial", familyb::TextOf(r.Serial)},
      {"CalPath", familyb::TextOf(r.CalPath)},
      {"Option:LUX", "On"},
      {"Option:LUXFrontPanel", "On"},
      {"Option:IQInput", "On"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetInstrumentInfo(c.name, source).value_or("(none)"), c.value) << c.name;
  EXPECT_EQ(GetInstrumentInfo("Product", source).value_or("").rfind("MZR460A,", 0), 0u);
  EXPECT_FALSE(familyb::TextOf(r.CalPath).empty());
}

}  // namespace
}  // namespace driver
