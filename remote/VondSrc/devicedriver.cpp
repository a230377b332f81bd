#include "devicedriver.h"

#include "assertfailed.h"

namespace vond {

void DeviceDriver::EndProgramMessage() { DevSendMessage(DriverMsg::MakeEvent(DriverMsg::kEndProgramMessage)); }

void DeviceDriver::EndResponse() {
  Driver::EndResponse();
  DevSendMessage(DriverMsg::MakeEvent(DriverMsg::kEndResponseMessage));
}

void DeviceDriver::PutChar(char c) {
  CheckWrite(&c, 1);
  DevWrite(&c, 1);
}

void DeviceDriver::Write(const char* data, int length) {
  CheckWrite(data, length);
  DevWrite2(data, length);
}

void DeviceDriver::WriteDirect(const char* data, int length) {
  CheckWrite(data, length);
  DevWrite(data, length);
}

bool DeviceDriver::TakeControlEvent(DriverMsg& message) {
  if (Driver::TakeControlEvent(message)) return true;
  DevReadHighPriority(message, false);
  return !message.IsEmpty();
}

void DeviceDriver::UpdateStatusByte(int32_t stb, int32_t sre) {
  DevSetStatusByte(static_cast<uint16_t>(stb & 0xFFFF), static_cast<uint16_t>(sre & 0xFFFF));
}

int DeviceDriver::ReadRaw(uint8_t* buffer, int maxLength, const uint8_t* classTable, unsigned classMask,
                          bool acceptAll, DriverMsg& message) {
  VOND_ASSERT(maxLength >= 0 && (buffer != nullptr || maxLength == 0));
  int count = 0;
  DevReadBytes(buffer, maxLength, count, classTable, classMask, acceptAll, message);
  return count;
}

void DeviceDriver::SendMarker(int32_t value) {
  DriverMsg marker;
  marker.SetMarker(value);
  DevSendMessage(marker);
}

bool DeviceDriver::PushBack(const DriverMsg& message) {
  if (message.IsEmpty()) return true;
  return DevPushBack(message);
}

}  // namespace vond
