#pragma once

#include <cstdint>

#include "pci/card_layout.h"

namespace driver::acq_reg {

// The slave's acquisition registers (16-bit, through the mailbox), as the
// mailbox operations take their addresses.
constexpr int32_t Reg(uint32_t address) { return static_cast<int32_t>(address); }
inline constexpr int32_t kAcqControl = Reg(pci::slave_reg::kAcqControl);  // control word written, status read
inline constexpr int32_t kAcqStatus = Reg(pci::slave_reg::kAcqStatus);
inline constexpr int32_t kTickHigh = Reg(pci::slave_reg::kTickHigh);
inline constexpr int32_t kTickLow = Reg(pci::slave_reg::kTickLow);
inline constexpr int32_t kTriggerCountHigh = Reg(pci::slave_reg::kTriggerCountHigh);
inline constexpr int32_t kTriggerCountLow = Reg(pci::slave_reg::kTriggerCountLow);
inline constexpr int32_t kFirstFrame = Reg(pci::slave_reg::kTransferStart);
inline constexpr int32_t kLastFrame = Reg(pci::slave_reg::kTransferEnd);
// Pre-trigger frames written, the trigger frame read.
inline constexpr int32_t kTriggerFrame = Reg(pci::slave_reg::kTriggerFrame);
inline constexpr int32_t kLastWritten = Reg(pci::slave_reg::kLastWritten);

// Bits of the acquisition status register.
inline constexpr uint16_t kStatusWrapped = 0x0200;
inline constexpr uint16_t kStatusSettling = 0x0800;
inline constexpr uint16_t kStatusTriggered = 0x1000;
inline constexpr uint16_t kStatusOverRange = 0x2000;

}  // namespace driver::acq_reg
