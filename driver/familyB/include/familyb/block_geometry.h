#pragma once

#include <array>
#include <cstdint>

#include "driver/card_frame.h"
#include "familyb/setup_table.h"

namespace driver::familyb {

// Family B's geometry of the acquisition memory and its pipeline delays.

// Frames one SDRAM copy puts into the card window, and the window frame the
// first of them lands in (cards whose frames stay in SDRAM).
inline constexpr uint16_t kFetchFrames = 12;
inline constexpr int32_t kFirstWindowFrame = 2;

// The trigger control bits of a block start in the board's control word.
struct TriggerControlBits {
  uint16_t framedMask;  // the bits a start in mode Never, Auto or Normal sets
  uint16_t slopeMask;   // the bits a start in the other modes sets
  uint16_t external;    // source Ext in Normal mode
  uint16_t iq;          // source IQ in Normal mode; 0: the card has no IQ trigger
  uint16_t falling;     // the falling slope
};

// Where a card of family B keeps its frames and how its slave program counts
// them: what the two family-B cards differ in.
struct AcquisitionLayout {
  // Frame slots a block occupies beyond its frames.
  int32_t spareSlotsPerBlock;
  // The number the slave's block words give the first slot of the memory.
  int32_t firstSlotNumber;
  // What the newest-frame status word holds beyond the slot of the newest frame.
  int32_t newestFrameWordBias;
  // Samples between the trigger and the frame counter in the baseband path,
  // by baseband span (20, 15, 10, 5, 2 and 1 MHz, 500, 200, 100, 50 and
  // 20 kHz), and for any other span.
  std::array<int32_t, 11> latency;
  int32_t otherLatency;
  // Whether the IQ trigger's delay in frames is taken off its blocks.
  bool iqTriggerDelay;
  // Whether the whole memory lies in the card window (frame slot s at byte
  // CardFrameOffset(s)); else frames are copied from SDRAM into the window.
  bool framesInWindow;
  TriggerControlBits trigger;
  // The slave program, below the driver folder.
  const char* programFile;
};

// MZR410/MZR460: six spare slots a block, slots counted from 1, frames in
// SDRAM, the acquisition control word.
inline constexpr AcquisitionLayout kMzr460Layout{
    .spareSlotsPerBlock = 6,
    .firstSlotNumber = 1,
    .newestFrameWordBias = 1,
    .latency = {37, 37, 45, 47, 48, 49, 42, 26, 20, 17, 15},
    .otherLatency = 15,
    .iqTriggerDelay = true,
    .framesInWindow = false,
    .trigger = {.framedMask = 0x1A, .slopeMask = 0x02, .external = 0x08, .iq = 0x10, .falling = 0x02},
    .programFile = "SYS/MZRLOAD.OUT"};

// KTV410/KTV460: blocks of exactly their frames, slots counted from 0, the
// whole memory in the window, the trigger bits in the A41 control register.
inline constexpr AcquisitionLayout kKtv460Layout{
    .spareSlotsPerBlock = 0,
    .firstSlotNumber = 0,
    .newestFrameWordBias = 0,
    .latency = {31, 31, 24, 17, 14, 12, 22, 17, 14, 13, 12},
    .otherLatency = 12,
    .iqTriggerDelay = false,
    .framesInWindow = true,
    .trigger = {.framedMask = 0x06, .slopeMask = 0x04, .external = 0x02, .iq = 0, .falling = 0x04},
    .programFile = "SYS/KTVLOAD.OUT"};

// The block geometry of a setup about to be applied: the frame block size,
// as many blocks as the memory holds, the bins of a frame and the zoom fields
// reset to the unzoomed view.
void DeriveBlockGeometry(TSetupRecord& record, int32_t maxFrameSlots, const AcquisitionLayout& layout = kMzr460Layout);

// Samples between the trigger and the frame counter in the baseband path.
int32_t TriggerLatencySamples(double bbSpan, const AcquisitionLayout& layout = kMzr460Layout);

// Frames that the IQ trigger lags behind the signal, by trigger domain
// (0 Freq, 1 Time) and baseband span.
int32_t IqTriggerDelayFrames(uint8_t triggerDomain, double bbSpan);

}  // namespace driver::familyb
