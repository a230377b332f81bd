#pragma once

#include <cstdint>
#include <functional>

#include "driver/clock.h"
#include "pci/window.h"

namespace driver {

// The slave processor's mailbox in a card window: parameters, commands with a
// bounded handshake, the I/O write queue (42 entries) and the block-write
// queue (125 values). Every operation works on the window the provider gives
// at that moment and does nothing (a read gives 0) while it gives none.
class SlaveChannel {
 public:
  struct Policy {
    uint32_t commandLimitSeconds = 10;  // a command is abandoned after more whole seconds
    std::function<void()> onTimeout;    // called when a command was abandoned
    std::function<void()> afterWrite;   // called after the queue flushes
  };

  SlaveChannel(Clock& clock, std::function<pci::Window*()> window, Policy policy)
      : clock_(clock), window_(std::move(window)), policy_(std::move(policy)) {}

  // Writes the code into the command word and waits until the slave has
  // cleared its low half. False without a window or when abandoned.
  bool Command(uint16_t code);

  void SlaveWrite16(int32_t address, int16_t value);
  uint16_t SlaveRead16(int32_t address);
  void SlaveIOWriteClear();
  void SlaveIOWrite(int32_t address, int16_t value);
  void SlaveIOWriteFlush();
  void BlockWriteClear();
  void BlockWrite(int32_t address, int16_t value);
  void BlockWriteFlush();
  void SlaveSendSerial(int16_t select, int32_t data);
  void SlaveCall(int32_t address);
  void SlaveSendVRES(int16_t a, int16_t b);
  void SlaveSendLCD(int16_t a, int16_t b);
  // Degrees Celsius from command 49, or -500.
  double ReadTemperature();

 private:
  void SetParam(pci::Window& w, uint32_t i, uint16_t value);
  uint16_t Param(pci::Window& w, uint32_t i);
  void SetAddress(pci::Window& w, uint32_t firstParam, int32_t address);
  void AfterWrite();

  Clock& clock_;
  std::function<pci::Window*()> window_;
  Policy policy_;
};

}  // namespace driver
