/*
 * Sets up the trigger, the frame range and the SDRAM control to start an acquisition, either for
 * one block from the hardware setup record or for a calibration run. Both paths note the time in
 * startMark just before setting the start bit, and WaitSettle measures from that mark before it
 * ends the run. The calibration run puts the previous trigger control word back when it is done.
 */
#include "driver/start.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "driver/acq_registers.h"

namespace driver {
namespace {

using namespace acq_reg;

// Clears bit 13 and the four lowest bits, which ControlWord and the strobe writes set anew.
constexpr uint16_t kKeptBits = 0xDFF0;
constexpr uint16_t kRising = 0x2000;
constexpr uint16_t kAuto = 0x0008;
constexpr uint16_t kSourceExt = 0x0004;
constexpr uint16_t kNever = 0x0002;
constexpr uint16_t kStrobe = 0x0001;
constexpr uint16_t kCalibrationControl = 0x202C;  // rising, bit 0x20, Auto, source Ext
constexpr int32_t kCalibrationSlots = 10;
constexpr int16_t kMinUpdate = 0x4000;
constexpr int16_t kFlushBit = 64;
constexpr int16_t kStartBit = 256;
constexpr uint16_t kMinUpdateShown = 128;
constexpr uint16_t kMaxUpdateShown = 256;

enum : uint8_t { kSlopeRise = 0, kSlopeFall = 1, kSlopeRiseFall = 2, kSlopeFallRise = 3 };
enum : uint8_t { kSourceIf = 0, kSourceExtCode = 1 };
enum : uint8_t { kModeAuto = 0, kModeNormal = 1, kModeNever = 2 };

int16_t Word(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

}  // namespace

TStart::TStart(TAccess& access, Clock& clock, const CalValues& cal, const TSetupRecord& hardware)
    : access_(access), clock_(clock), cal_(cal), hardware_(hardware) {
  state_.startMark = clock_.NowMs();
}

// With an external source, slope fall, normal mode and a current word of 0xFFFF, the kept bits are
// 0xDFF0 and the result is 0xDFF4. The strobe bit is left clear for the caller to set.
uint16_t TStart::ControlWord(uint16_t current, int32_t slopePhase) const {
  const uint16_t c = current & kKeptBits;
  uint16_t control = c | kRising;
  const TSetupRecord& s = hardware_;
  if (s.triggerSource != kSourceIf) {
    // The two alternating slopes are opposites: in phase 1 rise-fall triggers on the rising edge
    // and fall-rise on the falling one, and in other phases the reverse.
    const bool falling = (s.triggerSlope == kSlopeRiseFall && slopePhase != 1) ||
                         (s.triggerSlope == kSlopeFallRise && slopePhase == 1) || s.triggerSlope == kSlopeFall;
    if (falling) control = c;
  }
  if (s.triggerMode != kModeNormal && s.triggerMode != kModeNever) control |= kAuto;
  if (s.triggerSource == kSourceExtCode) control |= kSourceExt;
  if (s.triggerMode == kModeNever) control |= kNever;
  return control;
}

void TStart::ProgramBlock(bool flush, int32_t currentBlock, int32_t slopePhase) {
  const TSetupRecord& s = hardware_;
  state_.triggerMode = s.triggerMode;
  if (!HasAccess()) return;
  const uint16_t control = ControlWord(access_.SlaveRead16(kAcqControl), slopePhase);
  // Writing the word without and then with the strobe makes the bit go from 0 to 1 even if an
  // earlier call left it set.
  access_.SlaveWrite16(kAcqControl, Word(control & ~kStrobe));
  access_.SlaveWrite16(kAcqControl, Word(control | kStrobe));

  // The product is formed in 64 bits, and the registers get its low 16 bits. Block 2 of 100 frames
  // covers 200 to 299.
  const int64_t first = int64_t{currentBlock} * s.blockSize;
  access_.SlaveWrite16(kFirstFrame, Word(static_cast<uint32_t>(first)));
  access_.SlaveWrite16(kLastFrame, Word(static_cast<uint32_t>(first + s.blockSize - 1)));

  int64_t preTrigger = 0;
  if (s.triggerMode == kModeNormal)
    preTrigger = std::max<int64_t>(0, std::llround((100.0 - s.triggerPosition) * s.blockSize / 100.0) - 1);
  access_.SlaveWrite16(kTriggerFrame, Word(static_cast<uint32_t>(preTrigger)));

  const int16_t mode = s.frameUpdate == 0 ? kMinUpdate : 0;
  access_.SetSdramControl(mode, 0);
  if (flush) {
    access_.SetSdramControl(mode, kFlushBit);
    access_.SetSdramControl(mode, 0);
  }
  access_.WaitSdramReady();
  // The wait ends when either update bit shows or the limit passes, and the start follows in both
  // cases.
  if (!cal_.FpgaVp30() && flush) {
    Deadline deadline(clock_, kUpdateModeLimitMs);
    while ((access_.SlaveRead16(kAcqStatus) & (kMinUpdateShown | kMaxUpdateShown)) == 0 && !deadline.Expired()) {
    }
  }
  state_.startMark = clock_.NowMs();
  access_.SetSdramControl(mode, kStartBit);
  access_.SetPendingTransfer();
}

void TStart::WaitSettle() {
  if (!HasAccess()) return;
  while (true) {
    clock_.SleepMs(1);
    const uint32_t now = clock_.NowMs();
    // When the clock wraps, the mark moves to the new time and the settling time counts from
    // there.
    if (now < state_.startMark) state_.startMark = now;
    if (now - state_.startMark > kSettleMs) break;
  }
  // Mode -1 keeps the mode bits while the start bit is cleared.
  access_.SetSdramControl(-1, 0);
}

// Returns true if the time limit passed, even when the transfer still finishes during the grace
// period. False also covers missing access, where nothing was run.
bool TStart::ArmAcquisition(uint32_t seconds) {
  state_.triggerMode = 0;
  if (!HasAccess()) return false;
  const uint16_t saved = access_.SlaveRead16(kAcqControl);
  bool timedOut = false;
  try {
    access_.SlaveWrite16(kAcqControl, Word(kCalibrationControl));
    access_.SlaveWrite16(kAcqControl, Word(kCalibrationControl | kStrobe));
    const auto slots = static_cast<int32_t>(cal_.AcqFrameSlots());
    access_.SlaveWrite16(kFirstFrame, Word(static_cast<uint32_t>(slots)));
    // The run uses ten frames behind the normal slots: with 500 slots, frames 500 to 509.
    access_.SlaveWrite16(kLastFrame, Word(static_cast<uint32_t>(slots + kCalibrationSlots - 1)));
    access_.WaitSdramReady();
    state_.startMark = clock_.NowMs();
    access_.SetSdramControl(0, kStartBit);
    access_.SetPendingTransfer();

    Deadline limit = Deadline::WholeSeconds(clock_, seconds);
    std::optional<Deadline> grace;
    while (true) {
      clock_.SleepMs(1);
      if (!timedOut && limit.Expired()) {
        // WaitSettle clears the start bit, then the grace period lets the transfer come to its
        // end. The timedOut flag keeps this from being repeated on each pass.
        WaitSettle();
        timedOut = true;
        grace.emplace(clock_, kEndGraceMs);
      }
      // 6 means a transfer was pending and the card is no longer busy.
      if (access_.FinishPendingTransfer() == 6) break;
      // The slave never reported the end: give up and report the timeout.
      if (grace && grace->Expired()) break;
    }
  } catch (...) {
    access_.SlaveWrite16(kAcqControl, Word(saved));
    throw;
  }
  access_.SlaveWrite16(kAcqControl, Word(saved));
  return timedOut;
}

}  // namespace driver
