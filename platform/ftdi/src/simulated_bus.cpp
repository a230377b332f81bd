/*
 * Plays the part of a USB bus in memory. The state of a device, including its queued bytes and its
 * one waiting read, lives in SimulatedDevice under that device's lock; handles opened through the
 * bus act on it as the host, while a test acts on it directly. Whatever might let a read finish
 * ends in CompleteRead, which calls the completion on the thread that caused it. The bus lock
 * guards the device list and handle count and is taken before a device's lock where both are held;
 * watchers have a lock of their own.
 */
#include "ftdi/simulated_bus.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace ftdi {

// ---- the device ----

void SimulatedDevice::Send(const std::vector<uint8_t>& bytes) {
  std::unique_lock<std::mutex> guard(lock_);
  incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
  CompleteRead(guard);
}

// Reads complete whole or not at all: with 6 bytes queued a read of 10 waits, and 5 more complete
// it and leave 1 queued. A stopped input task holds the read back however many bytes are in.
void SimulatedDevice::CompleteRead(std::unique_lock<std::mutex>& guard) {
  if (!readWaiting_ || inTaskStopped_ || incoming_.size() < read_.size) return;
  std::copy_n(incoming_.begin(), read_.size, read_.destination);
  incoming_.erase(incoming_.begin(), incoming_.begin() + read_.size);
  bytesRead_ += read_.size;
  readWaiting_ = false;
  TransferDone done = std::move(read_.done);
  DWORD size = read_.size;
  // The read is cleared and the lock released before the callback, so that it can start another
  // read, which may complete inside it. Callbacks can thus nest, hence a counter and not a flag;
  // CancelRead waits for it to reach 0.
  read_ = {};
  ++callbacksRunning_;
  guard.unlock();
  done(size);
  guard.lock();
  --callbacksRunning_;
  changed_.notify_all();
}

std::vector<uint8_t> SimulatedDevice::Written() const {
  std::lock_guard<std::mutex> guard(lock_);
  return written_;
}

bool SimulatedDevice::WaitForWritten(size_t size, int timeoutMs) const {
  std::unique_lock<std::mutex> guard(lock_);
  // Gives the condition's value at the end, so bytes already written return true at once, even
  // with a timeout of 0.
  return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return written_.size() >= size; });
}

bool SimulatedDevice::WaitForPendingRead(int timeoutMs) const {
  std::unique_lock<std::mutex> guard(lock_);
  // A read that queued bytes satisfy at once is never seen here, as BeginRead takes it off again
  // before releasing the lock. One held back by a stopped input task does count.
  return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return readWaiting_; });
}

bool SimulatedDevice::WaitForBytesRead(size_t size, int timeoutMs) const {
  std::unique_lock<std::mutex> guard(lock_);
  return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return bytesRead_ >= size; });
}

size_t SimulatedDevice::BytesRead() const {
  std::lock_guard<std::mutex> guard(lock_);
  return bytesRead_;
}

int SimulatedDevice::Purges() const {
  std::lock_guard<std::mutex> guard(lock_);
  return purges_;
}
int SimulatedDevice::Resets() const {
  std::lock_guard<std::mutex> guard(lock_);
  return resets_;
}
int SimulatedDevice::InTaskStops() const {
  std::lock_guard<std::mutex> guard(lock_);
  return stops_;
}
int SimulatedDevice::InTaskRestarts() const {
  std::lock_guard<std::mutex> guard(lock_);
  return restarts_;
}
// Failed calls are counted too: after FailInTaskStops(2) the first two stops fail, the third
// works, and InTaskStops() gives 3. Restarts behave alike.
void SimulatedDevice::FailInTaskStops(int n) {
  std::lock_guard<std::mutex> guard(lock_);
  failStops_ = n;
}
void SimulatedDevice::FailInTaskRestarts(int n) {
  std::lock_guard<std::mutex> guard(lock_);
  failRestarts_ = n;
}
void SimulatedDevice::SetOpenStatus(FT_STATUS status) {
  std::lock_guard<std::mutex> guard(lock_);
  openStatus_ = status;
}
void SimulatedDevice::SetWritesFail(bool fail) {
  std::lock_guard<std::mutex> guard(lock_);
  writesFail_ = fail;
}

// ---- an open handle of a simulated device ----

class SimulatedHandle : public Device {
 public:
  SimulatedHandle(SimulatedBus& bus, std::shared_ptr<SimulatedDevice> device)
      : bus_(bus), device_(std::move(device)) {}

  // The read is cancelled first, so no completion runs for a handle that is gone. The bus must
  // outlive its handles, since its count is changed here.
  ~SimulatedHandle() override {
    CancelRead();
    std::lock_guard<std::mutex> guard(bus_.lock_);
    --bus_.openHandles_;
  }

  FT_STATUS GetInfo(DeviceInfo& info) override {
    // Needs no lock, as info_ is set at construction and only read afterwards; it works for an
    // unplugged device too.
    info = device_->info_;
    return FT_OK;
  }

  FT_STATUS Write(const uint8_t* data, DWORD size, DWORD& written) override {
    std::lock_guard<std::mutex> guard(device_->lock_);
    written = 0;
    if (!device_->plugged_) return FT_DEVICE_NOT_FOUND;
    if (device_->writesFail_) return FT_IO_ERROR;
    device_->written_.insert(device_->written_.end(), data, data + size);
    written = size;
    device_->changed_.notify_all();
    return FT_OK;
  }

  // The waiting read belongs to the device, so a second one is refused even through another
  // handle. The completion may run before this returns, so the caller must not hold a lock that it
  // takes.
  FT_STATUS BeginRead(uint8_t* destination, DWORD size, TransferDone done) override {
    std::unique_lock<std::mutex> guard(device_->lock_);
    if (!device_->plugged_) return FT_DEVICE_NOT_FOUND;
    if (device_->readWaiting_) return FT_IO_ERROR;
    device_->read_ = {destination, size, std::move(done)};
    device_->readWaiting_ = true;
    device_->changed_.notify_all();
    device_->CompleteRead(guard);
    return FT_OK;
  }

  // Drops the waiting read without calling its completion, then waits for callbacks that have
  // already begun. Called from inside a completion it would wait forever.
  void CancelRead() override {
    std::unique_lock<std::mutex> guard(device_->lock_);
    device_->readWaiting_ = false;
    device_->read_ = {};
    device_->changed_.wait(guard, [&] { return device_->callbacksRunning_ == 0; });
  }

  FT_STATUS Purge(DWORD purgeFlags) override {
    std::lock_guard<std::mutex> guard(device_->lock_);
    if (!device_->plugged_) return FT_DEVICE_NOT_FOUND;
    ++device_->purges_;
    // Only queued input is dropped; a waiting read stays, and other flags just add to the count.
    if (purgeFlags & PURGE_RXCLEAR) device_->incoming_.clear();
    return FT_OK;
  }

  FT_STATUS StopInTask() override {
    std::lock_guard<std::mutex> guard(device_->lock_);
    ++device_->stops_;
    if (device_->failStops_ > 0) {
      --device_->failStops_;
      return FT_IO_ERROR;
    }
    // Bytes sent from now on queue up, and a waiting read stays pending until a restart.
    device_->inTaskStopped_ = true;
    return FT_OK;
  }

  FT_STATUS RestartInTask() override {
    std::unique_lock<std::mutex> guard(device_->lock_);
    ++device_->restarts_;
    if (device_->failRestarts_ > 0) {
      --device_->failRestarts_;
      return FT_IO_ERROR;
    }
    device_->inTaskStopped_ = false;
    // Bytes that came in during the stop may already be enough for the waiting read.
    device_->CompleteRead(guard);
    return FT_OK;
  }

  FT_STATUS Reset() override {
    std::lock_guard<std::mutex> guard(device_->lock_);
    if (!device_->plugged_) return FT_DEVICE_NOT_FOUND;
    ++device_->resets_;
    return FT_OK;
  }

 private:
  SimulatedBus& bus_;
  std::shared_ptr<SimulatedDevice> device_;
};

// ---- the bus ----

class SimulatedWatch : public UsbWatch {
 public:
  SimulatedWatch(SimulatedBus& bus, UsbChangeHandler handler) : bus_(bus), handler_(std::move(handler)) {
    std::lock_guard<std::mutex> guard(bus_.watchLock_);
    // The bus keeps the address of the member, so a watch must stay where it was built until its
    // destructor removes the entry.
    bus_.watchers_.push_back(&handler_);
  }
  ~SimulatedWatch() override {
    std::lock_guard<std::mutex> guard(bus_.watchLock_);
    std::erase(bus_.watchers_, &handler_);
  }

 private:
  SimulatedBus& bus_;
  UsbChangeHandler handler_;
};

SimulatedBus::~SimulatedBus() = default;

std::shared_ptr<SimulatedDevice> SimulatedBus::MakeDevice(DWORD id, const std::string& description,
                                                          const std::string& serialNumber) {
  // DeviceInfo takes the serial number before the description, the reverse of the parameters here.
  return std::make_shared<SimulatedDevice>(DeviceInfo{FT_DEVICE_232R, id, serialNumber, description});
}

void SimulatedBus::Plug(const std::shared_ptr<SimulatedDevice>& device) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    devices_.push_back(device);
  }
  {
    std::lock_guard<std::mutex> guard(device->lock_);
    device->plugged_ = true;
  }
  // Both locks are released by now, so a handler can count or open devices, and finds the new one
  // listed and plugged.
  Notify(UsbChange::Arrival);
}

void SimulatedBus::Unplug(const std::shared_ptr<SimulatedDevice>& device) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    std::erase(devices_, device);
  }
  {
    std::lock_guard<std::mutex> guard(device->lock_);
    // Open handles stay open, but their writes, new reads, purges and resets now answer
    // FT_DEVICE_NOT_FOUND.
    device->plugged_ = false;
  }
  Notify(UsbChange::Removal);
}

void SimulatedBus::NotifyOtherDevice(UsbChange change) { Notify(change); }

// Handlers are called under the watchers' lock, so a watch is never
// destroyed while its handler runs.
void SimulatedBus::Notify(UsbChange change) {
  // A handler must not create or destroy a watch on this bus, since both take this same
  // non-recursive lock.
  std::lock_guard<std::mutex> guard(watchLock_);
  for (UsbChangeHandler* handler : watchers_) (*handler)(change);
}

int SimulatedBus::OpenHandles() const {
  std::lock_guard<std::mutex> guard(lock_);
  return openHandles_;
}

FT_STATUS SimulatedBus::CountDevices(DWORD& count) {
  std::lock_guard<std::mutex> guard(lock_);
  count = static_cast<DWORD>(devices_.size());
  return FT_OK;
}

std::unique_ptr<Device> SimulatedBus::OpenDevice(const std::shared_ptr<SimulatedDevice>& device) {
  // Called with lock_ held, which guards the count; the handle's destructor takes it back down.
  ++openHandles_;
  return std::make_unique<SimulatedHandle>(*this, device);
}

FT_STATUS SimulatedBus::OpenByIndex(DWORD index, std::unique_ptr<Device>& device) {
  std::lock_guard<std::mutex> guard(lock_);
  if (index >= devices_.size()) return FT_DEVICE_NOT_FOUND;
  FT_STATUS status;
  {
    // The scripted status sits under the device's own lock. Opening by name does not consult it.
    std::lock_guard<std::mutex> deviceGuard(devices_[index]->lock_);
    status = devices_[index]->openStatus_;
  }
  if (status != FT_OK) return status;
  device = OpenDevice(devices_[index]);
  return FT_OK;
}

FT_STATUS SimulatedBus::OpenByName(const std::string& name, DWORD by, std::unique_ptr<Device>& device) {
  std::lock_guard<std::mutex> guard(lock_);
  // The first match in plug order wins; any value of by other than FT_OPEN_BY_DESCRIPTION compares
  // serial numbers.
  for (const auto& candidate : devices_) {
    const std::string& key =
        by == FT_OPEN_BY_DESCRIPTION ? candidate->info_.description : candidate->info_.serialNumber;
    if (key == name) {
      device = OpenDevice(candidate);
      return FT_OK;
    }
  }
  return FT_DEVICE_NOT_FOUND;
}

// Accepted without effect: the bus lists its devices whatever their identifiers.
FT_STATUS SimulatedBus::AddVidPid(DWORD, DWORD) { return FT_OK; }

std::unique_ptr<UsbWatch> SimulatedBus::WatchUsb(UsbChangeHandler handler) {
  return std::make_unique<SimulatedWatch>(*this, std::move(handler));
}

}  // namespace ftdi
