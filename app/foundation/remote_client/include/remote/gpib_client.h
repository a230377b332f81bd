#pragma once

// The GPIB controller client: one device on board "GPIB0", opened once, then
// addressed anew by every exchange with the stored read/write timeout.

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "remote/gpib_library.h"

namespace tavik::remote {

class GpibClient {
 public:
  static constexpr int kClosed = -1;
  static constexpr int kFailed = -1;
  static constexpr int kDefaultTimeout = gpib::T100ms;
  static constexpr int kReadSize = 65535;

  // calls: the bound library, or null when it is not bound (every call then
  // fails with -1). Must outlive the client's use of it.
  explicit GpibClient(const GpibCalls* calls = nullptr) : calls_(calls) {}

  void SetCalls(const GpibCalls* calls);

  // Opens the device when closed, then clears it and resets the stored
  // read/write timeout to 3 s;
  // the device descriptor, or a negative value when it cannot be opened.
  int Initiate();
  // Takes an open device offline and forgets it.
  void Terminate();

  // 0 or -1.
  int SendCommand(int address, const std::string& data);
  // (0, every byte of the reply) or (-1, "").
  std::pair<int, std::string> SendQuery(int address, const std::string& query);
  // The serial-poll status byte 0..255, or -1.
  int SerialPoll(int address);

  // Stores a code 0..17 for the next exchanges; false (nothing changed) for others.
  bool SetTimeout(int code);
  int Timeout() const;
  int Descriptor() const;

 private:
  // Runs a transfer on the open device at the address with the stored
  // timeout, restoring the device's previous timeout afterwards; -1 at once
  // when no device is open.
  template <typename Transfer>
  int Exchange(int address, Transfer transfer);
  bool Failed() const;

  mutable std::mutex mutex_;
  const GpibCalls* calls_;
  int descriptor_ = kClosed;
  int timeout_ = kDefaultTimeout;
};

}  // namespace tavik::remote
