// The steps of the family-B run: one per beat, chosen by the run state.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "driver/value_helpers.h"
#include "familyb/access.h"
#include "familyb/block_geometry.h"
#include "familyb/mem_control.h"
#include "familyb/run.h"
#include "familyb/start.h"

namespace driver::familyb {
namespace {

constexpr int32_t kIdleSlave = 6;
constexpr int32_t kTriggeredSlave = 12;
constexpr uint32_t kPrepareWaitMs = 100;
constexpr uint32_t kTemperatureIntervalMs = 1000;
constexpr double kTemperatureDriftLimit = 5.0;
constexpr double kNoTemperature = -273;
constexpr double kFailedCalibration = -500;

// A header value as a count in 1..limit; 1 when missing or not a number.
int32_t HeaderCount(const std::string& text, int32_t limit) {
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || end == text.c_str() || *end != '\0') return 1;
  return static_cast<int32_t>(std::clamp<long long>(v, 1, std::max(limit, 1)));
}

template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace

void TRun::SetFlag(uint16_t bit, bool on) { flags_ = static_cast<uint16_t>(on ? flags_ | bit : flags_ & ~bit); }

void TRun::ClearStartFlags() { flags_ &= static_cast<uint16_t>(~(kFlagOverflow | kFlagTriggered | kFlagMarkedBlock | kFlagIdle)); }

void TRun::ClearSlaveStatus() {
  if (cardWindow_) host_.access->ClearSlaveStatus();
}

bool TRun::TemperatureDrift() const {
  const CalRecord& c = *host_.cal;
  if (!cardWindow_ || current_->Band == kBandBaseband || current_->Band == kBandIq) return false;
  return c.Temperature <= kNoTemperature || c.CalTemperature <= kNoTemperature ||
         std::fabs(c.Temperature - c.CalTemperature) > kTemperatureDriftLimit;
}

int32_t TRun::Beat(uint16_t& flags) {
  RunRecord& r = *run_;
  flags_ = r.Flags;
  int32_t result = 19;
  if (cardWindow_) {
    slaveStatus_ = host_.access->SlaveStatus();
  } else {
    std::this_thread::yield();
    slaveStatus_ = kIdleSlave;
  }
  switch (r.State) {
    case kStateIdle: result = IdleStep(); break;
    case kStateAcquiring: result = StepAcquire(); break;
    case kStateNextBlock: result = StepNextBlock(); break;
    case kStateStopping: result = StepStop(); break;
    case kStateApplying: result = StepApplySetup(); break;
    case kStateApplied: result = StepSetupDone(); break;
    case kStateStarting: result = StepStarting(); break;
    case kStateScanning: result = StepTransfer(); break;
    default: break;
  }
  CalRecord& c = *host_.cal;
  if (!cardWindow_) {
    SetFlag(kFlagTemperatureDrift, false);
  } else {
    if (r.State == kStateIdle) c.Temperature = host_.access->Slave().ReadTemperature();
    SetFlag(kFlagTemperatureDrift, TemperatureDrift());
    SetFlag(kFlagCalFailed, c.CalTemperature <= kFailedCalibration);
  }
  const uint32_t nowMs = host_.clock->NowMs();
  const StartRecord& marks = host_.start->Record();
  SetFlag(kFlagPretrigger, r.State == kStateNextBlock || (marks.StartTime <= nowMs && nowMs < marks.PretriggerEnd));
  SetFlag(kFlagAutoTrigger, current_->Trigger == kTriggerAuto);
  SetFlag(kFlagCal, current_->Band == kBandCal);
  SetFlag(kFlagIq, current_->Band == kBandIq);
  SetFlag(kFlagIdle, r.State == kStateIdle || r.State == kStateStarting);
  r.Flags = flags_;
  flags = flags_;
  return result;
}

int32_t TRun::SelfGainCal(double& delta, double& attMin, double& attMax) {
  delta = attMin = attMax = 0.0;
  if (!cardWindow_ || run_->State != kStateIdle || !selfGainCal_) return 0;
  try {
    return selfGainCal_(delta, attMin, attMax);
  } catch (...) {
    return 0;
  }
}

int32_t TRun::IdleStep() {
  RunRecord& r = *run_;
  const CalRecord& c = *host_.cal;
  const bool drift = c.Temperature <= kNoTemperature || c.CalTemperature <= kNoTemperature ||
                     std::fabs(c.Temperature - c.CalTemperature) > kTemperatureDriftLimit;
  if (c.CalAutoCal != 0 && current_->Band != kBandBaseband && current_->Band != kBandIq && drift) {
    double delta, attMin, attMax;
    SelfGainCal(delta, attMin, attMax);
  }
  if (slaveStatus_ != 0) ClearSlaveStatus();
  int32_t result = 0;
  if (r.StartRequest != 0) {
    r.StartRequest = 0;
    r.State = kStateStarting;
    result = 12;
    ClearStartFlags();
  }
  // A zoom taken in the same beat wins over the start.
  if (r.ZoomRequest != 0) {
    r.ZoomRequest = 0;
    r.State = kStateApplying;
    result = 9;
    ClearStartFlags();
  }
  return result;
}

int32_t TRun::StepStarting() {
  if (run_->StopRequest != 0) return StepStop();
  host_.memory->ResetBlocks();
  PrepareRun();
  run_->State = kStateNextBlock;
  return 1;
}

void TRun::ApplyUserSetup() {
  auto record = std::make_unique<TSetupRecord>(*host_.setup);
  DeriveBlockGeometry(*record, host_.maxFrameSlots, *host_.layout);
  if (host_.applySetup) host_.applySetup(*record);
  *current_ = *record;
}

void TRun::PrepareRun() {
  RunRecord& r = *run_;
  ApplyUserSetup();
  host_.clock->SleepMs(kPrepareWaitMs);
  r.FlushRequest = 1;
  r.SlopeParity = 0;
  r.EndTimeText[0] = '\0';
  r.BlockEndTime = 0;
  if (!cardWindow_) {
    if (r.LoadedFile[0] != '\0') std::memcpy(r.SimulationFile, r.LoadedFile, sizeof r.SimulationFile);
    if (r.SimulationFile[0] != '\0') ReadSimulationHeader();
  }
  r.LoadedFile[0] = '\0';
}

// The simulation file's frame count and block size, kept within the memory
// so that no block size of 0 divides and no block leaves the tables.
void TRun::ReadSimulationHeader() {
  RunRecord& r = *run_;
  const int32_t limit = host_.maxFrameSlots;
  r.SimFrames = HeaderCount(readHeader_ ? readHeader_("ZNum") : std::string(), limit);
  r.SimBlockSize = HeaderCount(readHeader_ ? readHeader_("BlockSize") : std::string(), limit);
  current_->BlockSize = r.SimBlockSize;
  current_->FrameBlockSize = r.SimBlockSize;
  current_->BlockNum = (r.SimFrames + r.SimBlockSize - 1) / r.SimBlockSize;
}

int32_t TRun::StepNextBlock() {
  if (run_->StopRequest != 0) return StepStop();
  run_->State = kStateAcquiring;
  host_.memory->NextBlock();
  StartHardware();
  return 18;
}

void TRun::StartHardware() {
  RunRecord& r = *run_;
  r.SlopeParity = r.SlopeParity == 2 ? 1 : r.SlopeParity + 1;
  host_.start->ProgramBlock(r.FlushRequest != 0, r.CurrentBlock, r.SlopeParity);
  r.FlushRequest = 0;
  r.BlockStartTime = Now();
}

int32_t TRun::StepAcquire() {
  RunRecord& r = *run_;
  if (r.NextRequest != 0) host_.start->WaitSettle();
  SetFlag(kFlagTriggered, slaveStatus_ == kTriggeredSlave);
  if (slaveStatus_ != kIdleSlave) return 19;
  r.BlockEndTime = Now();
  if (r.StopRequest == 0) r.NextRequest = 0;
  host_.memory->FinishBlock();
  UpdateStatusFlags();
  r.FramesScanned = 0;
  ReadTemperatureAfterInterval();
  if (r.NextRequest == 0) ClearSlaveStatus();
  r.State = kStateScanning;
  return 21;
}

void TRun::UpdateStatusFlags() {
  SetFlag(kFlagOverflow, false);
  const BlockEntry* b = host_.memory->CurrentEntry();
  const FrameAttr* last = b ? host_.memory->FrameAt(b->LastFrame) : nullptr;
  SetFlag(kFlagTriggered, last && last->PostMark == 0xFFFF);
  SetFlag(kFlagMarkedBlock, last && last->BlockFlags == 0xFFFF);
}

void TRun::ReadTemperatureAfterInterval() {
  if (!cardWindow_) return;
  CalRecord& c = *host_.cal;
  const uint32_t now = host_.clock->NowMs();
  if (now < c.TemperatureTime) c.TemperatureTime = now;
  if (now - c.TemperatureTime > kTemperatureIntervalMs) {
    c.Temperature = host_.access->Slave().ReadTemperature();
    c.TemperatureTime = now;
  }
}

int32_t TRun::StepTransfer() {
  RunRecord& r = *run_;
  TMemControl& memory = *host_.memory;
  const int32_t p = r.AbortRequest != 0 ? 0 : memory.TransferFrames();
  const bool quick = current_->Trigger == kTriggerQuick || current_->Trigger == kTriggerQuickDelayed ||
                     current_->Trigger == kTriggerQuickInterval;
  bool done = true;
  if (r.AbortRequest != 0) {
    r.State = kStateStopping;
    memory.CheckTimeTrigger();
  } else if (p < 100) {
    r.State = kStateScanning;
  } else if (r.StopRequest != 0) {
    r.State = kStateStopping;
    memory.CheckTimeTrigger();
  } else if (quick || (current_->TriggerCount != 0 && r.BlockCount == current_->TriggerTimes - 1)) {
    r.State = kStateStopping;
    done = memory.CheckTimeTrigger();
    if (!done) {
      memory.RestoreBlockState();
      r.State = kStateNextBlock;
    }
  } else {
    r.State = kStateNextBlock;
    done = memory.CheckTimeTrigger();
    if (!done) memory.RestoreBlockState();
  }
  if (r.State == kStateScanning) return 21 + p;
  if (!done) return 19;
  return quick ? 14 : 5;
}

int32_t TRun::StepStop() {
  RunRecord& r = *run_;
  SetText(r.EndTimeText, DateTimeToText(r.BlockEndTime));
  r.State = kStateIdle;
  r.AbortRequest = r.StopRequest = r.NextRequest = 0;
  return 2;
}

int32_t TRun::StepApplySetup() {
  RunRecord& r = *run_;
  if (r.NextRequest != 0) host_.start->WaitSettle();
  if (slaveStatus_ != kIdleSlave) return 19;
  auto record = std::make_unique<TSetupRecord>(*current_);
  if (host_.applySetup) host_.applySetup(*record);
  if (r.NextRequest == 0) ClearSlaveStatus();
  r.State = kStateApplied;
  return 10;
}

int32_t TRun::StepSetupDone() {
  RunRecord& r = *run_;
  r.State = kStateIdle;
  r.AbortRequest = r.StopRequest = r.NextRequest = 0;
  return 11;
}

}  // namespace driver::familyb
