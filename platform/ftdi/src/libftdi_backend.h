#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "ftdi/backend.h"

struct libusb_context;

namespace ftdi::detail {

// Real devices on the USB bus through libftdi1 and libusb: FTDI's vendor
// 0x0403 and the identifiers added by FT_SetVIDPID.
class LibftdiBackend : public Backend {
 public:
  static LibftdiBackend& Instance();

  FT_STATUS CountDevices(DWORD& count) override;
  FT_STATUS OpenByIndex(DWORD index, std::unique_ptr<Device>& device) override;
  FT_STATUS OpenByName(const std::string& name, DWORD by, std::unique_ptr<Device>& device) override;
  FT_STATUS AddVidPid(DWORD vid, DWORD pid) override;
  std::unique_ptr<UsbWatch> WatchUsb(UsbChangeHandler handler) override;

 private:
  LibftdiBackend() = default;
  bool Matches(uint16_t vid, uint16_t pid) const;

  mutable std::mutex lock_;
  std::vector<std::pair<uint16_t, uint16_t>> ids_{{0x0403, 0}};
};

}  // namespace ftdi::detail
