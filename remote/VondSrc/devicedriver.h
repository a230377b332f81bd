#pragma once

#include <cstdint>

#include "driver.h"

namespace vond {

// A driver over a physical or emulated device: implements the parser side in
// terms of twelve device operations that the concrete device provides. The
// device operations may also be called from the device's own threads; their
// implementations do their own locking.
class DeviceDriver : public Driver {
 public:
  explicit DeviceDriver(int value) : Driver(value) {}

  // --- Driver operations mapped onto the device ------------------------------
  void DeviceClearDone() override { DevClearDone(); }
  // Sends an end-of-program-message record.
  void EndProgramMessage() override;
  // Clears the arbitrary-ASCII flag and sends an end-of-response record.
  void EndResponse() override;
  int32_t CharAttribute() override { return DevCharAttribute(); }
  void PutChar(char c) override;
  void Write(const char* data, int length) override;
  void WriteDirect(const char* data, int length) override;
  // The look-ahead first, then the device's high-priority input without
  // waiting.
  bool TakeControlEvent(DriverMsg& message) override;
  // Both values cut to 16 bits.
  void UpdateStatusByte(int32_t stb, int32_t sre) override;
  void NotifyQuery(int valid) override { DevNotifyQuery(valid); }
  bool EchoMode() override { return DevEchoMode(); }
  void WaitControlEvent(DriverMsg& message) override { DevReadHighPriority(message, true); }
  int ReadRaw(uint8_t* buffer, int maxLength, const uint8_t* classTable, unsigned classMask,
              bool acceptAll, DriverMsg& message) override;
  // Sends a marker record with that value.
  void SendMarker(int32_t value) override;
  void NextMessage(DriverMsg& message) override { DevRead(message); }
  // True for an empty message, else the device decides.
  bool PushBack(const DriverMsg& message) override;

  // --- Device operations ----------------------------------------------------

  // Blocking read of the next input message: high-priority input first.
  virtual void DevRead(DriverMsg& message) = 0;
  // The next high-priority message; without wait an empty message when there
  // is none.
  virtual void DevReadHighPriority(DriverMsg& message, bool wait) = 0;
  // Bulk read of data bytes (see Driver::ReadRaw); message receives the
  // message that stopped it.
  virtual void DevReadBytes(uint8_t* buffer, int maxLength, int& count, const uint8_t* classTable,
                            unsigned classMask, bool acceptAll, DriverMsg& message) = 0;
  // Re-enables output after a device clear.
  virtual void DevClearDone() = 0;
  // Takes a message back so that the next read returns it again.
  virtual bool DevPushBack(const DriverMsg& message) = 0;
  virtual void DevWrite2(const char* data, int length) = 0;
  virtual void DevWrite(const char* data, int length) = 0;
  // Queues a control record (kinds 4 to 7 and 12 to 14) in order with the
  // bytes.
  virtual void DevSendMessage(const DriverMsg& message) = 0;
  // 1: a valid query was parsed; 0: the end of the program message was parsed.
  virtual void DevNotifyQuery(int selector) = 0;
  virtual void DevSetStatusByte(uint16_t stb, uint16_t sre) = 0;
  virtual bool DevEchoMode() = 0;
  virtual int32_t DevCharAttribute() = 0;
};

}  // namespace vond
