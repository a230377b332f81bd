#pragma once

#include <cstdint>

namespace gpib {

// The 16-byte header that starts every transfer on the virtual bus channels:
// four little-endian 32-bit integers.
struct WireRecord {
  int32_t kind = 0;
  int32_t flag = 0;    // kind 1: kWireEnd when the last data byte carries END
  int32_t value = 0;   // kinds 7 and 8: the 16-bit register value
  int32_t length = 0;  // kind 1: number of data bytes that follow
};
static_assert(sizeof(WireRecord) == 16);

inline constexpr int32_t kWireData = 1;          // data bytes follow (both directions)
inline constexpr int32_t kWireTrigger = 2;       // group execute trigger
inline constexpr int32_t kWireDeviceClear = 3;   // device clear
inline constexpr int32_t kWireEnableRegister = 7;  // service request enable register
inline constexpr int32_t kWireStatusByte = 8;    // status byte
inline constexpr int32_t kWireTalkRequest = 9;   // the controller wants to read
inline constexpr int32_t kWireEnd = 2;           // flag of a record whose last byte carries END

// The channel names of the virtual bus.
inline constexpr const char* kCommandChannel = "CommandPipe1";
inline constexpr const char* kControlChannel = "ControlPipe1";
inline constexpr const char* kResultsChannel = "ResultsPipe1";

}  // namespace gpib
