#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "ftdi/backend.h"

namespace ftdi {

// One simulated FTDI device. Tests script what it sends to the host and read
// what the host wrote to it; every call is safe from any thread.
class SimulatedDevice : public std::enable_shared_from_this<SimulatedDevice> {
 public:
  explicit SimulatedDevice(DeviceInfo info) : info_(std::move(info)) {}

  const DeviceInfo& Info() const { return info_; }

  // Bytes the device sends; they complete the host's reads in order.
  void Send(const std::vector<uint8_t>& bytes);

  // Everything the host has written so far.
  std::vector<uint8_t> Written() const;
  // Waits until the host has written at least size bytes in all, at most
  // timeoutMs of real time; false when it had not.
  bool WaitForWritten(size_t size, int timeoutMs) const;
  // Waits until the host has a read waiting for data.
  bool WaitForPendingRead(int timeoutMs) const;
  // How many bytes the host's reads have taken so far, and a wait until
  // they are at least size.
  size_t BytesRead() const;
  bool WaitForBytesRead(size_t size, int timeoutMs) const;

  // Counts of the host's calls.
  int Purges() const;
  int Resets() const;
  int InTaskStops() const;
  int InTaskRestarts() const;

  // Scripted faults: the next n stop- or restart-input-task calls fail; every
  // open by index answers status; writes fail.
  void FailInTaskStops(int n);
  void FailInTaskRestarts(int n);
  void SetOpenStatus(FT_STATUS status);
  void SetWritesFail(bool fail);

 private:
  friend class SimulatedBus;
  friend class SimulatedHandle;
  struct Read {
    uint8_t* destination = nullptr;
    DWORD size = 0;
    TransferDone done;
  };

  // Completes the waiting read when enough bytes are in; called with lock_ held,
  // returns with it held.
  void CompleteRead(std::unique_lock<std::mutex>& guard);

  DeviceInfo info_;
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  std::deque<uint8_t> incoming_;
  std::vector<uint8_t> written_;
  bool readWaiting_ = false;
  Read read_;
  int callbacksRunning_ = 0;
  size_t bytesRead_ = 0;
  bool plugged_ = false;
  bool inTaskStopped_ = false;
  int purges_ = 0, resets_ = 0, stops_ = 0, restarts_ = 0;
  int failStops_ = 0, failRestarts_ = 0;
  FT_STATUS openStatus_ = FT_OK;
  bool writesFail_ = false;
};

// A USB bus of simulated devices as a backend. Devices are listed in the order
// they were plugged in; plugging and unplugging tell every watcher, after the
// list has changed.
class SimulatedBus : public Backend {
 public:
  SimulatedBus() = default;
  ~SimulatedBus() override;

  // A device as the adapter maker's or FTDI's chip presents it.
  static std::shared_ptr<SimulatedDevice> MakeDevice(DWORD id, const std::string& description,
                                                     const std::string& serialNumber = "SIM0001");

  void Plug(const std::shared_ptr<SimulatedDevice>& device);
  void Unplug(const std::shared_ptr<SimulatedDevice>& device);
  // Tells the watchers of a USB device that is no FTDI device.
  void NotifyOtherDevice(UsbChange change);

  // How many handles of the bus are open now.
  int OpenHandles() const;

  FT_STATUS CountDevices(DWORD& count) override;
  FT_STATUS OpenByIndex(DWORD index, std::unique_ptr<Device>& device) override;
  FT_STATUS OpenByName(const std::string& name, DWORD by, std::unique_ptr<Device>& device) override;
  FT_STATUS AddVidPid(DWORD vid, DWORD pid) override;
  std::unique_ptr<UsbWatch> WatchUsb(UsbChangeHandler handler) override;

 private:
  friend class SimulatedWatch;
  friend class SimulatedHandle;
  void Notify(UsbChange change);
  std::unique_ptr<Device> OpenDevice(const std::shared_ptr<SimulatedDevice>& device);

  mutable std::mutex lock_;
  std::vector<std::shared_ptr<SimulatedDevice>> devices_;
  std::mutex watchLock_;
  std::vector<UsbChangeHandler*> watchers_;
  int openHandles_ = 0;
};

}  // namespace ftdi
