/*
 * Drives the requests of a run by hand: the tests write State and ValidFrames straight into the
 * record, make a request and compare the flags it left. No test here beats the run, so State stays
 * as written. Runs under one object prefix share the record and the frame tables, so a second run
 * sees what the first holds. Zoom also writes into the current setup, which the fixture owns.
 */
#include "familyb/run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "object_prefix.h"

namespace driver::familyb {
namespace {

class RunTest : public ::testing::Test, private testing::OwnObjectPrefix {
 protected:
  RunTest() : OwnObjectPrefix("run") {}

  // The host's later members stay at their defaults, which is enough for requests. The run is
  // built in place in the caller, not moved.
  TRun Make(bool cardWindow = true) {
    return TRun(RunHost{&current.Record(), cardWindow, 100, 46000.5, "C:\\sim\\frames.dat"});
  }

  TSharedSetupTable current{"CurSetupTable"};
};

TEST_F(RunTest, CreatorInitialisesTheRunStateAndTablesAreSizedBySlots) {
  TRun run = Make();
  ASSERT_TRUE(run.CreatedState());
  const RunRecord& r = run.Record();
  EXPECT_EQ(r.State, kStateIdle);
  EXPECT_EQ(r.CreateTime, 46000.5);
  EXPECT_STREQ(r.SimulationFile, "C:\\sim\\frames.dat");
  EXPECT_EQ(r.SimFrames, 0);
  EXPECT_EQ(r.SimBlockSize, 1);
  // The frame tables exist with MaxFrameSlots entries: another size is refused.
  EXPECT_THROW(SharedBlock("DrvFrameAttr", 24 * 101), BlockRefused);
  // 24 bytes for each of the 100 slots that Make asks for, opened while the run still holds the
  // table.
  EXPECT_NO_THROW(SharedBlock("DrvFrameAttr", 24 * 100));
}

TEST_F(RunTest, AttacherLeavesTheRunAsItIs) {
  TRun creator = Make();
  creator.Record().State = kStateAcquiring;
  creator.Record().ValidFrames = 7;
  // The time and file name differ from the creator's, so a second initialisation would show in
  // CreateTime.
  TRun attacher(RunHost{&current.Record(), false, 100, 47000, ""});
  EXPECT_FALSE(attacher.CreatedState());
  EXPECT_EQ(attacher.GetState(), kStateAcquiring);
  EXPECT_EQ(attacher.Record().ValidFrames, 7);
  EXPECT_EQ(attacher.Record().CreateTime, 46000.5);
}

// The request flags as a text "SANZF" + stop: start, abort, next, zoom, flush, stop ('-' when clear).
std::string Flags(const RunRecord& r) {
  // Positions 0 to 5 stand for start, stop, abort, next, zoom and flush; the request table reads
  // its before texts by the same indexes.
  std::string text;
  text += r.StartRequest ? 'S' : '-';
  text += r.StopRequest ? 'P' : '-';
  text += r.AbortRequest ? 'A' : '-';
  text += r.NextRequest ? 'N' : '-';
  text += r.ZoomRequest ? 'Z' : '-';
  text += r.FlushRequest ? 'F' : '-';
  return text;
}

TEST_F(RunTest, RequestsSetTheirFlagsOnlyWhenTheRunAllowsThem) {
  struct Case {
    const char* name;
    int32_t state;
    const char* before;
    std::function<void(TRun&)> request;
    const char* after;
  };
  // Stopping a busy run also sets Next, and an abort does both, but an abort that finds Stop
  // already set adds only its own flag. Init drops a pending start and zoom in either state.
  const Case cases[] = {
      {"start idle", kStateIdle, "------", [](TRun& r) { r.Start(); }, "S-----"},
      {"start running", kStateAcquiring, "------", [](TRun& r) { r.Start(); }, "------"},
      {"stop idle", kStateIdle, "------", [](TRun& r) { r.Stop(); }, "------"},
      {"stop running", kStateAcquiring, "------", [](TRun& r) { r.Stop(); }, "-P-N--"},
      {"start again running", kStateScanning, "------", [](TRun& r) { r.StartAgain(); }, "-P-N--"},
      {"abort idle", kStateIdle, "------", [](TRun& r) { r.Abort(); }, "------"},
      {"abort running", kStateNextBlock, "------", [](TRun& r) { r.Abort(); }, "-PAN--"},
      {"abort after stop", kStateNextBlock, "-P----", [](TRun& r) { r.Abort(); }, "-PA---"},
      {"next idle", kStateIdle, "------", [](TRun& r) { r.Next(); }, "------"},
      {"next running", kStateAcquiring, "------", [](TRun& r) { r.Next(); }, "---N--"},
      {"flush", kStateIdle, "------", [](TRun& r) { r.FlushPipeline(); }, "-----F"},
      {"init idle", kStateIdle, "S---Z-", [](TRun& r) { r.Init(); }, "------"},
      {"init running", kStateAcquiring, "S---Z-", [](TRun& r) { r.Init(); }, "-P-N--"},
  };
  TRun run = Make();
  for (const Case& c : cases) {
    RunRecord& r = run.Record();
    // One run serves all rows, so the state and all six flags are written anew for each.
    r.State = c.state;
    r.StartRequest = c.before[0] == 'S';
    r.StopRequest = c.before[1] == 'P';
    r.AbortRequest = c.before[2] == 'A';
    r.NextRequest = c.before[3] == 'N';
    r.ZoomRequest = c.before[4] == 'Z';
    r.FlushRequest = c.before[5] == 'F';
    r.ValidFrames = 5;
    c.request(run);
    EXPECT_EQ(Flags(r), c.after) << c.name;
    EXPECT_EQ(r.State, c.state) << c.name;
  }
  EXPECT_EQ(run.Record().ValidFrames, 0);  // the last init cleared it
}

TEST_F(RunTest, WithoutCardWindowFlushAndZoomAreIgnored) {
  TRun run = Make(false);
  // A frame is present, so the lack of one cannot be what stops Zoom.
  run.Record().ValidFrames = 3;
  run.FlushPipeline();
  run.Zoom(1e6, 2);
  EXPECT_EQ(Flags(run.Record()), "------");
  EXPECT_EQ(current.Record().ZoomFactor, 0);
}

TEST_F(RunTest, ZoomNeedsAnIdleRunWithAFrameAndStoresIntoTheCurrentSetup) {
  TRun run = Make();
  run.Zoom(2e6, 3);  // no valid frame yet
  EXPECT_EQ(Flags(run.Record()), "------");
  run.Record().ValidFrames = 1;
  run.Record().State = kStateAcquiring;
  run.Zoom(2e6, 3);
  EXPECT_EQ(Flags(run.Record()), "------");
  EXPECT_EQ(current.Record().ZoomCenterFrequency, 0.0);
  run.Record().State = kStateIdle;
  run.Zoom2(1, 2, 2.5e6, 3);
  EXPECT_EQ(Flags(run.Record()), "----Z-");
  EXPECT_EQ(current.Record().ZoomCenterFrequency, 2.5e6);
  EXPECT_EQ(current.Record().ZoomFactor, 3);
}

TEST(SimulationFileArgument, TakesTheArgumentAfterTheSwitch) {
  // The switch matches in either case, but not as the first word, which is the program's name.
  // With no word after it the result is empty.
  EXPECT_EQ(SimulationFileArgument({"prog", "/s", "a.dat"}), "a.dat");
  EXPECT_EQ(SimulationFileArgument({"prog", "/x", "/S", "b.dat", "/I"}), "b.dat");
  EXPECT_EQ(SimulationFileArgument({"prog", "/s"}), "");
  EXPECT_EQ(SimulationFileArgument({"/s", "prog"}), "");
}

}  // namespace
}  // namespace driver::familyb
