#pragma once

#include <cstdint>

namespace pci {

// Layout of the slave processor's mailbox in the card window.
namespace mailbox {
inline constexpr uint32_t kParam0 = 0xC00C00;   // P0, P1, P2 at +4 each
inline constexpr uint32_t kInfoRecord = 0xC00F00;
inline constexpr uint32_t kCommand = 0xC00FF8;
inline constexpr uint32_t kIoQueueEntries = 42;
inline constexpr uint32_t kBlockValues = 125;
constexpr uint32_t Param(uint32_t i) { return kParam0 + 4 * i; }
// Entry k of the I/O queue: address high, address low, data.
constexpr uint32_t IoEntry(uint32_t k) { return 0xC00C04 + 12 * k; }
// Value k of the block-write queue.
constexpr uint32_t BlockValue(uint32_t k) { return 0xC00C0C + 4 * k; }
}  // namespace mailbox

// Registers of the slave side that the simulated slave gives behaviour to.
namespace slave_reg {
inline constexpr uint32_t kSdramControl = 0xFF0000;
inline constexpr uint32_t kAcqControl = 0xFE0000;  // 0x4000 SDRAM ready, 0x1000 busy
inline constexpr uint32_t kAcqStatus = 0xFD0000;   // 0x0080, 0x0100 start flags
inline constexpr uint32_t kTransferStart = 0xF80000;
inline constexpr uint32_t kTransferEnd = 0xF70000;
}  // namespace slave_reg

}  // namespace pci
