/*
 * Runs an acquisition as a state machine that moves on only when the caller beats: idle, starting,
 * next block, acquiring, transferring, then either the next block or stopping and back to idle.
 * Operate leaves requests in state_, and the steps act on them in later beats. The block
 * bookkeeping is left to memory_, the programming of a block to host_.start, and live frames to
 * the Lux. Without hardware access the same states are passed through, with the block end
 * simulated and the block layout taken from a frame file's header.
 */
#include "driver/run.h"

#include <algorithm>
#include <cmath>

#include "driver/acq_registers.h"
#include "driver/value_helpers.h"

namespace driver {
namespace {

using namespace run_flag;
constexpr int32_t kBlockEnded = 6;
constexpr uint8_t kTriggerAuto = 0, kTriggerNever = 2;
constexpr double kValidTemperature = -273;
constexpr double kFailedCalTemperature = -500;
constexpr uint8_t kSevereWarnings = 2;

// Step codes of a beat.
enum : int32_t {
  kStepIdle = 0,
  kStepPrepared = 1,
  kStepFinished = 2,
  kStepBlockDone = 5,
  kStepWarning = 8,
  kStepStarted = 12,
  kStepPersistenceFrame = 16,
  kStepBlockStarted = 18,
  kStepNothing = 19,
  // The progress of an unfinished transfer is added to this code, so progress 40 is reported as
  // 61. New codes must stay clear of the range from 21 to 120.
  kStepTransfer = 21,
};

bool Valid(double temperature) { return temperature > kValidTemperature; }

// A header value as a count: not a number counts as 1.
int32_t CountOf(const std::string& text) {
  try {
    size_t used = 0;
    const long long value = std::stoll(text, &used);
    // A partly read text such as "12x" is refused and counts as 1. An empty text makes stoll throw
    // and ends in the same value.
    if (used != text.size()) return 1;
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
  } catch (...) {
    return 1;
  }
}

}  // namespace

std::string SimulationFileOf(const std::vector<std::string>& arguments) {
  for (size_t i = 0; i < arguments.size(); ++i)
    if (arguments[i] == "/s") return i + 1 < arguments.size() ? arguments[i + 1] : std::string();
  return {};
}

TRun::TRun(RunHost host)
    : host_(std::move(host)),
      tables_(std::max<uint32_t>(host_.cal.AcqFrameSlots(), 1)),
      memory_(MemControlHost{host_.access, host_.lux, host_.cal, host_.records.current, state_, tables_,
                             [this] {
                               // Looked up at each call, so the reset function may be set after
                               // construction.
                               if (frameCacheReset_) frameCacheReset_();
                             },
                             host_.blockStatus}) {
  state_.simulationFileName = SimulationFileOf(host_.arguments);
  state_.creationTime = host_.now ? host_.now() : 0;
}

void TRun::Operate(RunOperation operation) {
  RunState& r = state_;
  const bool running = r.state != kRunIdle;
  switch (operation) {
    case RunOperation::Start:
      if (!running) r.startRequest = 1;
      break;
    case RunOperation::Stop:
    case RunOperation::StartAgain:
    case RunOperation::Init:
      // Both requests are set together: one ends the block in progress, the other keeps a next one
      // from starting. StartAgain does the same as Stop here, and a Start is accepted only once
      // the run is idle again.
      if (running && !r.stopRequest) r.stopRequest = r.endBlockRequest = 1;
      if (operation == RunOperation::Init) {
        r.startRequest = 0;
        r.validFramesInMemory = 0;
      }
      break;
    case RunOperation::Abort:
      if (!running) break;
      if (!r.stopRequest) r.stopRequest = r.endBlockRequest = 1;
      // An abort is a stop that also skips the transfer of the block's frames.
      r.abortRequest = 1;
      break;
    case RunOperation::Next:
      // Ends only the current block. Without a stop request the run goes on with the next one.
      if (running && !r.endBlockRequest) r.endBlockRequest = 1;
      break;
  }
}

void TRun::SetStatusFlag(uint16_t flag, bool on) { SetFlag(flag, on); }

void TRun::SetFlag(uint16_t bit, bool on) {
  state_.flags = on ? static_cast<uint16_t>(state_.flags | bit) : static_cast<uint16_t>(state_.flags & ~bit);
}

void TRun::FlushPipeline() {
  if (HasAccess()) state_.flushRequest = 1;
}

int32_t TRun::SelfGainCal(double& delta, double& attMin, double& attMax) {
  delta = attMin = attMax = 0;
  // A result of 0 also comes back when nothing was measured, and after an exception, with the
  // three values at 0.
  if (!HasAccess() || state_.state != kRunIdle || !selfGainCal_) return 0;
  try {
    return selfGainCal_->SelfGainCal(delta, attMin, attMax);
  } catch (...) {
    delta = attMin = attMax = 0;
    return 0;
  }
}

int32_t TRun::SlaveStatus() {
  if (HasAccess()) return host_.access.FinishPendingTransfer();
  host_.clock.SleepMs(0);
  // Without hardware a block counts as ended at once. Only the trigger mode that never fires keeps
  // acquiring, until AcquiringStep sees an end request.
  const bool waitsForever = host_.start.State().triggerMode == kTriggerNever && state_.state == kRunAcquiring;
  return waitsForever ? 0 : kBlockEnded;
}

int32_t TRun::Beat(uint16_t& flags) {
  slaveStatus_ = SlaveStatus();
  // The step comes before the flags are worked out, so the flags handed back describe the state
  // after this beat.
  const int32_t code = Step(slaveStatus_);
  if (HasAccess()) {
    if (state_.state == kRunIdle && host_.temperature.readWhileIdle)
      Cal().SetBoardTemperature(host_.access.ReadTemperature());
    UpdateTemperatureFlags();
  } else {
    SetFlag(kTemperatureDrift, false);
  }
  const uint32_t now = host_.clock.NowMs();
  const bool settling = (host_.access.SlaveRead16(acq_reg::kAcqStatus) & acq_reg::kStatusSettling) != 0;
  // Between blocks the input counts as settled. Otherwise the status bit must be clear and the
  // start mark reached.
  SetFlag(kSettled, state_.state == kRunNextBlock || (!settling && now >= host_.start.State().startMark));
  UpdateSetupFlags();
  flags = state_.flags;
  return code;
}

int32_t TRun::Step(int32_t slaveStatus) {
  switch (state_.state) {
    case kRunIdle:
      return IdleStep(slaveStatus);
    case kRunStarting:
      return StartingStep();
    case kRunNextBlock:
      return NextBlockStep();
    case kRunAcquiring:
      return AcquiringStep(slaveStatus);
    case kRunTransferring:
      return TransferringStep();
    case kRunStopping:
      FinishRun();
      state_.state = kRunIdle;
      return kStepFinished;
    default:
      return kStepNothing;
  }
}

double TRun::CalTemperatureOf(uint8_t band) const {
  // With oneCalTemperature set, all bands share slot 0.
  const size_t slot = host_.temperature.oneCalTemperature ? 0 : static_cast<size_t>(THard::BandIndex(band));
  return Cal().CalTemperature(slot);
}

bool TRun::Drifted(uint8_t band) const {
  const std::vector<uint8_t>& steady = host_.temperature.bandsWithoutDrift;
  if (std::find(steady.begin(), steady.end(), band) != steady.end()) return false;
  const double board = Cal().BoardTemperature(), calibrated = CalTemperatureOf(band);
  // An unknown temperature on either side counts as drift. With a limit of 5, a board at 31
  // against a calibration at 25 has drifted.
  return !Valid(board) || !Valid(calibrated) || std::fabs(board - calibrated) > host_.temperature.driftLimit;
}

void TRun::UpdateTemperatureFlags() {
  const uint8_t band = host_.records.setup.band;
  SetFlag(kTemperatureDrift, Drifted(band));
  SetFlag(kGainCalFailed, CalTemperatureOf(band) <= kFailedCalTemperature);
}

void TRun::UpdateSetupFlags() {
  const TSetupRecord& s = Current();
  SetFlag(kFreeRun, s.triggerMode == kTriggerAuto || s.triggerMode == kTriggerNever);
  SetFlag(kInputIq, s.band == kBandIq);
  SetFlag(kInputCal, s.band == kBandCal25M || s.band == kBandCal100M);
  SetFlag(kNotAcquiring, state_.state == kRunIdle || state_.state == kRunStarting);
}

void TRun::AutoCalibrate() {
  // Reached on each idle beat, so the drift test is what keeps the calibration from running again
  // and again.
  if (!Cal().AutoCal() || !selfGainCal_ || !Drifted(host_.records.setup.band)) return;
  double delta = 0, attMin = 0, attMax = 0;
  selfGainCal_->SelfGainCal(delta, attMin, attMax);
}

int32_t TRun::IdleStep(int32_t slaveStatus) {
  AutoCalibrate();
  // Anything still pending while idle is dropped so that it is not carried into the next run.
  if (slaveStatus != 0) host_.access.ClearPendingTransfer();
  if (!state_.startRequest) return kStepIdle;
  state_.startRequest = 0;
  state_.state = kRunStarting;
  SetFlag(kOverRangeB | kUnused | kTriggered | kOverRange | kNotAcquiring, false);
  return kStepStarted;
}

int32_t TRun::StartingStep() {
  // A stop this early ends the run before PrepareRun has applied a setup.
  if (state_.stopRequest) {
    FinishRun();
    state_.state = kRunIdle;
    return kStepFinished;
  }
  memory_.ResetBlocks();
  PrepareRun();
  state_.state = kRunNextBlock;
  return kStepPrepared;
}

int32_t TRun::NextBlockStep() {
  if (state_.stopRequest) {
    FinishRun();
    state_.state = kRunIdle;
    return kStepFinished;
  }
  state_.state = kRunAcquiring;
  // This has to come before StartBlockHardware, which programs the block named by
  // state_.currentBlock.
  memory_.NextBlock();
  StartBlockHardware();
  return kStepBlockStarted;
}

// A block that cannot end by itself waits for its trigger as long as the
// caller beats; the free-running ones have a limit.
bool TRun::BlockOverdue() {
  const TSetupRecord& s = Current();
  if (!HasAccess() || (s.triggerMode != kTriggerAuto && s.triggerMode != kTriggerNever)) return false;
  // Ten frames with a period of 80 us make 0.8 ms; the limit is that time multiplied by
  // kBlockLimitDurations, plus the fixed base.
  const double blockMs = std::max(0.0, s.framePeriod * s.blockSize * 1000.0);
  const double limit = kBlockLimitBaseMs + kBlockLimitDurations * blockMs;
  const uint32_t elapsed = host_.clock.NowMs() - host_.start.State().startMark;
  return elapsed > limit;
}

int32_t TRun::AcquiringStep(int32_t slaveStatus) {
  RunState& r = state_;
  TAccess& a = host_.access;
  TLux& lux = host_.lux;
  if (r.endBlockRequest) {
    host_.start.WaitSettle();
    // In a simulated run that never triggers, the end request takes the place of the hardware's
    // block end.
    if (!HasAccess() && host_.start.State().triggerMode == kTriggerNever) slaveStatus = kBlockEnded;
  }
  SetFlag(kTriggered, (a.SlaveRead16(acq_reg::kAcqStatus) & acq_reg::kStatusTriggered) != 0);
  if (slaveStatus != kBlockEnded && BlockOverdue()) {
    // Still no end after the abort had the block ended: the run stops
    // without it rather than wait for ever.
    if (r.abortRequest) {
      r.state = kRunStopping;
      return kStepWarning;
    }
    a.SetWarning(1, kBlockTimeout);
  }
  uint8_t level = 0;
  if (a.TakeWarning(level)) {
    // Levels below 2 abort the run, higher ones are only reported. Abort merely sets requests, so
    // the state stays at acquiring until the block ends or is found overdue once more.
    if (level < kSevereWarnings) Operate(RunOperation::Abort);
    return kStepWarning;
  }
  if (slaveStatus == kBlockEnded) {
    r.endTime = host_.now ? host_.now() : 0;
    // The request has done its work and would otherwise end the next block too. With a stop
    // pending it stays set until FinishRun.
    if (!r.stopRequest) r.endBlockRequest = 0;
    memory_.FinishBlock();
    UpdateBlockFlags();
    ReadTemperatureAfterInterval();
    r.state = kRunTransferring;
    return kStepTransfer;
  }
  if (!lux.StartRequested()) return kStepNothing;
  if (HasAccess()) {
    TakeOverflowFlags();
    if (!lux.IsFrameDataAvailable()) return kStepNothing;
    if (!r.stopRequest) a.SetSdramControl(-1, 0);
    if (a.SlaveRead16(acq_reg::kAcqStatus) & acq_reg::kStatusOverRange) lux.SetOverflowA();
    lux.TakeOverflow();
    if (!r.stopRequest) {
      a.WaitSdramReady();
      a.SetSdramControl(-1, 256);
    }
  }
  // After a stop request the overflow is still taken over, but no further frame is announced.
  return r.stopRequest ? kStepNothing : kStepPersistenceFrame;
}

void TRun::TakeOverflowFlags() {
  const TLux& lux = host_.lux;
  SetFlag(kOverRange, lux.OverflowA() || lux.OverflowB());
  // Set only when B alone has overflowed, whereas kOverRange covers either input.
  SetFlag(kOverRangeB, lux.OverflowB() && !lux.OverflowA());
}

void TRun::ReadTemperatureAfterInterval() {
  CalValues& cal = Cal();
  const uint32_t now = host_.clock.NowMs();
  // The millisecond counter is 32 bits wide and starts again at 0 after about 49.7 days. The
  // interval then begins anew from the present value.
  if (now < cal.TemperatureTicks()) cal.SetTemperatureTicks(now);
  if (now - cal.TemperatureTicks() > host_.temperature.readWhileAcquiringMs) {
    cal.SetBoardTemperature(host_.access.ReadTemperature());
    cal.SetTemperatureTicks(now);
  }
}

int32_t TRun::TransferringStep() {
  RunState& r = state_;
  // An abort counts as a finished transfer, so the remaining frames are not fetched.
  const int32_t progress = r.abortRequest ? 100 : memory_.TransferFrames();
  if (!r.abortRequest && progress < 100) return kStepTransfer + progress;
  if (r.abortRequest || r.stopRequest) {
    r.state = kRunStopping;
    return kStepBlockDone;
  }
  const TSetupRecord& s = Current();
  // With triggerCount at 1 the run is limited: for triggerTimes 3 it stops after the block during
  // which blockCount is 2. Any other triggerCount lets it go on until a stop.
  const bool countReached = s.triggerCount == 1 && s.triggerTimes == r.blockCount + 1;
  r.state = countReached ? kRunStopping : kRunNextBlock;
  return kStepBlockDone;
}

void TRun::UpdateBlockFlags() {
  SetFlag(kUnused, false);
  // A negative currentBlock, which would be no valid index, is read as block 0.
  const BlockAttr& b = tables_.blocks[static_cast<size_t>(std::max(state_.currentBlock, 0))];
  const FrameAttr& latest = tables_.frames[b.lastWritten];
  SetFlag(kTriggered, latest.triggerDistance < 0);
  // With the Lux in use its overflow state decides; otherwise the mark in the block's last written
  // frame does.
  if (host_.lux.StartRequested())
    TakeOverflowFlags();
  else
    SetFlag(kOverRange, latest.overRange == 0xFFFF);
}

void TRun::PrepareRun() {
  RunState& r = state_;
  SetupRecords& records = host_.records;
  // A setup the hardware refuses changes nothing: the run goes on with the
  // setup last applied, which the block start programs, so the block ring
  // follows the same one.
  TSetupRecord requested = records.setup;
  records.current = host_.hard.ApplySetup(false, requested) ? requested : records.hardware;
  host_.clock.SleepMs(kPrepareWaitMs);
  // Both marks are for the first StartBlockHardware of the run, which uses and clears them.
  r.flushRequest = 1;
  r.firstBlock = 1;
  r.slopePhase = 0;
  r.triggerOutputDelay = 0;
  r.blockTimeStamp = 0;
  r.endTimeText.clear();
  r.endTime = 0;
  // Must come before loadedFileName is cleared, because a loaded file is taken over there as the
  // simulation file.
  if (!HasAccess()) ReadSimulationHeader();
  r.loadedFileName.clear();
  TLux& lux = host_.lux;
  if (lux.StartRequested() && lux.IqClockResetPending()) {
    if (HasAccess()) {
      lux.Stop();
      lux.ResetIqClock();
    }
    lux.SetIqClockResetPending(false);
  }
}

// The run plays a frame file: its frame count and block size shape the run's
// blocks, limited to what the memory holds.
void TRun::ReadSimulationHeader() {
  RunState& r = state_;
  if (!r.loadedFileName.empty()) r.simulationFileName = r.loadedFileName;
  if (r.simulationFileName.empty() || !readHeader_) return;
  r.simulationFrames = CountOf(readHeader_(r.simulationFileName, "ZNum"));
  r.simulationBlockSize = CountOf(readHeader_(r.simulationFileName, "BlockSize"));
  const CalValues& cal = Cal();
  const int32_t maxBlock = std::max<int32_t>(1, static_cast<int32_t>(std::min<uint32_t>(cal.MaxBlockSize(), cal.AcqFrameSlots())));
  const int32_t size = std::clamp(r.simulationBlockSize, 1, maxBlock);
  // Rounded up so that a last, partly filled block counts. With 95 frames in blocks of 10 this
  // gives 10 blocks, and with 64 frame slots the limit below leaves 6.
  const int64_t blocks = (int64_t{std::max(r.simulationFrames, 0)} + size - 1) / size;
  TSetupRecord& s = Current();
  s.blockSize = size;
  s.blockNum = static_cast<int32_t>(std::clamp<int64_t>(blocks, 1, std::max<int64_t>(1, static_cast<int64_t>(cal.AcqFrameSlots()) / size)));
}

void TRun::StartBlockHardware() {
  RunState& r = state_;
  // The phase alternates: PrepareRun sets 0, so the blocks of a run get 1, 2, 1, 2 and so on.
  r.slopePhase = r.slopePhase == 2 ? 1 : r.slopePhase + 1;
  host_.start.ProgramBlock(r.flushRequest != 0, r.currentBlock, r.slopePhase);
  r.flushRequest = 0;
  if (!r.firstBlock) return;
  r.firstBlock = 0;
  // The Lux is flushed and started once per run, after the first block has been programmed.
  if (host_.lux.StartRequested() && HasAccess()) {
    host_.lux.FlushFrame();
    host_.lux.Start();
  }
}

void TRun::FinishRun() {
  RunState& r = state_;
  // Looks at the request before the next lines clear it. A pending transfer is dropped only when
  // no block end had been asked for.
  if (!r.endBlockRequest) host_.access.ClearPendingTransfer();
  r.endTimeText = DateTimeToText(r.endTime);
  r.stopRequest = r.endBlockRequest = r.abortRequest = 0;
  if (host_.lux.StartRequested()) {
    if (HasAccess()) host_.lux.Stop();
    // The start request lasts for one run; the next run uses the Lux only if it is requested
    // again.
    host_.lux.ClearStartRequest();
  }
}

}  // namespace driver
