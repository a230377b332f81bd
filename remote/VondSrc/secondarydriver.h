#pragma once

#include "driver.h"

namespace vond {

// A driver stacked on a primary driver: its own look-ahead and history, every
// operation forwarded to the primary. Status, control and error traffic so
// still reaches the real device.
class SecondaryDriver : public Driver {
 public:
  // primary: never null; not owned.
  SecondaryDriver(Driver* primary, int value);

  void RetainResponseData(BaseDto* value) override { primary_->RetainResponseData(value); }
  void PlaceMarker() override { primary_->PlaceMarker(); }
  void DeviceClearDone() override { primary_->DeviceClearDone(); }
  Driver* PrimaryDriver() override { return primary_; }
  void EndProgramMessage() override { primary_->EndProgramMessage(); }
  // Clears its own arbitrary-ASCII flag, then the primary's.
  void EndResponse() override;
  int32_t CharAttribute() override { return primary_->CharAttribute(); }
  void PutChar(char c) override;
  void Write(const char* data, int length) override;
  void WriteDirect(const char* data, int length) override;
  // Its own look-ahead first, then the primary's control events.
  bool TakeControlEvent(DriverMsg& message) override;
  void UpdateStatusByte(int32_t stb, int32_t sre) override { primary_->UpdateStatusByte(stb, sre); }
  void NotifyQuery(int valid) override { primary_->NotifyQuery(valid); }
  bool EchoMode() override { return primary_->EchoMode(); }
  void CheckInvariants() const override;
  bool ReservedQuery() override { return primary_->ReservedQuery(); }
  void WaitControlEvent(DriverMsg& message) override { primary_->WaitControlEvent(message); }
  int ReadRaw(uint8_t* buffer, int maxLength, const uint8_t* classTable, unsigned classMask,
              bool acceptAll, DriverMsg& message) override {
    return primary_->ReadRaw(buffer, maxLength, classTable, classMask, acceptAll, message);
  }
  // Markers are placed through the primary; reaching this is an internal
  // error.
  void SendMarker(int32_t value) override;
  void NextMessage(DriverMsg& message) override { primary_->NextMessage(message); }
  bool PushBack(const DriverMsg& message) override { return primary_->PushBack(message); }
  void ReleaseResponseData(int32_t value, BaseDto* keep) override {
    primary_->ReleaseResponseData(value, keep);
  }

  virtual void SetPrimary(Driver* primary);

 protected:
  Driver* Primary() const { return primary_; }

 private:
  Driver* primary_ = nullptr;
};

}  // namespace vond
