#include "familyb/start.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "driver/value_helpers.h"
#include "familyb/block_geometry.h"

namespace driver::familyb {
namespace {

constexpr uint16_t kAutoWord = 0xFFFF;
constexpr uint16_t kIdle = 6;

// The flush word: whole unit periods in a frame length, kept within the
// word. A unit period of less than half a nanosecond gives 0 (no flush
// count) rather than stopping the block from starting.
uint16_t FlushWord(const TSetupRecord& s) {
  try {
    return static_cast<uint16_t>(std::clamp<int64_t>(DivideNano(s.UnitPeriod, s.FrameLength), 0, 0xFFFF));
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

TStart::TStart(const StartHost& host) : host_(host), state_("StartState") {
  if (state_.Created()) {
    const uint32_t now = host_.clock->NowMs();
    *state_ = {now, now};
  }
}

void TStart::SetFrameCount(int64_t frames) {
  const auto bits = static_cast<uint32_t>(frames);
  SetWord(3, static_cast<uint16_t>(bits >> 16));
  SetWord(4, static_cast<uint16_t>(bits));
}

uint16_t TStart::TriggerBits(int32_t slopeParity) const {
  const TSetupRecord& s = *host_.hardware;
  const TriggerControlBits& b = host_.layout->trigger;
  uint16_t bits = 0;
  if (s.Trigger == kTriggerNormal) bits = s.TriggerSource == kSourceExt ? b.external : s.TriggerSource == kSourceIq ? b.iq : 0;
  const bool falling = s.TriggerSlope == kSlopeFall || (s.TriggerSlope == kSlopeRiseFall && slopeParity != 1) ||
                       (s.TriggerSlope == kSlopeFallRise && slopeParity == 1);
  if (s.TriggerSource != kSourceIf && falling) bits |= b.falling;
  return bits;
}

void TStart::StartBlock(uint32_t pretriggerMs) {
  SetWord(5, *host_.controlWord);
  const uint32_t now = host_.clock->NowMs();
  *state_ = {now, now + pretriggerMs};
  host_.access->Slave().Command(kStartBlock);
}

void TStart::ProgramBlock(bool flush, int32_t slot, int32_t slopeParity) {
  if (!HasCardWindow()) return;
  const TSetupRecord& s = *host_.hardware;
  const AcquisitionLayout& layout = *host_.layout;
  const int64_t fbs = s.FrameBlockSize;
  const int64_t region = fbs + layout.spareSlotsPerBlock;
  const int64_t first = int64_t{slot} * region + layout.firstSlotNumber;
  SetWord(0, static_cast<uint16_t>(first));
  SetWord(1, static_cast<uint16_t>(first + region - 1));
  SetWord(7, flush ? FlushWord(s) : 0);

  int64_t pre = 0;
  if (s.Trigger == kTriggerNever || s.Trigger == kTriggerAuto) {
    SetWord(2, s.Trigger == kTriggerNever ? 1 : kAutoWord);
    SetFrameCount(fbs);
    SetWord(6, 0);
  } else if (s.Trigger == kTriggerNormal) {
    SetWord(2, 0);
    const auto post = static_cast<int64_t>(std::nearbyint((100.0 - s.TriggerPosition) * static_cast<double>(fbs) / 100.0));
    SetFrameCount(std::max<int64_t>(0, post));
    pre = fbs - std::min(fbs, post);
    if (s.TriggerSource == kSourceIq && layout.iqTriggerDelay) pre += IqTriggerDelayFrames(s.TriggerDomain, s.BBSpan);
    SetWord(6, static_cast<uint16_t>(pre));
  }

  const bool framed = s.Trigger == kTriggerNever || s.Trigger == kTriggerAuto || s.Trigger == kTriggerNormal;
  const uint16_t mask = framed ? layout.trigger.framedMask : layout.trigger.slopeMask;
  uint16_t& control = *host_.controlWord;
  control = static_cast<uint16_t>((control & ~mask) | (TriggerBits(slopeParity) & mask));
  const double pretriggerMs = s.Trigger == kTriggerNormal ? std::trunc(static_cast<double>(pre) * s.FramePeriod / 0.001) : 0;
  StartBlock(static_cast<uint32_t>(std::clamp(pretriggerMs, 0.0, 4294967295.0)));
}

void TStart::WaitSettle() {
  if (!HasCardWindow()) return;
  Clock& clock = *host_.clock;
  while (true) {
    const uint32_t now = clock.NowMs();
    if (now < state_->StartTime) state_->StartTime = now;
    if (now - state_->StartTime > kSettleMs) break;
    clock.SleepMs(1);
  }
  host_.access->Slave().Command(kEndBlock);
}

bool TStart::ArmAcquisition(uint32_t timeoutSeconds) {
  if (!HasCardWindow()) return false;
  const int64_t first = int64_t{host_.maxFrameSlots} + host_.layout->firstSlotNumber;
  SetWord(0, static_cast<uint16_t>(first));
  SetWord(1, static_cast<uint16_t>(first + kArmFrames - 1));
  SetWord(7, 0);
  SetWord(2, kAutoWord);
  SetFrameCount(kArmFrames);
  SetWord(6, 0);
  *host_.controlWord = static_cast<uint16_t>(*host_.controlWord & ~host_.layout->trigger.framedMask);
  StartBlock(0);

  Clock& clock = *host_.clock;
  TAccess& access = *host_.access;
  Deadline limit = Deadline::WholeSeconds(clock, timeoutSeconds);
  while (access.SlaveStatus() != kIdle) {
    if (limit.Expired()) {
      WaitSettle();
      Deadline ending = Deadline::WholeSeconds(clock, kEndLimitSeconds);
      while (access.SlaveStatus() != kIdle) {
        if (ending.Expired()) {
          if (host_.log) host_.log->Log(kEndTimeout);
          break;
        }
        clock.SleepMs(1);
      }
      return true;
    }
    clock.SleepMs(1);
  }
  return false;
}

}  // namespace driver::familyb
