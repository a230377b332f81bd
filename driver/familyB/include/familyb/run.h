#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/clock.h"
#include "familyb/block_geometry.h"
#include "familyb/cal_record.h"
#include "familyb/shared_block.h"
#include "familyb/setup_table.h"

namespace driver::familyb {

class TAccess;
class TMemControl;
class TStart;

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

// Status bits of the beat.
enum RunFlag : uint16_t {
  kFlagIdle = 1,
  kFlagTriggered = 2,
  kFlagOverflow = 4,
  kFlagMarkedBlock = 8,
  kFlagTemperatureDrift = 16,
  kFlagAutoTrigger = 32,
  kFlagIq = 64,
  kFlagCal = 128,
  kFlagPretrigger = 256,
  kFlagCalFailed = 512,
};

// What the run control takes from the rest of the driver. The units the
// steps use may be null for a run that only takes requests.
struct RunHost {
  TSetupRecord* current = nullptr;  // CurSetupTable
  bool cardWindow = false;
  int32_t maxFrameSlots = 0;
  double now = 0;                    // local date-time at the load
  std::string simulationFile;        // from the command line
  TSetupRecord* setup = nullptr;     // SetupTable, the user's setup
  TAccess* access = nullptr;
  CalRecord* cal = nullptr;
  TStart* start = nullptr;
  TMemControl* memory = nullptr;
  Clock* clock = nullptr;
  std::function<double()> dateTime = nullptr;        // local date-time, days since 1899-12-30
  std::function<void(TSetupRecord&)> applySetup = nullptr;  // to the boards, not forced
  const AcquisitionLayout* layout = &kMzr460Layout;
};

// The self gain calibration that an idle run starts and serves to callers:
// its result with the three outputs.
using SelfGainCalHook = std::function<int32_t(double& delta, double& attMin, double& attMax)>;
// One header value of the active source in the "TimeI" format; empty when missing.
using HeaderValueHook = std::function<std::string(const std::string& name)>;

// The run control's blocks and requests: the frame tables of the acquisition
// memory and the run state, opened in their order; the creator of RunState
// initialises it. Requests only set flags in the run state.
class TRun {
 public:
  // Throws BlockRefused when a block cannot be used.
  explicit TRun(const RunHost& host);

  RunRecord& Record() const { return *run_; }
  // The frame tables in their order: DrvBlockAttr, DrvFrameAttr,
  // DrvFrameMinMax, DrvZoomBlockAttr, DrvZoomFrameAttr, DrvFrameHeader,
  // DrvIQFrame1024, DrvAPFrame1024, DrvIQFrame1024T, DrvAPFrame1024T,
  // DrvIQData1024.
  enum TableIndex : size_t {
    kBlockAttr = 0,
    kFrameAttr = 1,
    kFrameMinMax = 2,
    kZoomFrameAttr = 4,
    kIqFrameScratch = 8
  };
  SharedBlock& Table(TableIndex i) const { return *tables_[i]; }
  bool CreatedState() const { return run_.Created(); }

  void AttachSelfGainCal(SelfGainCalHook hook) { selfGainCal_ = std::move(hook); }
  void AttachHeaderReader(HeaderValueHook hook) { readHeader_ = std::move(hook); }

  int32_t GetState() const { return run_->State; }
  // One step of the run; the status word in flags. Needs the step units of the host.
  int32_t Beat(uint16_t& flags);
  int32_t SelfGainCal(double& delta, double& attMin, double& attMax);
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

  // The steps of the beat, by state.
  int32_t IdleStep();
  int32_t StepStarting();
  int32_t StepNextBlock();
  int32_t StepAcquire();
  int32_t StepTransfer();
  int32_t StepStop();
  int32_t StepApplySetup();
  int32_t StepSetupDone();
  void PrepareRun();
  void ApplyUserSetup();
  void ReadSimulationHeader();
  void StartHardware();
  void UpdateStatusFlags();
  void ReadTemperatureAfterInterval();
  bool TemperatureDrift() const;
  void SetFlag(uint16_t bit, bool on);
  void ClearStartFlags();
  void ClearSlaveStatus();
  double Now() const { return host_.dateTime ? host_.dateTime() : 0; }

  RunHost host_;
  TSetupRecord* current_;
  bool cardWindow_;
  SelfGainCalHook selfGainCal_;
  HeaderValueHook readHeader_;
  uint16_t flags_ = 0;
  int32_t slaveStatus_ = 0;
  std::vector<std::unique_ptr<SharedBlock>> tables_;
  SharedRecord<RunRecord> run_;
};

}  // namespace driver::familyb
