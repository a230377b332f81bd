// The SDRAM controller of the slave side, reached through mailbox reads and
// writes of its registers.
#include "driver/access.h"
#include "pci/card_layout.h"

namespace driver {
namespace {

using namespace pci::slave_reg;
constexpr uint32_t kHandshakeLimitSeconds = 10;
constexpr uint32_t kStartFlagLimitSeconds = 20;
constexpr uint16_t kPreservedBits = 0x0009;
constexpr uint16_t kModeBits = 0xE000;
constexpr uint16_t kSdramReady = 0x4000;
constexpr uint16_t kTransferBusy = 0x1000;
constexpr int32_t Reg(uint32_t address) { return static_cast<int32_t>(address); }

}  // namespace

// Returns in the same way on a match, on a timeout and when access is lost, so callers learn
// nothing of the outcome. active_ is tested on each pass because an error during the wait can
// clear it.
void TAccess::PollSlave(int32_t address, uint16_t mask, uint16_t expected, uint32_t limitSeconds) {
  Deadline deadline = Deadline::WholeSeconds(clock_, limitSeconds);
  while (active_ && (SlaveRead16(address) & mask) != expected) {
    if (deadline.Expired()) return;
  }
}

// A mode of -1 keeps the top three bits as they are; bits 0 and 3 are carried over in either case.
// Example: current 0x4001, mode 0x8000 and bits 0x0800 give 0x8801.
void TAccess::SetSdramControl(int16_t mode, int16_t bits) {
  if (!active_) return;
  const uint16_t current = SlaveRead16(Reg(kSdramControl));
  const uint16_t modeBits = mode == -1 ? current & kModeBits : static_cast<uint16_t>(mode);
  const auto value = static_cast<uint16_t>(static_cast<uint16_t>(bits) | modeBits | (current & kPreservedBits));
  SlaveWrite16(Reg(kSdramControl), static_cast<int16_t>(value));
  // The value is its own mask, so the wait covers the bits written as 1; bits written as 0 are not
  // checked.
  PollSlave(Reg(kSdramControl), value, value, kHandshakeLimitSeconds);
}

void TAccess::WaitSdramReady() {
  if (active_) PollSlave(Reg(kAcqControl), kSdramReady, kSdramReady, kHandshakeLimitSeconds);
}

void TAccess::WaitStartFlag(int16_t mode) {
  const uint16_t flag = static_cast<uint16_t>(mode) == 0x4000 ? 0x0080 : 0x0100;
  if (active_) PollSlave(Reg(kAcqStatus), flag, flag, kStartFlagLimitSeconds);
}

bool TAccess::WaitTransferDone(uint16_t seconds) {
  // The extra 10 ms leave a short wait even for 0 seconds.
  Deadline deadline(clock_, uint32_t{seconds} * 1000 + 10);
  while (active_ && (SlaveRead16(Reg(kAcqControl)) & kTransferBusy) != 0) {
    if (deadline.Expired()) return false;
  }
  // This is also reached when active_ is null, so true does not prove that a transfer took place.
  return true;
}

void TAccess::ResetSdram() {
  const auto reset = static_cast<int16_t>(kModeBits);
  SetSdramControl(reset, 0x0A44);
  SetSdramControl(reset, 0x0400);
  SetSdramControl(reset, 0);
  WaitSdramReady();
}

void TAccess::CopyThroughSdram(uint16_t mode, uint16_t count, int16_t start) {
  if (!active_) return;
  const auto m = static_cast<int16_t>(mode);
  SlaveWrite16(Reg(kTransferStart), start);
  // The end address is inclusive: start 100 with count 50 ends at 149.
  SlaveWrite16(Reg(kTransferEnd), static_cast<int16_t>(start + count - 1));
  // The start bit differs by mode. Nonzero modes first pulse 0x0800 and start with 0x1000 once the
  // memory is ready; mode 0 only waits for ready and starts with 0x0100.
  if (mode != 0) {
    SetSdramControl(m, 0x0800);
    SetSdramControl(m, 0);
    WaitSdramReady();
    SetSdramControl(m, 0x1000);
  } else {
    WaitSdramReady();
    SetSdramControl(m, 0x0100);
  }
  WaitTransferDone(count);
  SetSdramControl(m, 0);
}

void TAccess::SlaveCopyToSdram(uint16_t count, int16_t start) { CopyThroughSdram(0x8000, count, start); }

void TAccess::SlaveCopyFromSdram(uint16_t count, int16_t start) { CopyThroughSdram(0xC000, count, start); }

void TAccess::SlaveRtToSdram(uint16_t count, int16_t start) { CopyThroughSdram(0x0000, count, start); }

// 6 reports a finished transfer; 0 means none is pending or it is still busy. The pending mark
// stays set until ClearPendingTransfer, and mode -1 keeps whatever mode the transfer was using.
int32_t TAccess::FinishPendingTransfer() {
  if (!active_ || pendingTransfer_ == 0) return 0;
  if ((SlaveRead16(Reg(kAcqControl)) & kTransferBusy) != 0) return 0;
  SetSdramControl(-1, 0);
  return 6;
}

void TAccess::ClearPendingTransfer() {
  if (active_) pendingTransfer_ = 0;
}

}  // namespace driver
