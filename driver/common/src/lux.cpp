#include "driver/lux.h"

#include <limits>

#include "pci/card_layout.h"

namespace driver {

using namespace pci::engine_reg;

namespace {

constexpr uint32_t kTestPattern = 0x5555;
constexpr uint32_t kProbePattern = 0xFFFFAAAA;
constexpr uint32_t kFirControlLoad = 2;
constexpr uint32_t kFirControlDone = 1;
constexpr uint32_t kWideCoefficientStart = 1024;
constexpr int kDefaultFrames = 5;

// The clock locks InitHardware waits for after the system clock reset, in
// order, with the error text of each.
struct ClockLock {
  uint32_t unlockedBit;
  const char* error;
};
constexpr ClockLock kSystemClockLocks[] = {
    {kSystemClockUnlocked, "SX35 CK102M did not lock (DCM_SYS_CLK_UNLOCKED)"},
    {k102MHzClockUnlocked, "VP40 CK102M did not lock (VP40_102CLK_UNLOCKED)"},
    {kLocalBusClockUnlocked, "LBUS DCM did not lock (VP40_DCM_PBOCLK_UNLOCKED)"},
};
constexpr const char* kTestFailed = "LUX read/write test failed";
constexpr const char* kIqClockFailed = "DCM did not lock (DCM_SX35_IN_IQ_CLK_UNLOCKED)";

}  // namespace

TLux::TLux(TAccess& access, Clock& clock, Policy policy)
    : access_(access), clock_(clock), policy_(policy), values_(BuildValues()) {
  present_ = Probe();
  access_.BootSlave(true);
  for (int k = 0; k < kDefaultFrames; ++k) defaults_.Add(std::make_unique<TDefaultSimData>(random_));
}

// Present when the probe register ignores a write of its inverse.
bool TLux::Probe() {
  if (!access_.HasCardWindow()) return false;
  const int32_t before = access_.KBReadRegister(kProbe);
  access_.KBWriteRegister(kProbe, ~before);
  return access_.KBReadRegister(kProbe) == before;
}

void TLux::WriteRegister(uint32_t offset, uint32_t value) {
  if (present_) access_.KBWriteRegister(static_cast<int32_t>(offset), static_cast<int32_t>(value));
}

uint32_t TLux::ReadRegister(uint32_t offset) {
  return present_ ? static_cast<uint32_t>(access_.KBReadRegister(static_cast<int32_t>(offset))) : 0;
}

void TLux::WriteField(uint32_t offset, uint32_t mask, uint32_t shift, uint32_t value) {
  WriteRegister(offset, (ReadRegister(offset) & ~mask) | (value << shift));
}

uint32_t TLux::ReadField(uint32_t offset, uint32_t mask, uint32_t shift) {
  return (ReadRegister(offset) & mask) >> shift;
}

void TLux::WriteBit(uint32_t offset, uint32_t bit, bool on) { WriteField(offset, bit, 0, on ? bit : 0); }

bool TLux::ReadBit(uint32_t offset, uint32_t bit) { return ReadField(offset, bit, 0) != 0; }

// Clears a reset bit, sets it, holds it for the reset pulse and clears it.
void TLux::PulseBit(uint32_t offset, uint32_t bit) {
  WriteBit(offset, bit, false);
  WriteBit(offset, bit, true);
  clock_.SleepMs(policy_.resetPulseMs);
  WriteBit(offset, bit, false);
}

// True once the status bit reads clear; false when the bound passed first.
bool TLux::WaitWhileStatus(uint32_t bit) {
  Deadline deadline = Deadline::WholeSeconds(clock_, policy_.lockLimitSeconds);
  while (ReadRegister(kStatus) & bit) {
    if (deadline.Expired()) return false;
  }
  return true;
}

bool TLux::InitHardware() {
  if (!present_) return false;
  WriteRegister(kTest, kTestPattern);
  WriteRegister(kProbe, kProbePattern);
  if (ReadRegister(kTest) != kTestPattern) {
    access_.SetError(0, kTestFailed);
    return false;
  }
  PulseBit(kControl, kSystemClockReset);
  for (const ClockLock& lock : kSystemClockLocks) {
    if (!WaitWhileStatus(lock.unlockedBit)) {
      access_.SetError(0, lock.error);
      return false;
    }
  }
  return true;
}

bool TLux::ResetIqClock() {
  if (!present_) return false;
  PulseBit(kControl, kIqClockReset);
  if (!WaitWhileStatus(kIqClockUnlocked)) {
    access_.SetWarning(0, kIqClockFailed);
    return false;
  }
  return true;
}

void TLux::Start() {
  if (!present_) return;
  frameCount_.Reset();
  overflow_.Clear();
  ReadRegister(kStatus);
  WriteBit(kRunControl, kRun, true);
}

void TLux::Stop() { WriteBit(kRunControl, kRun, false); }

void TLux::FlushFrame() {
  WriteBit(kRunControl, kFlushFrame, true);
  WriteBit(kRunControl, kFlushFrame, false);
}

bool TLux::ResetAndStart() {
  if (!ResetIqClock()) return false;
  Start();
  return true;
}

bool TLux::IsFrameDataAvailable() {
  if (!present_) return false;
  const uint32_t status = ReadRegister(kStatus);
  if (status & kOverflow) overflow_.SetB();
  return (status & kFrameDataAvailable) != 0;
}

void TLux::SetSwapIQ(bool on) {
  if (present_) WriteBit(kControl, kSwapIq, on);
}

void TLux::RequestStart() {
  if (!access_.HasActiveWindow() || present_) startRequested_ = 1;
}

void TLux::CountError() {
  if (errorCount_ < std::numeric_limits<int32_t>::max()) ++errorCount_;
}

void TLux::LoadCoefficients(uint32_t port, uint32_t start, std::span<const int32_t> values) {
  WriteRegister(kCoeffAddress, start);
  const uint32_t data = kCoeffData0 + 4 * port;
  for (int32_t value : values) WriteRegister(data, static_cast<uint32_t>(value));
}

void TLux::SetCoeffMemory(std::span<const int32_t> rbwReal, std::span<const int32_t> rbwImag,
                          std::span<const int32_t> vrReal, std::span<const int32_t> vrImag,
                          std::span<const int32_t> wkReal, std::span<const int32_t> wkImag) {
  if (!present_) return;
  LoadCoefficients(0, 0, rbwReal);
  LoadCoefficients(1, 0, rbwImag);
  LoadCoefficients(2, 0, vrReal);
  LoadCoefficients(3, 0, vrImag);
  LoadCoefficients(2, kWideCoefficientStart, wkReal);
  LoadCoefficients(3, kWideCoefficientStart, wkImag);
}

void TLux::SetFIRMemory(std::span<const int32_t> filterA, std::span<const int32_t> filterB,
                        std::span<const int32_t> filterC, std::span<const int32_t> filterD) {
  if (!present_) return;
  const std::span<const int32_t> banks[] = {filterA, filterB, filterC, filterD};
  for (uint32_t k = 0; k < 4; ++k) {
    WriteRegister(kFirControl, 16 * k + kFirControlLoad);
    WriteRegister(kFirControl, 16 * k);
    for (int32_t value : banks[k]) WriteRegister(kFirData, static_cast<uint32_t>(value));
  }
  WriteRegister(kFirControl, kFirControlDone);
  WriteRegister(kFirControl, 0);
}

bool TLux::GetValue(const std::string& name, std::string& value) { return values_.Get(name, value); }

bool TLux::SetValue(const std::string& name, const std::string& value, int32_t& status) {
  return values_.Set(name, value, status);
}

}  // namespace driver
