// The run and the block status of the family-A models with the newer board
// set: one calibration temperature for every band, no drift outside the RF
// section, and the board set's trigger delays.
#include <gtest/gtest.h>

#include "driver/acq_registers.h"
#include "driver/mem_control.h"
#include "run_session.h"

namespace driver {
namespace {

using namespace acq_reg;
using testing::FakeSelfGainCal;
using testing::RunSession;

TemperaturePolicy NewBoardTemperature() {
  TemperaturePolicy p;
  p.bandsWithoutDrift = {kBandBaseband, kBandIq, kBandCal25M};
  p.oneCalTemperature = true;
  p.readWhileIdle = false;  // the board temperature stays as a case sets it
  return p;
}

struct NewBoardRun : RunSession {
  NewBoardRun() { UseRunModel(NewBoardTemperature(), {NewBoardTriggerDelays(), false}); }
};

TEST(NewBoardRun, TemperatureDriftAndAutomaticCalibration) {
  struct Case {
    uint8_t band;
    double board, calibrated;
    bool drift;
  };
  const Case cases[] = {
      {kBandRf1, -273, 30, true},    {kBandRf1, 30, -273, true},    {kBandRf1, 30, 34, false},
      {kBandRf1, 30, 36, true},      {kBandCal, 30, 40, true},      {kBandRf3, 30, 26, false},
      {kBandIq, -273, -279, false},  {kBandBaseband, -273, 30, false}, {kBandCal25M, 30, 40, false},
  };
  for (const Case& c : cases) {
    NewBoardRun s;
    FakeSelfGainCal cal;
    s.run->AttachSelfGainCal(&cal);
    CalRecord& r = s.cal->Record();
    // One temperature serves every band.
    r.gainCalTemperature.fill(-279);
    r.gainCalTemperature[0] = c.calibrated;
    r.boardTemperature = c.board;
    r.calAutoCal = 1;
    s.records.setup.band = c.band;
    s.Beat();
    EXPECT_EQ(bool(s.lastFlags & run_flag::kTemperatureDrift), c.drift) << int(c.band) << " " << c.board;
    EXPECT_EQ(cal.calls, c.drift ? 1 : 0) << int(c.band);
    EXPECT_FALSE(s.lastFlags & run_flag::kGainCalFailed);
  }
  NewBoardRun failed;
  failed.cal->Record().gainCalTemperature[0] = -500;
  failed.records.setup.band = kBandIq;
  failed.Beat();
  EXPECT_TRUE(failed.lastFlags & run_flag::kGainCalFailed);
}

TEST(NewBoardRun, TriggerAddressLessTheBoardsDelays) {
  struct Case {
    uint8_t compensation;
    uint8_t source;
    double span;
    uint16_t frame, sample;
    int32_t refined;  // samples the refined position lies before the position
  };
  const Case cases[] = {
      {1, 2, 10e6, 1023, 945, 83},  // I/Q: L 79, D 83
      {0, 2, 10e6, 1024, 0, 0},
      {1, 1, 10e6, 1023, 946, 2},   // external, no persistence engine: L 78, D 2
      {1, 0, 15e6, 1023, 958, 74},
      {1, 1, 3e6, 1023, 992, 0},    // any other span, external: L 32
  };
  for (const Case& c : cases) {
    NewBoardRun s;
    s.cal->Record().calTrigDelayComp = c.compensation;
    s.cal->Record().fpgaVp30 = 1;  // the newer board set reads its status one way only
    TSetupRecord& current = s.records.current;
    current = testing::RunSetup();
    current.blockSize = 16;
    current.triggerMode = 1;
    current.triggerSource = c.source;
    current.span = c.span;
    TMemControl& mem = s.run->Memory();
    mem.ResetBlocks();
    mem.NextBlock();
    s.card->SetSlaveWord(static_cast<uint32_t>(kAcqStatus), kStatusTriggered);
    s.card->SetSlaveWord(static_cast<uint32_t>(kLastWritten), 15);
    s.card->SetSlaveWord(static_cast<uint32_t>(kTriggerCountHigh), 1048576 >> 16);
    s.card->SetSlaveWord(static_cast<uint32_t>(kTriggerCountLow), 0);
    mem.FinishBlock();
    const BlockAttr& b = s.run->Tables().blocks[0];
    EXPECT_EQ(b.triggerDistance, c.frame) << int(c.source) << " " << c.span;
    EXPECT_EQ(b.triggerSample, c.sample) << int(c.source) << " " << c.span;
    EXPECT_EQ(b.triggerPosition - b.correctedTriggerPosition, c.refined) << int(c.source) << " " << c.span;
  }
}

TEST(NewBoardRun, DelayTablesOfBothBoardSets) {
  // 15 MHz is a span of the newer board set only; 36 MHz of family A's only.
  EXPECT_EQ(TriggerLatencyOf(NewBoardTriggerDelays(), 15e6, false, false).latency, 66);
  EXPECT_EQ(TriggerLatencyOf(FamilyATriggerDelays(), 15e6, false, false).latency, 32);
  EXPECT_EQ(TriggerLatencyOf(NewBoardTriggerDelays(), 36e6, true, true).latency, 34);
  EXPECT_EQ(TriggerLatencyOf(FamilyATriggerDelays(), 36e6, true, true).latency, 67);
  EXPECT_EQ(TriggerLatencyOf(NewBoardTriggerDelays(), 100, true, false).latency, 32);
}

}  // namespace
}  // namespace driver
