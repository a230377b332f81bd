/*
 * Lists, opens and watches real USB devices. Each counting or opening call builds a short-lived
 * Session, which owns a libftdi context and the list of matching devices; a successful open moves
 * the context into a LibftdiDevice, otherwise the session frees it. The opened device's reader
 * thread gathers a requested read in chunks and calls its completion, while callers steer it
 * through flags under one lock. LibusbWatch has its own libusb context and thread, independent of
 * sessions and open devices.
 */
#include "libftdi_backend.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace ftdi::detail {
namespace {

constexpr int kReadTimeoutMs = 100;  // of one USB read, so a cancel is served soon
constexpr size_t kChunk = 512;

// A chip without a D2XX counterpart here becomes FT_DEVICE_UNKNOWN instead of failing the open.
FT_DEVICE TypeOfChip(int chip) {
  switch (chip) {
    case TYPE_AM: return FT_DEVICE_AM;
    case TYPE_BM: return FT_DEVICE_BM;
    case TYPE_2232C: return FT_DEVICE_2232C;
    case TYPE_R: return FT_DEVICE_232R;
    case TYPE_2232H: return FT_DEVICE_2232H;
    case TYPE_4232H: return FT_DEVICE_4232H;
    case TYPE_232H: return FT_DEVICE_232H;
    default: return FT_DEVICE_UNKNOWN;
  }
}

// A libftdi context with the list of matching devices on its USB context.
class Session {
 public:
  template <typename Match>
  explicit Session(Match matches) : ftdi_(ftdi_new()) {
    if (!ftdi_ || libusb_get_device_list(ftdi_->usb_ctx, &list_) < 0) {
      // Null after either failure, so Ok() is false and the destructor frees no list.
      list_ = nullptr;
      return;
    }
    for (libusb_device** d = list_; *d; ++d) {
      libusb_device_descriptor descriptor{};
      if (libusb_get_device_descriptor(*d, &descriptor) == 0 && matches(descriptor.idVendor, descriptor.idProduct))
        devices_.push_back(*d);
    }
  }
  ~Session() {
    // The list goes before the context it came from. The 1 also drops a reference to each device;
    // an opened device holds its own and survives this. After Release ftdi_ is null, so the
    // context is left to its new owner.
    if (list_) libusb_free_device_list(list_, 1);
    if (ftdi_) ftdi_free(ftdi_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Ok() const { return ftdi_ && list_; }
  const std::vector<libusb_device*>& Devices() const { return devices_; }
  ftdi_context* Context() const { return ftdi_; }
  // Hands the context to an opened device.
  ftdi_context* Release() { return std::exchange(ftdi_, nullptr); }

  DeviceInfo InfoOf(libusb_device* device) const {
    DeviceInfo info;
    libusb_device_descriptor descriptor{};
    libusb_get_device_descriptor(device, &descriptor);
    // 0x0403 and 0x6001 give 0x04036001. Widening to DWORD first keeps a vendor of 0x8000 or more
    // from overflowing a signed int in the shift.
    info.id = (DWORD{descriptor.idVendor} << 16) | descriptor.idProduct;
    // Zeroed, so a string that cannot be read comes out empty.
    char description[64] = {}, serial[16] = {};
    ftdi_usb_get_strings(ftdi_, device, nullptr, 0, description, sizeof description, serial, sizeof serial);
    info.description = description;
    info.serialNumber = serial;
    return info;
  }

 private:
  ftdi_context* ftdi_;
  libusb_device** list_ = nullptr;
  std::vector<libusb_device*> devices_;
};

// An opened device; a thread of its own serves the overlapped reads.
class LibftdiDevice : public Device {
 public:
  // Takes over a context already opened on the device. libftdi knows the chip type only after
  // opening, so it is filled in here and not by InfoOf. The thread starts last, when all it uses
  // is ready.
  LibftdiDevice(ftdi_context* ftdi, DeviceInfo info) : ftdi_(ftdi), info_(std::move(info)) {
    info_.type = TypeOfChip(ftdi_->type);
    ftdi_->usb_read_timeout = kReadTimeoutMs;
    reader_ = std::thread([this] { ReadLoop(); });
  }

  ~LibftdiDevice() override {
    {
      // Setting quit_ under the lock keeps the reader from missing it between testing its
      // condition and going to sleep. The context is closed only after the join, since the reader
      // uses it.
      std::lock_guard<std::mutex> guard(lock_);
      quit_ = true;
    }
    changed_.notify_all();
    reader_.join();
    ftdi_usb_close(ftdi_);
    ftdi_free(ftdi_);
  }

  FT_STATUS GetInfo(DeviceInfo& info) override {
    info = info_;
    return FT_OK;
  }

  FT_STATUS Write(const uint8_t* data, DWORD size, DWORD& written) override {
    int n = ftdi_write_data(ftdi_, data, static_cast<int>(size));
    written = n > 0 ? static_cast<DWORD>(n) : 0;
    return n < 0 ? FT_IO_ERROR : FT_OK;
  }

  // Only records the request and wakes the reader, which fills destination from its own thread.
  // The buffer must stay valid until the completion is called or CancelRead has returned.
  FT_STATUS BeginRead(uint8_t* destination, DWORD size, TransferDone done) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (reading_) return FT_IO_ERROR;
    destination_ = destination;
    size_ = size;
    got_ = 0;
    done_ = std::move(done);
    reading_ = true;
    changed_.notify_all();
    return FT_OK;
  }

  // Withdraws the read without calling its completion. Waiting for busy_ covers both a USB read
  // under way and a completion being called, so afterwards neither the buffer nor the callback is
  // used. A completion must not call this: it would wait for its own return.
  void CancelRead() override {
    std::unique_lock<std::mutex> guard(lock_);
    reading_ = false;
    done_ = {};
    changed_.wait(guard, [&] { return !busy_; });
  }

  FT_STATUS Purge(DWORD purgeFlags) override {
    if ((purgeFlags & PURGE_RXCLEAR) && ftdi_tciflush(ftdi_) < 0) return FT_IO_ERROR;
    if ((purgeFlags & PURGE_TXCLEAR) && ftdi_tcoflush(ftdi_) < 0) return FT_IO_ERROR;
    return FT_OK;
  }

  // Returns once the current chunk is dealt with. The request and the bytes gathered so far are
  // kept, and RestartInTask lets the reader go on from there.
  FT_STATUS StopInTask() override {
    std::unique_lock<std::mutex> guard(lock_);
    stopped_ = true;
    changed_.wait(guard, [&] { return !busy_; });
    return FT_OK;
  }

  FT_STATUS RestartInTask() override {
    std::lock_guard<std::mutex> guard(lock_);
    stopped_ = false;
    changed_.notify_all();
    return FT_OK;
  }

  FT_STATUS Reset() override { return ftdi_usb_reset(ftdi_) < 0 ? FT_IO_ERROR : FT_OK; }

 private:
  // Gathers one request in pieces: 1300 bytes are asked for as 512, 512 and 276 when each piece
  // comes back full, and after a short piece the next one continues at got_. The flags are tested
  // before each piece, which is how cancel, stop and quit take effect.
  void ReadLoop() {
    std::unique_lock<std::mutex> guard(lock_);
    while (true) {
      changed_.wait(guard, [&] { return quit_ || (reading_ && !stopped_); });
      if (quit_) return;
      DWORD want = std::min<DWORD>(size_ - got_, kChunk);
      uint8_t chunk[kChunk];
      busy_ = true;
      guard.unlock();
      int n = ftdi_read_data(ftdi_, chunk, static_cast<int>(want));
      guard.lock();
      // The read may have been cancelled while the lock was released, and the caller's buffer is
      // then off limits; this is why the bytes arrive in chunk first. With no data n is 0 and the
      // loop asks again.
      if (n > 0 && reading_) {
        std::memcpy(destination_ + got_, chunk, static_cast<size_t>(n));
        got_ += static_cast<DWORD>(n);
        if (got_ == size_) {
          reading_ = false;
          // The state is cleared and the lock released before the call, so a completion can start
          // the next read with BeginRead. busy_ stays true, which makes CancelRead wait for its
          // return.
          TransferDone done = std::move(done_);
          done_ = {};
          guard.unlock();
          done(size_);
          guard.lock();
        }
      }
      busy_ = false;
      changed_.notify_all();
      // A device that fails is not asked again at once.
      if (n < 0) changed_.wait_for(guard, std::chrono::milliseconds(kReadTimeoutMs), [&] { return quit_; });
    }
  }

  ftdi_context* ftdi_;
  DeviceInfo info_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool quit_ = false, reading_ = false, stopped_ = false, busy_ = false;
  uint8_t* destination_ = nullptr;
  DWORD size_ = 0, got_ = 0;
  TransferDone done_;
  std::thread reader_;
};

// Hotplug notifications of libusb, served by a thread of the watch.
class LibusbWatch : public UsbWatch {
 public:
  // Null when hotplug is not supported or a step fails; the destructor then undoes only the steps
  // that succeeded, going by context_, registered_ and thread_.
  static std::unique_ptr<UsbWatch> Start(UsbChangeHandler handler) {
    if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) return nullptr;
    auto watch = std::unique_ptr<LibusbWatch>(new LibusbWatch(std::move(handler)));
    if (libusb_init(&watch->context_) != 0) {
      watch->context_ = nullptr;
      return nullptr;
    }
    // With flags of 0, devices already attached are not reported, only later changes, and they are
    // reported for USB devices of every vendor.
    if (libusb_hotplug_register_callback(
            watch->context_,
            static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
            static_cast<libusb_hotplug_flag>(0), LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
            LIBUSB_HOTPLUG_MATCH_ANY, &LibusbWatch::OnChange, watch.get(), &watch->callback_) != 0)
      return nullptr;
    watch->registered_ = true;
    watch->thread_ = std::thread([w = watch.get()] { w->Run(); });
    return watch;
  }

  ~LibusbWatch() override {
    // Set before the loop is woken, so Run sees it at once. The context goes last, after the
    // thread using it has ended.
    quit_ = true;
    if (registered_) libusb_hotplug_deregister_callback(context_, callback_);  // wakes the event loop
    if (thread_.joinable()) thread_.join();
    if (context_) libusb_exit(context_);
  }

 private:
  explicit LibusbWatch(UsbChangeHandler handler) : handler_(std::move(handler)) {}

  // Runs on the watch's thread, so the handler must not destroy the watch, whose destructor joins
  // that thread. Returning 0 keeps the callback registered.
  static int OnChange(libusb_context*, libusb_device*, libusb_hotplug_event event, void* self) {
    auto* watch = static_cast<LibusbWatch*>(self);
    watch->handler_(event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED ? UsbChange::Arrival : UsbChange::Removal);
    return 0;
  }

  void Run() {
    while (!quit_) {
      timeval tv{0, kReadTimeoutMs * 1000};
      libusb_handle_events_timeout_completed(context_, &tv, nullptr);
    }
  }

  UsbChangeHandler handler_;
  libusb_context* context_ = nullptr;
  libusb_hotplug_callback_handle callback_{};
  bool registered_ = false;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace

LibftdiBackend& LibftdiBackend::Instance() {
  static LibftdiBackend backend;
  return backend;
}

bool LibftdiBackend::Matches(uint16_t vid, uint16_t pid) const {
  std::lock_guard<std::mutex> guard(lock_);
  return std::any_of(ids_.begin(), ids_.end(),
                     [&](const auto& id) { return id.first == vid && (id.second == 0 || id.second == pid); });
}

FT_STATUS LibftdiBackend::CountDevices(DWORD& count) {
  Session session([this](uint16_t v, uint16_t p) { return Matches(v, p); });
  if (!session.Ok()) return FT_OTHER_ERROR;
  count = static_cast<DWORD>(session.Devices().size());
  return FT_OK;
}

namespace {

// The strings are read while the session still has the context and before the device is opened on
// it. If opening fails, the session keeps the context and frees it.
FT_STATUS OpenInSession(Session& session, libusb_device* device, std::unique_ptr<Device>& opened) {
  DeviceInfo info = session.InfoOf(device);
  if (ftdi_usb_open_dev(session.Context(), device) < 0) return FT_DEVICE_NOT_OPENED;
  opened = std::make_unique<LibftdiDevice>(session.Release(), std::move(info));
  return FT_OK;
}

}  // namespace

FT_STATUS LibftdiBackend::OpenByIndex(DWORD index, std::unique_ptr<Device>& device) {
  Session session([this](uint16_t v, uint16_t p) { return Matches(v, p); });
  if (!session.Ok()) return FT_OTHER_ERROR;
  // The index counts matching devices in a list made afresh for this call, so plugging since an
  // earlier count can shift it.
  if (index >= session.Devices().size()) return FT_DEVICE_NOT_FOUND;
  return OpenInSession(session, session.Devices()[index], device);
}

FT_STATUS LibftdiBackend::OpenByName(const std::string& name, DWORD by, std::unique_ptr<Device>& device) {
  Session session([this](uint16_t v, uint16_t p) { return Matches(v, p); });
  if (!session.Ok()) return FT_OTHER_ERROR;
  for (libusb_device* candidate : session.Devices()) {
    DeviceInfo info = session.InfoOf(candidate);
    if ((by == FT_OPEN_BY_DESCRIPTION ? info.description : info.serialNumber) == name)
      return OpenInSession(session, candidate, device);
  }
  return FT_DEVICE_NOT_FOUND;
}

FT_STATUS LibftdiBackend::AddVidPid(DWORD vid, DWORD pid) {
  // Refused rather than cut: 0x10403 would otherwise be stored as 0x0403.
  if (vid > 0xFFFF || pid > 0xFFFF) return FT_INVALID_PARAMETER;
  std::lock_guard<std::mutex> guard(lock_);
  ids_.emplace_back(static_cast<uint16_t>(vid), static_cast<uint16_t>(pid));
  return FT_OK;
}

std::unique_ptr<UsbWatch> LibftdiBackend::WatchUsb(UsbChangeHandler handler) {
  return LibusbWatch::Start(std::move(handler));
}

}  // namespace ftdi::detail
