/*
 * Picks the backend in use: the pointer last given to SetBackend, which is never deleted here, or
 * the libftdi instance while that is null.
 */
#include "ftdi/backend.h"

#include <atomic>

#include "libftdi_backend.h"

namespace ftdi {
namespace {

std::atomic<Backend*> installed{nullptr};

}  // namespace

void SetBackend(Backend* backend) { installed.store(backend); }

Backend& CurrentBackend() {
  Backend* backend = installed.load();
  return backend ? *backend : detail::LibftdiBackend::Instance();
}

std::unique_ptr<UsbWatch> WatchUsbDevices(UsbChangeHandler handler) {
  return CurrentBackend().WatchUsb(std::move(handler));
}

}  // namespace ftdi
