#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "win/export.h"
#include "win/types.h"

namespace win {

// The environment setting that maps COM port names to device paths:
// "COM1=/dev/ttyS0;COM2=/dev/ttyUSB0" (names in any case). A port that the
// setting does not name does not exist.
inline constexpr const char* kComPortsVariable = "TAVIK_COM_PORTS";

// The device path of a port name ("COM1", also "\\.\COM1"); none when the
// setting does not map it.
WIN_API std::optional<std::string> ComPortDevice(const std::string& portName);

// Line settings of a port: the baud rate, 8 data bits, no parity, one stop
// bit, binary mode, no hardware or software flow control, DTR and RTS off.
struct SerialLine {
  DWORD baudRate = 9600;
};

// Time-outs in milliseconds, as the system this layer stands in for defines
// them: a read of n bytes ends after n * readTotalMultiplier +
// readTotalConstant ms at most (fewer bytes then), and returns as soon as n
// bytes came; readInterval 0 means no limit between bytes. A write ends after
// n * writeTotalMultiplier + writeTotalConstant ms at most. A total of 0
// sets no limit: the transfer then waits for all n bytes.
struct SerialTimeouts {
  DWORD readInterval = 0;
  DWORD readTotalMultiplier = 0;
  DWORD readTotalConstant = 0;
  DWORD writeTotalMultiplier = 0;
  DWORD writeTotalConstant = 0;
};

// One open COM port, held exclusively by this process.
class WIN_API SerialPort {
 public:
  // Opens the port for reading and writing, not shared; null when the port
  // does not exist, cannot be opened or is held by someone else
  // (LastSerialError says why).
  static std::unique_ptr<SerialPort> Open(const std::string& portName);

  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Sets the line (raw 8N1, no flow control, DTR and RTS lowered where the
  // device has modem lines). False on failure.
  bool SetLine(const SerialLine& line);
  bool SetTimeouts(const SerialTimeouts& timeouts);
  // Discards what waits in both directions (input not read yet, output not
  // sent yet).
  bool Purge();
  // Writes the bytes; false when not all of them went out in time.
  bool Write(const void* data, size_t size, size_t& written);
  // Reads up to size bytes within the read time-outs; true with fewer bytes
  // (also none) when the time ran out, false on a device error.
  bool Read(void* data, size_t size, size_t& read);

 private:
  explicit SerialPort(int fd) : fd_(fd) {}
  int fd_;
  SerialTimeouts timeouts_{};
};

// Why the last failed call of this thread on a serial port went wrong.
WIN_API std::string LastSerialError();

}  // namespace win
