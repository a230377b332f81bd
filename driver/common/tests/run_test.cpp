/*
 * Drives the run state machine one beat at a time on a simulated card and checks the step code,
 * the state, the request fields and the flag bits each situation leaves. Commands such as Start,
 * Stop and Next leave a request in the run's state, and a later beat acts on it, so the tests
 * alternate commands with beats. A plain run goes through the codes 12, 1, 18, 21 and 5, with 19
 * for a beat in which the block is still being acquired and 2 when the run falls back to idle. The
 * table of scenarios covers the paths that are the same with and without the card; the single
 * tests below it cover limits, warnings, calibration, temperature and simulation files.
 */
#include "driver/run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/acq_registers.h"
#include "driver/setup.h"
#include "driver/value_helpers.h"
#include "card_records.h"
#include "run_session.h"

namespace driver {
namespace {

using namespace acq_reg;
using testing::FakeSelfGainCal;
using testing::RunSession;

// Step codes and states of a beat, one line a beat.
struct Beat {
  int32_t code;
  // The state read after the beat, so it is the one the next beat starts from.
  int32_t state;
};

// A command given before a beat, or none.
struct Step {
  // Called unconditionally, so a step without a command needs kNothing: an empty std::function
  // would throw when called.
  std::function<void(RunSession&)> before;
  Beat after;
};

// One path through the state machine. prepare runs once before the first command, which makes it
// the place for changes to the setup; after that each step gives its command and takes exactly one
// beat.
struct Scenario {
  const char* name;
  std::function<void(RunSession&)> prepare;
  std::vector<Step> steps;
};

void Start(RunSession& s) { s.run->Operate(RunOperation::Start); }
void Stop(RunSession& s) { s.run->Operate(RunOperation::Stop); }
void Abort(RunSession& s) { s.run->Operate(RunOperation::Abort); }
// Closes the access window to the card; the state machine keeps beating without it.
void NoHardware(RunSession& s) { s.access->CloseWindow(); }
const std::function<void(RunSession&)> kNothing = [](RunSession&) {};

// Steps of a run through the state machine; each runs with and without
// hardware access (the blocks end at once on both).
const Scenario kScenarios[] = {
    {"start, prepare, block, transfer",
     kNothing,
     {{Start, {12, kRunStarting}},
      {kNothing, {1, kRunNextBlock}},
      {kNothing, {18, kRunAcquiring}},
      {kNothing, {21, kRunTransferring}},
      {kNothing, {5, kRunNextBlock}},
      {kNothing, {18, kRunAcquiring}}}},
    {"stop while starting",
     kNothing,
     {{Start, {12, kRunStarting}}, {Stop, {2, kRunIdle}}, {kNothing, {0, kRunIdle}}}},
    {"stop while idle and start while running do nothing",
     kNothing,
     {{Stop, {0, kRunIdle}}, {Start, {12, kRunStarting}}, {Start, {1, kRunNextBlock}}, {Stop, {2, kRunIdle}}}},
    {"trigger count 3",
     [](RunSession& s) {
       // Three blocks are wanted: the first two transfers answer 5 and lead to the next block, the
       // third answers 5 as well but leads to stopping. Only the state tells the last transfer
       // from the others.
       s.records.setup.triggerCount = 1;
       s.records.setup.triggerTimes = 3;
     },
     {{Start, {12, kRunStarting}},
      {kNothing, {1, kRunNextBlock}},
      {kNothing, {18, kRunAcquiring}},
      {kNothing, {21, kRunTransferring}},
      {kNothing, {5, kRunNextBlock}},
      {kNothing, {18, kRunAcquiring}},
      {kNothing, {21, kRunTransferring}},
      {kNothing, {5, kRunNextBlock}},
      {kNothing, {18, kRunAcquiring}},
      {kNothing, {21, kRunTransferring}},
      {kNothing, {5, kRunStopping}},
      {kNothing, {2, kRunIdle}}}},
    {"abort while transferring skips the transfer",
     kNothing,
     {{Start, {12, kRunStarting}},
      {kNothing, {1, kRunNextBlock}},
      {kNothing, {18, kRunAcquiring}},
      {kNothing, {21, kRunTransferring}},
      {Abort, {5, kRunStopping}},
      {kNothing, {2, kRunIdle}}}},
    {"stop while acquiring ends the block, then the run",
     kNothing,
     {{Start, {12, kRunStarting}},
      {kNothing, {1, kRunNextBlock}},
      {kNothing, {18, kRunAcquiring}},
      {Stop, {21, kRunTransferring}},
      {kNothing, {5, kRunStopping}},
      {kNothing, {2, kRunIdle}}}},
};

// The parameters are an index into kScenarios and whether the card is accessible.
class RunScenario : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

// The step code and the state are both compared at each beat, because the same code can lead to
// different states: 5 is followed by the next block or by stopping.
TEST_P(RunScenario, StepCodesAndStates) {
  const auto [index, hardware] = GetParam();
  const Scenario& scenario = kScenarios[index];
  RunSession s;
  // The window has to be closed before the first beat, so that the whole run sees the same kind of
  // access.
  if (!hardware) NoHardware(s);
  scenario.prepare(s);
  for (size_t i = 0; i < scenario.steps.size(); ++i) {
    const Step& step = scenario.steps[i];
    step.before(s);
    const int32_t code = s.Beat();
    EXPECT_EQ(code, step.after.code) << scenario.name << ", beat " << i;
    EXPECT_EQ(s.run->GetState(), step.after.state) << scenario.name << ", beat " << i;
  }
}

// Six scenarios times two kinds of access give 12 tests. The range follows the size of the table,
// so a new scenario is picked up by itself.
INSTANTIATE_TEST_SUITE_P(Table, RunScenario,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kScenarios)), ::testing::Bool()));

// Trigger mode 2 without a card has nothing that ends the block, unlike the table's runs, whose
// blocks end at once. The run must wait with code 19 and still leave in an orderly way: Stop ends
// the block (21), the block is transferred (5) and the run becomes idle (2).
TEST(Run, TriggerNeverWithoutHardwareWaitsUntilStopped) {
  RunSession s;
  NoHardware(s);
  s.records.setup.triggerMode = 2;
  Start(s);
  EXPECT_EQ(s.BeatUntil(kRunAcquiring), (std::vector<int32_t>{12, 1, 18}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.Beat(), 19);
  Stop(s);
  EXPECT_EQ(s.Beat(), 21);
  EXPECT_EQ(s.Beat(), 5);
  EXPECT_EQ(s.Beat(), 2);
  EXPECT_EQ(s.run->GetState(), kRunIdle);
}

// Next differs from Stop in what follows the transfer: the block ends the same way, but the run
// goes on to another block.
TEST(Run, NextEndsTheBlockAndTheRunGoesOn) {
  RunSession s;
  NoHardware(s);
  s.records.setup.triggerMode = 2;
  Start(s);
  s.BeatUntil(kRunAcquiring);
  s.run->Operate(RunOperation::Next);
  EXPECT_EQ(s.Beat(), 21);
  // The beat that ends the block also takes the request back; if it stayed set, the following
  // block would be ended too.
  EXPECT_EQ(s.State().endBlockRequest, 0);
  EXPECT_EQ(s.Beat(), 5);
  EXPECT_EQ(s.run->GetState(), kRunNextBlock);
}

TEST(Run, SettingChangeWhileAcquiringRequestsOnce) {
  RunSession s;
  // The callback stands for the link between setup and run: a changed setting reaches the run as
  // an Abort command.
  TSetup setup(s.records, SetupModel{}, [&] { s.run->Operate(RunOperation::Abort); });
  setup.SetValue("TriggerMode", "Auto");  // idle: nothing requested
  Start(s);
  s.BeatUntil(kRunAcquiring);
  // Confirms that the change made while idle left no request behind, so the ones found below come
  // from the second change.
  ASSERT_EQ(s.State().stopRequest + s.State().abortRequest, 0);
  ASSERT_EQ(setup.SetValue("TriggerPosition", "20"), 0);
  EXPECT_EQ(s.State().stopRequest, 1);
  EXPECT_EQ(s.State().endBlockRequest, 1);
  EXPECT_EQ(s.State().abortRequest, 1);
  // Cleared by hand so that a repeated request would show up in the check after the next change.
  s.State().endBlockRequest = 0;
  setup.SetValue("TriggerPosition", "30");
  EXPECT_EQ(s.State().endBlockRequest, 0) << "a second change repeats only the abort";
  EXPECT_EQ(s.State().abortRequest, 1);
}

// Init acts at once, without a beat, on an idle run as well as on a running one.
TEST(Run, InitClearsTheStartRequestAndTheFramesInMemory) {
  RunSession s;
  Start(s);
  EXPECT_TRUE(s.run->StartFlag());
  s.run->Operate(RunOperation::Init);
  EXPECT_FALSE(s.run->StartFlag()) << "Init clears the start request even while idle";
  Start(s);
  // Two beats lead to the next block; the two after that start it and end it, and only then are
  // there valid frames for Init to drop.
  s.BeatUntil(kRunNextBlock);
  s.Beat();
  s.Beat();
  ASSERT_GT(s.State().validFramesInMemory, 0);
  s.run->Operate(RunOperation::Init);
  EXPECT_EQ(s.State().validFramesInMemory, 0);
  // While running, Init also asks the run to stop.
  EXPECT_EQ(s.State().stopRequest, 1);
}

// The board model passes these named values on to the run it is attached to, so text commands and
// Operate must have the same effect.
TEST(Run, CommandsReachTheRunThroughTheBoardModel) {
  RunSession s;
  std::string value;
  ASSERT_EQ(s.hard->SetHWValue("Start", ""), 0);
  s.hard->GetHWValue("StartFlag", value);
  EXPECT_EQ(value, "On");
  EXPECT_EQ(s.Beat(), 12);
  s.hard->SetHWValue("Continuous", "On");
  s.hard->GetHWValue("Flags", value);
  // The flags come back as decimal text, so the bit is tested on the converted number.
  EXPECT_EQ(std::stoi(value) & 1024, 1024);
  EXPECT_EQ(s.Beat(), 1);
  // RunSession::Beat hands in 0 on each call, so bit 1024 can only come from the flags the run
  // keeps itself.
  EXPECT_EQ(s.lastFlags & 1024, 1024) << "the beat keeps the caller's bits";
}

// The session's clock for dates is fixed, so the end time can be compared as exact text.
TEST(Run, FinishedRunKeepsTheEndTimeText) {
  RunSession s;
  Start(s);
  s.BeatUntil(kRunTransferring);
  Stop(s);
  s.BeatUntil(kRunIdle);
  EXPECT_EQ(s.State().endTimeText, DateTimeToText(testing::kRunDateTime));
}

// A setup the hardware refuses changes nothing: the run goes on with the
// setup last applied, so the block the card is programmed for and the block
// ring's geometry stay the same.
TEST(Run, RefusedSetupLeavesTheRunOnTheLastAppliedSetup) {
  RunSession s;
  Start(s);
  s.BeatUntil(kRunAcquiring);
  Stop(s);
  s.BeatUntil(kRunIdle);
  // A copy, since the record itself is what the refused setup might change.
  const TSetupRecord applied = s.records.hardware;
  ASSERT_EQ(s.records.current.blockSize, applied.blockSize);

  s.records.setup.band = kBandIq;
  s.records.setup.referenceLevel = 25;  // outside the IQ path's levels
  // With the session's blocks of 10 frames this asks for 16, so a block programmed from the
  // refused setup would end at frame 15 instead of 9.
  s.records.setup.blockSize = applied.blockSize + 6;
  // Drops the writes of the first run; otherwise its last-frame value could satisfy the check
  // below.
  s.card->ClearRecords();
  Start(s);
  s.BeatUntil(kRunAcquiring);
  uint8_t level = 0;
  ASSERT_TRUE(s.access->TakeWarning(level)) << "the setup was refused";
  EXPECT_EQ(s.records.hardware.band, applied.band);
  EXPECT_EQ(s.records.current.band, applied.band);
  EXPECT_EQ(s.records.current.blockSize, applied.blockSize);
  EXPECT_EQ(s.records.current.referenceLevel, applied.referenceLevel);
  // The block programmed on the card ends where the block ring says.
  const int32_t block = s.State().currentBlock;
  const std::vector<uint16_t> lastFrames = testing::WritesTo(*s.card, static_cast<uint32_t>(kLastFrame));
  ASSERT_FALSE(lastFrames.empty());
  const int32_t size = s.records.current.blockSize;
  // With blocks of 10 frames, block 0 ends at frame 9 and block 1 at 19. Both factors come from
  // the current setup, so card and ring must agree on the same size.
  EXPECT_EQ(lastFrames.back(), static_cast<uint16_t>(block * size + size - 1));
}

// A warning taken while acquiring answers 8 once; a severe one aborts.
TEST(Run, PendingWarningAnswers8AndSevereOnesAbort) {
  // Levels 0 and 1 are the severe ones. Levels 2 and 4 are reported and then the block goes on to
  // its normal end at the next beat.
  for (const uint8_t level : {0, 1, 2, 4}) {
    RunSession s;
    Start(s);
    s.BeatUntil(kRunAcquiring);
    s.access->SetWarning(level, "test warning");
    EXPECT_EQ(s.Beat(), 8) << int(level);
    EXPECT_EQ(s.State().abortRequest, level < 2 ? 1 : 0) << int(level);
    if (level >= 2) {
      EXPECT_EQ(s.Beat(), 21) << "taken once";
    }
  }
}

// The hardware never reports the end of the block (busy, SDRAM ready).
void NeverEnds(RunSession& s) {
  // The function for reads sets bits 12 and 14 on top of the stored value, so they show as set
  // whatever the run has written to the register.
  s.card->SetSlaveRegister(static_cast<uint32_t>(kAcqControl),
                           {[](uint16_t stored) { return static_cast<uint16_t>(stored | 0x5000); }, nullptr});
}

// The limit guards the free-running modes 0 and 2. Mode 1 may have to wait for its trigger for any
// length of time, so the same delay must not abort it.
TEST(Run, FreeRunningBlockThatNeverEndsAbortsAfterItsLimit) {
  for (const uint8_t mode : {0, 1, 2}) {
    RunSession s;
    s.records.setup.triggerMode = mode;
    NeverEnds(s);
    Start(s);
    s.BeatUntil(kRunAcquiring);
    EXPECT_EQ(s.Beat(), 19);
    // 10 s plus ten blocks of 10 ms.
    s.clock.SleepMs(10000 + 100 - 50);
    // About 10050 ms have passed, just short of the limit of 10000 + 10 * 10 = 10100 ms.
    EXPECT_EQ(s.Beat(), 19);
    // Takes the wait to about 10150 ms, past the limit.
    s.clock.SleepMs(100);
    const int32_t code = s.Beat();
    if (mode == 1) {
      EXPECT_EQ(code, 19) << "Normal waits for its trigger";
      EXPECT_EQ(s.State().abortRequest, 0);
    } else {
      EXPECT_EQ(code, 8) << int(mode);
      EXPECT_EQ(s.State().abortRequest, 1);
      EXPECT_EQ(s.access->GetWarningText(), TRun::kBlockTimeout);
      // The abort asks for the end of the block, which this card never reports. A second 8 instead
      // of 21 shows that the run gives the block up and goes to stopping without a transfer.
      EXPECT_EQ(s.Beat(), 8) << "still no end: the run stops without the block";
      EXPECT_EQ(s.run->GetState(), kRunStopping);
      EXPECT_EQ(s.Beat(), 2);
      EXPECT_EQ(s.run->GetState(), kRunIdle);
    }
  }
}

TEST(Run, FlushPipelineOnlyWithHardware) {
  RunSession s;
  s.run->FlushPipeline();
  EXPECT_EQ(s.State().flushRequest, 1);
  RunSession none;
  NoHardware(none);
  none.run->FlushPipeline();
  EXPECT_EQ(none.State().flushRequest, 0);
}

// Outside idle or without a card the call answers 0 and zeroes the outputs without reaching the
// attached calibration. One fake is shared by the three sessions, so its count of calls shows
// that.
TEST(Run, SelfGainCalOnlyWhenIdleWithHardware) {
  RunSession s;
  FakeSelfGainCal cal;
  // Keeps the automatic calibration of an idle beat from adding to the count of calls.
  s.cal->Record().calAutoCal = 0;
  s.run->AttachSelfGainCal(&cal);
  // Start values other than 0 make it visible that the outputs are written even when nothing is
  // calibrated.
  double delta = 9, attMin = 9, attMax = 9;
  EXPECT_EQ(s.run->SelfGainCal(delta, attMin, attMax), 7);
  EXPECT_EQ(delta, 1.5);
  Start(s);
  s.BeatUntil(kRunAcquiring);
  delta = attMin = attMax = 9;
  EXPECT_EQ(s.run->SelfGainCal(delta, attMin, attMax), 0);
  EXPECT_EQ(delta + attMin + attMax, 0.0);
  EXPECT_EQ(cal.calls, 1);

  RunSession none;
  NoHardware(none);
  none.run->AttachSelfGainCal(&cal);
  delta = 9;
  EXPECT_EQ(none.run->SelfGainCal(delta, attMin, attMax), 0);
  EXPECT_EQ(delta, 0.0);
  EXPECT_EQ(cal.calls, 1);

  RunSession failing;
  failing.run->AttachSelfGainCal(&cal);
  // The fake now throws; the run must turn the exception into the answer 0 instead of passing it
  // on to its caller.
  cal.fail = true;
  EXPECT_EQ(failing.run->SelfGainCal(delta, attMin, attMax), 0);
  EXPECT_EQ(delta, 0.0);
}

// A single idle beat has to decide whether to calibrate, from the board temperature and the one
// stored at the last gain calibration of the band.
TEST(Run, AutomaticCalibrationWhileIdleOnTemperatureDrift) {
  struct Case {
    uint8_t band;
    double board, calibrated;
    bool runs;
  };
  // A difference of 10 degrees calibrates and one of 4 does not. The values -300 and -279 are no
  // valid temperatures and count as drift, on either side of the comparison. Band IQ does not
  // calibrate even with an invalid board temperature.
  for (const Case& c : {Case{kBandRf1, 30, 40, true}, Case{kBandRf1, 30, 34, false}, Case{kBandRf1, -300, 30, true},
                        Case{kBandRf1, 30, -279, true}, Case{kBandIq, -300, 30, false}}) {
    RunSession s;
    FakeSelfGainCal cal;
    s.run->AttachSelfGainCal(&cal);
    CalRecord& r = s.cal->Record();
    r.calAutoCal = 1;
    s.records.setup.band = c.band;
    r.boardTemperature = c.board;
    r.gainCalTemperature[static_cast<size_t>(THard::BandIndex(c.band))] = c.calibrated;
    s.Beat();
    EXPECT_EQ(cal.calls, c.runs ? 1 : 0) << int(c.band) << " " << c.board << " " << c.calibrated;
  }
}

TEST(Run, TemperatureFlags) {
  RunSession s;
  CalRecord& r = s.cal->Record();
  const size_t rf = static_cast<size_t>(THard::BandIndex(kBandRf1));
  r.gainCalTemperature[rf] = -279;  // not valid: drift
  s.Beat();
  EXPECT_TRUE(s.lastFlags & run_flag::kTemperatureDrift);
  EXPECT_FALSE(s.lastFlags & run_flag::kGainCalFailed);
  // The mark a failed gain calibration leaves in place of a temperature; the failure flag follows
  // it, while -279 alone only means drift.
  r.gainCalTemperature[rf] = -500;
  s.Beat();
  EXPECT_TRUE(s.lastFlags & run_flag::kGainCalFailed);
  s.records.setup.band = kBandIq;
  s.Beat();
  EXPECT_FALSE(s.lastFlags & run_flag::kTemperatureDrift) << "band IQ never drifts";

  RunSession none;
  NoHardware(none);
  // Both flags are set beforehand to see what a beat without the card does with them: drift is
  // cleared, the failure stays.
  none.State().flags = run_flag::kTemperatureDrift | run_flag::kGainCalFailed;
  none.Beat();
  EXPECT_FALSE(none.lastFlags & run_flag::kTemperatureDrift);
  EXPECT_TRUE(none.lastFlags & run_flag::kGainCalFailed) << "kept without hardware";
}

TEST(Run, TemperatureIsReadAtBlockEndOnceTheIntervalPassed) {
  RunSession s;
  s.card->SetTemperature(100, 200);
  Start(s);
  s.BeatUntil(kRunAcquiring);
  CalRecord& r = s.cal->Record();
  // A marker value; it can only change if the beat reads the card.
  r.boardTemperature = 99;
  r.calStartTicks = s.clock.Peek();
  EXPECT_EQ(s.Beat(), 21);
  EXPECT_EQ(r.boardTemperature, 99) << "less than 1000 ms since the last reading";
  s.BeatUntil(kRunAcquiring);
  // One tick past the interval of 1000 ms, so the next end of a block reads the temperature.
  r.calStartTicks = s.clock.Peek() - 1001;
  EXPECT_EQ(s.Beat(), 21);
  EXPECT_NE(r.boardTemperature, 99);
  // The reading restarts the interval; the margin of 10 ms allows for time that passes during the
  // beat.
  EXPECT_GE(r.calStartTicks, s.clock.Peek() - 10);
}

TEST(Run, SetupFlags) {
  struct Case {
    uint8_t band, mode;
    uint16_t expected;
  };
  // Trigger modes 0 and 2 count as free running, mode 1 does not. The RF band has no input flag of
  // its own, so with mode 1 none of the three bits is left.
  for (const Case& c : {Case{kBandIq, 0, run_flag::kInputIq | run_flag::kFreeRun},
                        Case{kBandCal25M, 1, run_flag::kInputCal}, Case{kBandCal100M, 2, run_flag::kInputCal | run_flag::kFreeRun},
                        Case{kBandRf1, 1, 0}}) {
    RunSession s;
    NoHardware(s);
    s.records.setup.band = c.band;
    s.records.setup.triggerMode = c.mode;
    Start(s);
    s.BeatUntil(kRunNextBlock);
    // Limits the comparison to the flags that depend on the setup; others may be set in the same
    // beat.
    const uint16_t mask = run_flag::kInputIq | run_flag::kInputCal | run_flag::kFreeRun;
    EXPECT_EQ(s.lastFlags & mask, c.expected) << int(c.band);
    EXPECT_FALSE(s.lastFlags & run_flag::kNotAcquiring);
    EXPECT_TRUE(s.lastFlags & run_flag::kSettled) << "NextBlock is settled";
  }
}

TEST(Run, SimulationFileShapesTheBlocks) {
  struct Case {
    std::string zNum, blockSize;
    int32_t size, blocks;
  };
  // 25 frames in blocks of 10 give 3 blocks. Text that is no number counts as 1. The frame count
  // and the block size are both limited to 64000: 100000 frames in blocks of 70000 become one
  // block of 64000, and 130000 in blocks of 2 become 64000 / 2 = 32000 blocks.
  for (const Case& c : {Case{"25", "10", 10, 3}, Case{"x", "y", 1, 1}, Case{"100000", "70000", 64000, 1},
                        Case{"64000", "1", 1, 64000}, Case{"130000", "2", 2, 32000}}) {
    RunSession s;
    NoHardware(s);
    s.State().simulationFileName = "F:\\frames.dat";
    std::vector<std::string> asked;
    s.run->AttachHeaderReader([&](const std::string& file, const std::string& name) {
      asked.push_back(file + "|" + name);
      return name == "ZNum" ? c.zNum : c.blockSize;
    });
    Start(s);
    s.BeatUntil(kRunNextBlock);
    // Each value is asked for once per start, the frame count first.
    EXPECT_EQ(asked, (std::vector<std::string>{"F:\\frames.dat|ZNum", "F:\\frames.dat|BlockSize"}));
    EXPECT_EQ(s.records.current.blockSize, c.size) << c.zNum << "/" << c.blockSize;
    EXPECT_EQ(s.records.current.blockNum, c.blocks) << c.zNum << "/" << c.blockSize;
  }
}

// A loaded file is used for one start: its name is cleared when the run takes it over.
TEST(Run, LoadedFileReplacesTheSimulationFileOnce) {
  RunSession s;
  NoHardware(s);
  std::string file;
  s.run->AttachHeaderReader([&](const std::string& f, const std::string&) {
    file = f;
    return std::string("10");
  });
  s.State().loadedFileName = "G:\\loaded.dat";
  Start(s);
  s.BeatUntil(kRunNextBlock);
  EXPECT_EQ(file, "G:\\loaded.dat");
  EXPECT_TRUE(s.State().loadedFileName.empty());
}

TEST(Run, SimulationFileFollowsSlashS) {
  // The switch is lower case only, so "/S" is passed over, and the first match wins over the later
  // one. A switch without an argument after it gives an empty name.
  EXPECT_EQ(SimulationFileOf({"prog", "/S", "a", "/s", "b.dat", "/s", "c"}), "b.dat");
  EXPECT_EQ(SimulationFileOf({"prog", "/s"}), "");
  EXPECT_EQ(SimulationFileOf({"prog"}), "");
}

}  // namespace
}  // namespace driver

namespace driver {
namespace {

TEST(Run, BlockEndsWhenTheCardReportsIt) {
  RunSession s;
  // The card reports the block as running for three polls, and each beat polls once, so the fourth
  // beat sees the end.
  s.card->SetAcquisitionPolicy({pci::AcquisitionPolicy::End::AfterPolls, 3});
  Start(s);
  s.BeatUntil(kRunAcquiring);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.Beat(), 19) << i;
    EXPECT_FALSE(s.lastFlags & run_flag::kSettled) << "the card is settling";
  }
  EXPECT_EQ(s.Beat(), 21);
  EXPECT_TRUE(s.lastFlags & run_flag::kSettled);
}

// On this card a block goes on until it is told to settle, so Stop needs one beat to settle it and
// another to see the end.
TEST(Run, StopEndsABlockThatEndsOnlyWhenSettled) {
  RunSession s;
  s.card->SetAcquisitionPolicy({pci::AcquisitionPolicy::End::OnSettleOnly, 0});
  Start(s);
  s.BeatUntil(kRunAcquiring);
  EXPECT_EQ(s.Beat(), 19);
  Stop(s);
  EXPECT_EQ(s.Beat(), 19) << "settled now; the end shows at the next beat";
  EXPECT_EQ(s.Beat(), 21);
  // The block has frames 0 to 9; being settled early it ends at frame 4, and the run must take the
  // end from the card, not from the block size.
  EXPECT_EQ(s.run->Tables().blocks[0].lastWritten, 4) << "the first half of the block";
  EXPECT_EQ(s.Beat(), 5);
  EXPECT_EQ(s.Beat(), 2);
}

}  // namespace
}  // namespace driver
