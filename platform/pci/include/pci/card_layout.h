#pragma once

#include <cstdint>

namespace pci {

// Layout of the slave processor's mailbox in the card window.
namespace mailbox {
inline constexpr uint32_t kParam0 = 0xC00C00;   // P0, P1, P2 at +4 each
inline constexpr uint32_t kInfoRecord = 0xC00F00;
inline constexpr uint32_t kCommand = 0xC00FF8;
// The slave's status word: its low half is the slave's state (6 idle, 12 a
// block running with its trigger seen).
inline constexpr uint32_t kStatus = 0xC00FFC;
inline constexpr uint16_t kSlaveIdle = 6;
inline constexpr uint16_t kSlaveTriggered = 12;
inline constexpr uint32_t kIoQueueEntries = 42;
inline constexpr uint32_t kBlockValues = 125;
constexpr uint32_t Param(uint32_t i) { return kParam0 + 4 * i; }
// The status words of the last block of family B's slave program, 16-bit
// values in 32-bit slots: a marker, the block flags, the wrap mark (0xFFFF),
// the 1-based slot of the newest frame, the frames after the trigger, 0, the
// newest frame's ticks (high, low), the trigger frame and the trigger sample.
inline constexpr uint32_t kBlockStatus = 0xC00E00;
inline constexpr uint32_t kBlockStatusWords = 10;
constexpr uint32_t BlockStatus(uint32_t i) { return kBlockStatus + 4 * i; }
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
inline constexpr uint32_t kTickHigh = 0xFC0000;
inline constexpr uint32_t kTickLow = 0xFB0000;
inline constexpr uint32_t kTriggerCountHigh = 0xFA0000;
inline constexpr uint32_t kTriggerCountLow = 0xF90000;
inline constexpr uint32_t kTransferStart = 0xF80000;
inline constexpr uint32_t kTransferEnd = 0xF70000;
inline constexpr uint32_t kTriggerFrame = 0xF60000;
inline constexpr uint32_t kLastWritten = 0xF50000;
// The digital IF processor and the A40 board's controller.
inline constexpr uint32_t kDifpUpdate = 0x900000;  // host writes 1, cleared when taken
inline constexpr uint32_t kA40Reset = 0xA00000;    // 1 reset, 2 hold, 0 run
inline constexpr uint32_t kA40Command = 0xA00002;  // argument << 8 | code
inline constexpr uint32_t kA40Status = 0xA00004;   // bit 0 busy, bit 1 ready
inline constexpr uint32_t kA40Data = 0xA00800;     // data window: texts, trigger table
}  // namespace slave_reg

// Registers of the persistence engine in the card window (byte offsets).
namespace engine_reg {
inline constexpr uint32_t kProbe = 0x4000;
inline constexpr uint32_t kStatus = 0x4008;
inline constexpr uint32_t kTest = 0x4010;
inline constexpr uint32_t kFrameFifo = 0x4024;
inline constexpr uint32_t kCoeffAddress = 0x402C;
inline constexpr uint32_t kCoeffData0 = 0x4030;  // ports 0..3 at +4 each
inline constexpr uint32_t kG1 = 0x4040;
inline constexpr uint32_t kG2 = 0x4044;
inline constexpr uint32_t kWaveformRate = 0x4048;
inline constexpr uint32_t kFrameControl = 0x404C;
inline constexpr uint32_t kFirControl = 0x4050;
inline constexpr uint32_t kFirData = 0x4054;
inline constexpr uint32_t kControl = 0x4058;
inline constexpr uint32_t kDpScale = 0x405C;
inline constexpr uint32_t kRunControl = 0x4060;
inline constexpr uint32_t kTestMode = 0x4064;
inline constexpr uint32_t kDecayFactor = 0x4068;
inline constexpr uint32_t kVerticalScale = 0x406C;
inline constexpr uint32_t kVerticalOffset = 0x4070;
inline constexpr uint32_t kPhaseIncrement = 0x4080;
inline constexpr uint32_t kPhaseStepSize = 0x4084;
inline constexpr uint32_t kWindowGain = 0x4088;
inline constexpr uint32_t kPhaseStepCount = 0x4098;
inline constexpr uint32_t kDigitalGainLow = 0x40B0;
inline constexpr uint32_t kDigitalGainHigh = 0x40B4;

// Status bits.
inline constexpr uint32_t kFrameDataAvailable = 1u << 0;
inline constexpr uint32_t kSystemClockUnlocked = 1u << 2;
inline constexpr uint32_t kIqClockUnlocked = 1u << 3;
inline constexpr uint32_t kLocalBusClockUnlocked = 1u << 5;
inline constexpr uint32_t k102MHzClockUnlocked = 1u << 6;
inline constexpr uint32_t kOverflow = 1u << 9;
// Control bits.
inline constexpr uint32_t kSystemClockReset = 1u << 2;
inline constexpr uint32_t kIqClockReset = 1u << 3;
inline constexpr uint32_t kSwapIq = 1u << 10;
// Run control bits.
inline constexpr uint32_t kRun = 1u << 3;
inline constexpr uint32_t kMaxMinHold = 1u << 4;
inline constexpr uint32_t kFlushFrame = 1u << 8;
}  // namespace engine_reg

}  // namespace pci
