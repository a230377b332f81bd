#pragma once

#include <cstdint>

namespace vond {

// What receives the status byte: the parser I/O driver publishes it as the
// serial-poll status byte and raises the service request from it. Called
// with the status handler's lock held, so it must not call back into the
// handler.
class StatusByteSink {
 public:
  virtual ~StatusByteSink() = default;
  // Both values are 16-bit: the status byte register's condition and its
  // service request enable.
  virtual void UpdateStatusByte(int32_t stb, int32_t sre) = 0;
};

}  // namespace vond
