#pragma once

#include <cstdint>

namespace driver::acq_reg {

// The slave's acquisition registers (16-bit, through the mailbox).
inline constexpr int32_t kAcqControl = 0xFE0000;   // control word written, status read
inline constexpr int32_t kAcqStatus = 0xFD0000;
inline constexpr int32_t kTickHigh = 0xFC0000;
inline constexpr int32_t kTickLow = 0xFB0000;
inline constexpr int32_t kTriggerCountHigh = 0xFA0000;
inline constexpr int32_t kTriggerCountLow = 0xF90000;
inline constexpr int32_t kFirstFrame = 0xF80000;
inline constexpr int32_t kLastFrame = 0xF70000;
inline constexpr int32_t kTriggerFrame = 0xF60000;  // pre-trigger frames written, trigger frame read
inline constexpr int32_t kLastWritten = 0xF50000;

// Bits of the acquisition status register.
inline constexpr uint16_t kStatusWrapped = 0x0200;
inline constexpr uint16_t kStatusSettling = 0x0800;
inline constexpr uint16_t kStatusTriggered = 0x1000;
inline constexpr uint16_t kStatusOverRange = 0x2000;

}  // namespace driver::acq_reg
