#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ftdi/d2xx.h"

namespace ftdi {

// What FT_GetDeviceInfo reports of a device.
struct DeviceInfo {
  FT_DEVICE type = FT_DEVICE_UNKNOWN;
  DWORD id = 0;  // vendor << 16 | product
  std::string serialNumber;
  std::string description;
};

// Told once when a transfer has finished, with its byte count.
using TransferDone = std::function<void(DWORD transferred)>;

// One opened device of a backend.
class Device {
 public:
  virtual ~Device() = default;
  virtual FT_STATUS GetInfo(DeviceInfo& info) = 0;
  virtual FT_STATUS Write(const uint8_t* data, DWORD size, DWORD& written) = 0;
  // Starts a read of exactly size bytes; done is called once, from this call
  // or from another thread, when they are in.
  virtual FT_STATUS BeginRead(uint8_t* destination, DWORD size, TransferDone done) = 0;
  // Abandons the read in progress: once this returns, done is not called
  // and the destination is not touched.
  virtual void CancelRead() = 0;
  virtual FT_STATUS Purge(DWORD purgeFlags) = 0;
  virtual FT_STATUS StopInTask() = 0;
  virtual FT_STATUS RestartInTask() = 0;
  virtual FT_STATUS Reset() = 0;
};

enum class UsbChange { Arrival, Removal };
using UsbChangeHandler = std::function<void(UsbChange)>;

// Ends its notifications when destroyed.
class UsbWatch {
 public:
  virtual ~UsbWatch() = default;
};

// A source of devices: the real USB bus or a simulated one.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual FT_STATUS CountDevices(DWORD& count) = 0;
  virtual FT_STATUS OpenByIndex(DWORD index, std::unique_ptr<Device>& device) = 0;
  // by: FT_OPEN_BY_DESCRIPTION or FT_OPEN_BY_SERIAL_NUMBER
  virtual FT_STATUS OpenByName(const std::string& name, DWORD by, std::unique_ptr<Device>& device) = 0;
  virtual FT_STATUS AddVidPid(DWORD vid, DWORD pid) = 0;
  // Calls the handler, from a thread of the backend's, for every USB device
  // that arrives or leaves (not only FTDI devices). nullptr when the backend
  // cannot watch.
  virtual std::unique_ptr<UsbWatch> WatchUsb(UsbChangeHandler handler) = 0;
};

// Replaces the backend for the whole process; nullptr restores the real
// one. The caller keeps it alive while installed and closes its handles first.
void SetBackend(Backend* backend);
Backend& CurrentBackend();

// Arrival and removal of USB devices on the current backend.
std::unique_ptr<UsbWatch> WatchUsbDevices(UsbChangeHandler handler);

}  // namespace ftdi
