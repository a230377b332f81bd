/*
 * Talks to the slave processor through mailbox words in a PCI window. A method puts its parameters
 * in the mailbox, then Command writes the code and polls until the slave clears it. Two write
 * queues build up in the same mailbox and use parameter 0 as their entry count, so another command
 * that sets parameter 0 destroys a queue still being filled. Clear a queue before the first entry
 * and flush it after the last one.
 */
#include "driver/slave_channel.h"

#include "pci/card_layout.h"

namespace driver {

using namespace pci::mailbox;

void SlaveChannel::SetParam(pci::Window& w, uint32_t i, uint16_t value) { w.Write16(pci::mailbox::Param(i), value); }

uint16_t SlaveChannel::Param(pci::Window& w, uint32_t i) { return w.Read16(pci::mailbox::Param(i)); }

// The high half goes first: 0x12345678 is stored as 0x1234, then 0x5678 in the next parameter.
void SlaveChannel::SetAddress(pci::Window& w, uint32_t firstParam, int32_t address) {
  const auto bits = static_cast<uint32_t>(address);
  SetParam(w, firstParam, static_cast<uint16_t>(bits >> 16));
  SetParam(w, firstParam + 1, static_cast<uint16_t>(bits));
}

void SlaveChannel::AfterWrite() {
  if (policy_.afterWrite) policy_.afterWrite();
}

bool SlaveChannel::Command(uint16_t code) {
  pci::Window* w = window_();
  if (!w) return false;
  // This write starts the command, so the parameters must already be in place.
  w->Write32(kCommand, code);
  Deadline deadline = Deadline::WholeSeconds(clock_, policy_.commandLimitSeconds);
  // The slave reports completion by zeroing the low 16 bits. The deadline is checked only after a
  // read that still shows the code, so a command that has just finished is not reported as a
  // timeout.
  while ((w->Read32(kCommand) & 0xFFFF) != 0) {
    if (deadline.Expired()) {
      if (policy_.onTimeout) policy_.onTimeout();
      return false;
    }
  }
  return true;
}

void SlaveChannel::SlaveWrite16(int32_t address, int16_t value) {
  pci::Window* w = window_();
  if (!w) return;
  SetAddress(*w, 0, address);
  SetParam(*w, 2, static_cast<uint16_t>(value));
  Command(1);
}

// The result comes back in parameter 0, over the address half sent there. A failed command also
// gives 0, which a caller can't tell from a stored 0.
uint16_t SlaveChannel::SlaveRead16(int32_t address) {
  pci::Window* w = window_();
  if (!w) return 0;
  SetAddress(*w, 0, address);
  if (!Command(2)) return 0;
  return Param(*w, 0);
}

void SlaveChannel::SlaveIOWriteClear() {
  if (pci::Window* w = window_()) SetParam(*w, 0, 0);
}

void SlaveChannel::SlaveIOWrite(int32_t address, int16_t value) {
  pci::Window* w = window_();
  if (!w) return;
  // A count at or above the queue's size (also one left by another command)
  // sends the queue before the entry is added, so no entry lands outside it.
  if (Param(*w, 0) >= kIoQueueEntries) SlaveIOWriteFlush();
  // The flush may time out, and the timeout callback can take the window away, so the window is
  // fetched again.
  w = window_();
  if (!w) return;
  const uint16_t k = Param(*w, 0);
  // After a failed flush the count is still full, and the new entry is dropped.
  if (k >= kIoQueueEntries) return;
  const auto bits = static_cast<uint32_t>(address);
  w->Write16(IoEntry(k), static_cast<uint16_t>(bits >> 16));
  w->Write16(IoEntry(k) + 4, static_cast<uint16_t>(bits));
  w->Write16(IoEntry(k) + 8, static_cast<uint16_t>(value));
  SetParam(*w, 0, static_cast<uint16_t>(k + 1));
}

// Sends the command even for an empty queue. The count is reset only on success.
void SlaveChannel::SlaveIOWriteFlush() {
  if (!Command(11)) return;
  if (pci::Window* w = window_()) SetParam(*w, 0, 0);
  AfterWrite();
}

void SlaveChannel::BlockWriteClear() { SlaveIOWriteClear(); }

void SlaveChannel::BlockWrite(int32_t address, int16_t value) {
  pci::Window* w = window_();
  if (!w) return;
  if (Param(*w, 0) >= kBlockValues) BlockWriteFlush();
  w = window_();
  if (!w) return;
  const uint16_t k = Param(*w, 0);
  if (k >= kBlockValues) return;
  // Only the first value's address is sent with the block, so callers must pass consecutive
  // addresses until the next flush.
  if (k == 0) SetAddress(*w, 1, address);
  w->Write16(BlockValue(k), static_cast<uint16_t>(value));
  SetParam(*w, 0, static_cast<uint16_t>(k + 1));
}

void SlaveChannel::BlockWriteFlush() {
  pci::Window* w = window_();
  // Unlike the I/O queue, an empty block sends nothing.
  if (!w || Param(*w, 0) == 0) return;
  if (!Command(31)) return;
  if ((w = window_())) SetParam(*w, 0, 0);
  AfterWrite();
}

void SlaveChannel::SlaveSendSerial(int16_t select, int32_t data) {
  pci::Window* w = window_();
  if (!w) return;
  SetParam(*w, 0, static_cast<uint16_t>(select));
  SetAddress(*w, 1, data);
  Command(19);
}

void SlaveChannel::SlaveCall(int32_t address) {
  pci::Window* w = window_();
  if (!w) return;
  SetAddress(*w, 0, address);
  Command(32);
}

void SlaveChannel::SlaveSendVRES(int16_t a, int16_t b) {
  pci::Window* w = window_();
  if (!w) return;
  SetParam(*w, 1, static_cast<uint16_t>(a));
  SetParam(*w, 2, static_cast<uint16_t>(b));
  Command(44);
}

void SlaveChannel::SlaveSendLCD(int16_t a, int16_t b) {
  pci::Window* w = window_();
  if (!w) return;
  SetParam(*w, 1, static_cast<uint16_t>(a));
  SetParam(*w, 2, static_cast<uint16_t>(b));
  Command(48);
}

double SlaveChannel::ReadTemperature() {
  constexpr double kNoTemperature = -500;
  if (!Command(49)) return kNoTemperature;
  pci::Window* w = window_();
  if (!w) return kNoTemperature;
  const double count = Param(*w, 0);
  const double reference = Param(*w, 1);
  // Count 100 with reference 400 gives 235 - 400 * 100 / 400 = 135 degrees.
  return reference != 0 ? 235 - 400 * count / reference : kNoTemperature;
}

}  // namespace driver
