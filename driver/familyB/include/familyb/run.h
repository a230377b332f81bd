#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "familyb/shared_block.h"
#include "familyb/setup_table.h"

namespace driver::familyb {

// Run states.
enum RunStateCode : int32_t {
  kStateIdle = 0,
  kStateAcquiring = 2,
  kStateNextBlock = 3,
  kStateStopping = 4,
  kStateApplying = 6,
  kStateApplied = 7,
  kStateStarting = 8,
  kStateScanning = 9,
};

// The shared block RunState: the run of acquisitions that every process sees.
// Requests are single-byte flags that the beats consume.
struct RunRecord {
  int32_t State;
  uint16_t Flags;  // status word of the last beat
  uint8_t FlushRequest;
  uint8_t StartRequest;
  uint8_t AbortRequest;
  uint8_t StopRequest;
  uint8_t NextRequest;
  uint8_t ZoomRequest;
  int32_t FramesScanned;
  int32_t BlockCount;
  int32_t CurrentBlock;
  int32_t BlockFrames;
  int32_t ValidFrames;
  int32_t BlockTicks;
  int32_t ZoomValidFrames;
  int32_t ZoomBlockTicks;
  int32_t SlopeParity;
  // Copies of BlockCount, CurrentBlock, BlockFrames, ValidFrames, BlockTicks
  // and SlopeParity taken at the start of a run.
  int32_t SavedBlockCount;
  int32_t SavedCurrentBlock;
  int32_t SavedBlockFrames;
  int32_t SavedValidFrames;
  int32_t SavedBlockTicks;
  int32_t SavedSlopeParity;
  double BlockEndTime;  // days since 1899-12-30
  char EndTimeText[256];
  double CreateTime;
  char LoadedFile[260];
  double BlockStartTime;
  char SimulationFile[260];
  int32_t SimFrames;
  int32_t SimBlockSize;
  char Reserved[280];
};
static_assert(sizeof(RunRecord) == 1168, "the run record fills its 1168-byte block");

// The file named after the "/s" switch of the command line (the program's own
// name first), or empty.
std::string SimulationFileArgument(const std::vector<std::string>& arguments);

// What the run control takes from the rest of the driver.
struct RunHost {
  TSetupRecord* current = nullptr;  // CurSetupTable
  bool cardWindow = false;
  int32_t maxFrameSlots = 0;
  double now = 0;                    // local date-time at the load
  std::string simulationFile;        // from the command line
};

// The run control's blocks and requests: the frame tables of the acquisition
// memory and the run state, opened in their order; the creator of RunState
// initialises it. Requests only set flags in the run state.
class TRun {
 public:
  // Throws BlockRefused when a block cannot be used.
  explicit TRun(const RunHost& host);

  RunRecord& Record() const { return *run_; }
  bool CreatedState() const { return run_.Created(); }

  int32_t GetState() const { return run_->State; }
  void Start();
  void Stop();
  void StartAgain() { Stop(); }
  void Abort();
  void Next();
  void Init();
  void FlushPipeline();
  void Zoom(double frequency, int32_t factor);
  void Zoom2(int32_t a, int32_t b, double frequency, int32_t factor);

 private:
  static std::vector<std::unique_ptr<SharedBlock>> OpenTables(int32_t maxFrameSlots);
  void InitialiseState(const RunHost& host);

  TSetupRecord* current_;
  bool cardWindow_;
  std::vector<std::unique_ptr<SharedBlock>> tables_;
  SharedRecord<RunRecord> run_;
};

}  // namespace driver::familyb
