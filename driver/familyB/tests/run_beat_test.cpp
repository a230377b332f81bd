/*
 * Drives the run's state machine one beat at a time, without a card, and checks the code, state
 * and flags that each beat gives. Requests only leave a mark in the run's record; the next beats
 * act on it, so a test makes its requests first and then counts beats. The fixture keeps the
 * user's setup apart from the current one, which a start fills in. From idle, a start takes two
 * beats to reach the next-block state, and each block then takes three more.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_host.h"
#include "familyb/mem_control.h"
#include "familyb/run.h"
#include "familyb/start.h"
#include "object_prefix.h"

namespace driver::familyb {
namespace {

// Sizes the block, frame and min/max tables and limits the block geometry: 10-frame blocks give
// 100 / 16 = 6 blocks, and a 500-frame block is cut to 100.
constexpr int32_t kSlots = 100;

// A run without a card window: every block completes in one beat.
class RunBeatTest : public ::testing::Test, private testing::OwnObjectPrefix {
 protected:
  // The prefix base is built before the members, so `current` already opens its shared block under
  // this test's own name. Bind() needs the run's record and therefore follows Make(), although the
  // run was given the address of `memory` earlier.
  RunBeatTest() : OwnObjectPrefix("beat") {
    setup->BlockSize = 10;
    setup->FFTPoints = 4;
    run = Make();
    memory.Bind(MemHost{nullptr, &run->Record(), &current.Record(), blocks, frames, minMax, scratch, {}});
  }

  std::unique_ptr<TRun> Make(std::string simulationFile = {}) {
    // The fixed time 46001.25 counts days, so its .25 is 6:00 in the morning. The last callback
    // applies nothing and only counts how often a setup would have been applied.
    return std::make_unique<TRun>(RunHost{&current.Record(), false, kSlots, 46000.5, std::move(simulationFile),
                                          setup.get(), nullptr, &cal, &start, &memory, &clock,
                                          [] { return 46001.25; }, [this](TSetupRecord&) { ++applied; }});
  }
  int32_t Beat() {
    uint16_t flags = 0;
    const int32_t code = run->Beat(flags);
    lastFlags = flags;
    return code;
  }

  driver::testing::FakeClock clock;
  TSharedSetupTable current{"CurSetupTable"};
  std::unique_ptr<TSetupRecord> setup = std::make_unique<TSetupRecord>();
  CalRecord cal{};
  uint16_t control = 0;
  // Takes the current record's address while it is being built, so `current` and `control` must
  // stay declared above it.
  TStart start{StartHost{nullptr, &clock, &current.Record(), &control, kSlots, nullptr}};
  std::vector<BlockEntry> blocks = std::vector<BlockEntry>(kSlots);
  std::vector<FrameAttr> frames = std::vector<FrameAttr>(kSlots);
  std::vector<FrameMinMax> minMax = std::vector<FrameMinMax>(kSlots);
  std::vector<uint32_t> scratch = std::vector<uint32_t>(1024);
  TMemControl memory;
  std::unique_ptr<TRun> run;
  int applied = 0;
  uint16_t lastFlags = 0;
};

// One scenario: the user's trigger setup, then requests ('s' start, 'z'
// zoom, 'p' stop, 'a' abort) or beats ('.') with the code and state each
// beat must give.
struct Step {
  // Code and state matter for beats only; for a request they keep their defaults and are not
  // checked.
  char action;
  int32_t code = 0;
  int32_t state = 0;
};
struct Scenario {
  const char* name;
  uint8_t trigger;
  uint8_t triggerCount;
  int32_t triggerTimes;
  std::vector<Step> steps;
};

TEST_F(RunBeatTest, TransitionsFollowTheRequests) {
  // State 0 is idle and 3 waits for the next block. A block gives the codes 18, 21 and 5; code 5
  // leads back to 3, or to 4 after the last block, and code 2 then ends in idle. The quick trigger
  // ends its single block with 14 instead. A stop or an abort during a block still lets it finish,
  // with the same codes. When start and zoom are both requested, the zoom runs and the start is
  // dropped.
  const Scenario scenarios[] = {
      {"three counted blocks", 0, 1, 3,
       {{'s'}, {'.', 12, 8}, {'.', 1, 3}, {'.', 18, 2}, {'.', 21, 9}, {'.', 5, 3}, {'.', 18, 2}, {'.', 21, 9},
        {'.', 5, 3}, {'.', 18, 2}, {'.', 21, 9}, {'.', 5, 4}, {'.', 2, 0}, {'.', 0, 0}}},
      {"quick", 2, 0, 0, {{'s'}, {'.', 12, 8}, {'.', 1, 3}, {'.', 18, 2}, {'.', 21, 9}, {'.', 14, 4}, {'.', 2, 0}}},
      {"start and zoom together", 0, 0, 0, {{'s'}, {'z'}, {'.', 9, 6}, {'.', 10, 7}, {'.', 11, 0}, {'.', 0, 0}}},
      {"stop while starting", 0, 0, 0, {{'s'}, {'.', 12, 8}, {'p'}, {'.', 2, 0}}},
      {"stop during a block", 0, 0, 0,
       {{'s'}, {'.', 12, 8}, {'.', 1, 3}, {'.', 18, 2}, {'p'}, {'.', 21, 9}, {'.', 5, 4}, {'.', 2, 0}}},
      {"abort skips the scan", 0, 0, 0,
       {{'s'}, {'.', 12, 8}, {'.', 1, 3}, {'.', 18, 2}, {'a'}, {'.', 21, 9}, {'.', 5, 4}, {'.', 2, 0}}},
      {"free run goes on", 0, 0, 0,
       {{'s'}, {'.', 12, 8}, {'.', 1, 3}, {'.', 18, 2}, {'.', 21, 9}, {'.', 5, 3}, {'.', 18, 2}, {'.', 21, 9},
        {'.', 5, 3}}},
  };
  for (const Scenario& sc : scenarios) {
    SCOPED_TRACE(sc.name);
    setup->Trigger = sc.trigger;
    current.Record().Trigger = sc.trigger;
    setup->TriggerCount = sc.triggerCount;
    setup->TriggerTimes = sc.triggerTimes;
    run->Init();
    // All scenarios share one run, so requests and state left by the one before are cleared first.
    run->Record().StopRequest = run->Record().NextRequest = run->Record().AbortRequest = 0;
    run->Record().State = kStateIdle;
    int beat = 0;
    for (const Step& step : sc.steps) {
      switch (step.action) {
        case 's': run->Start(); break;
        case 'z': run->Record().ZoomRequest = 1; break;
        case 'p': run->Stop(); break;
        case 'a': run->Abort(); break;
        default:
          // SCOPED_TRACE declares a local object, so this label must stay last: C++ does not allow
          // a jump to a later case past its initialisation.
          SCOPED_TRACE(::testing::Message() << "beat " << ++beat);
          EXPECT_EQ(Beat(), step.code);
          EXPECT_EQ(run->GetState(), step.state);
      }
    }
  }
}

TEST_F(RunBeatTest, StartAppliesTheUserSetupWithItsBlockGeometry) {
  run->Start();
  Beat();
  Beat();
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(current.Record().FrameBlockSize, 10);
  // A 10-frame block takes up 16 slots, so 6 blocks fit into 100 slots.
  EXPECT_EQ(current.Record().BlockNum, kSlots / 16);
  // The flush stays requested until the beat that starts the first block, which clears it and
  // flips the slope parity.
  EXPECT_EQ(run->Record().FlushRequest, 1);
  EXPECT_EQ(run->Record().SlopeParity, 0);
  EXPECT_EQ(clock.slept, (std::vector<uint32_t>{100}));
  Beat();  // the block starts
  EXPECT_EQ(run->Record().FlushRequest, 0);
  EXPECT_EQ(run->Record().SlopeParity, 1);
  EXPECT_EQ(run->Record().BlockStartTime, 46001.25);
  EXPECT_EQ(lastFlags & kFlagPretrigger, 0);
  Beat();
  Beat();
  EXPECT_EQ(run->Record().ValidFrames, 10);
  run->Stop();
  Beat();  // the next block is not started
  Beat();
  EXPECT_EQ(run->GetState(), kStateIdle);
  EXPECT_STREQ(run->Record().EndTimeText, "2025/12/10 6:00:00");
}

TEST_F(RunBeatTest, StatusBitsFollowTheCurrentSetup) {
  current.Record().Trigger = 0;
  current.Record().Band = kBandIq;
  Beat();
  EXPECT_EQ(lastFlags, kFlagIdle | kFlagAutoTrigger | kFlagIq);
  // The auto-trigger and IQ bits of the first beat must disappear, so the beat has to rebuild
  // these bits and not just add to them.
  current.Record().Trigger = 1;
  current.Record().Band = kBandCal;
  run->Record().Flags |= 1024;  // set by a command; the beat keeps it
  Beat();
  EXPECT_EQ(lastFlags, kFlagIdle | kFlagCal | 1024);
  EXPECT_EQ(run->Record().Flags, lastFlags);
}

// (ZNum, BlockSize) of the simulation file -> block size and block count.
TEST_F(RunBeatTest, ASimulationFileSetsTheBlocksWithinTheMemory) {
  struct Case {
    const char* frames;
    const char* blockSize;
    // 25 frames in blocks of 10 round up to 3 blocks. A block size of 0 counts as 1, and so does
    // text that is not a number. 500 is cut to the 100 slots, which leaves room for one block.
    int32_t wantBlockSize, wantBlockNum;
  } cases[] = {{"25", "10", 10, 3}, {"25", "0", 1, 25}, {"x", "", 1, 1}, {"99999", "500", kSlots, 1}};
  std::strcpy(run->Record().SimulationFile, "C:\\temp\\range.iqt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blockSize);
    std::vector<std::string> asked;
    // The reader refers to this pass's `asked` and `c`, so it is attached anew in each pass.
    run->AttachHeaderReader([&](const std::string& name) {
      asked.push_back(name);
      return std::string(name == "ZNum" ? c.frames : c.blockSize);
    });
    run->Record().State = kStateIdle;
    run->Start();
    Beat();
    Beat();
    EXPECT_EQ(asked, (std::vector<std::string>{"ZNum", "BlockSize"}));
    EXPECT_EQ(current.Record().BlockSize, c.wantBlockSize);
    EXPECT_EQ(current.Record().FrameBlockSize, c.wantBlockSize);
    EXPECT_EQ(current.Record().BlockNum, c.wantBlockNum);
  }
}

TEST_F(RunBeatTest, ALoadedFileBecomesTheSimulationFile) {
  std::strcpy(run->Record().LoadedFile, "C:\\temp\\loaded.iqt");
  // Answers 4 to every key, so the frame count read from the header shows up as SimFrames.
  run->AttachHeaderReader([](const std::string&) { return std::string("4"); });
  run->Start();
  Beat();
  Beat();
  EXPECT_STREQ(run->Record().SimulationFile, "C:\\temp\\loaded.iqt");
  EXPECT_STREQ(run->Record().LoadedFile, "");
  EXPECT_EQ(run->Record().SimFrames, 4);
}

TEST_F(RunBeatTest, AnotherProcessSeesTheRun) {
  // Has no setup, memory or start part of its own and is never beaten, so the state it reports and
  // the stop it passes on can only travel through the shared record.
  TRun other(RunHost{&current.Record(), false, kSlots, 0, {}});
  run->Start();
  Beat();
  Beat();
  EXPECT_EQ(other.GetState(), kStateNextBlock);
  other.Stop();
  EXPECT_EQ(Beat(), 2);
  EXPECT_EQ(other.GetState(), kStateIdle);
}

TEST_F(RunBeatTest, SelfGainCalNeedsACardWindow) {
  int calls = 0;
  // Would return 1 and set the first value to 3, so the zeros below show that it was not called.
  run->AttachSelfGainCal([&](double& d, double&, double&) {
    d = 3;
    return ++calls;
  });
  double delta = 9, attMin = 9, attMax = 9;
  EXPECT_EQ(run->SelfGainCal(delta, attMin, attMax), 0);
  EXPECT_EQ(delta, 0.0);
  EXPECT_EQ(attMax, 0.0);
  // Asks for the automatic calibration too; without a card window the beat must not start it
  // either.
  cal.CalAutoCal = 1;
  cal.Temperature = -500;
  Beat();
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace driver::familyb
