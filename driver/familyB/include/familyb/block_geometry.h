#pragma once

#include <cstdint>

#include "familyb/setup_table.h"

namespace driver::familyb {

// Family B's geometry of the acquisition memory and its pipeline delays.

// Frame slots a block occupies beyond its frames.
inline constexpr int32_t kBlockExtraSlots = 6;
// Frames one SDRAM copy puts into the card window, and the window frame the
// first of them lands in.
inline constexpr uint16_t kFetchFrames = 12;
inline constexpr int32_t kFirstWindowFrame = 2;

// The block geometry of a setup about to be applied: the frame block size,
// as many blocks as the memory holds, the bins of a frame and the zoom fields
// reset to the unzoomed view.
void DeriveBlockGeometry(TSetupRecord& record, int32_t maxFrameSlots);

// Samples between the trigger and the frame counter in the baseband path.
int32_t TriggerLatencySamples(double bbSpan);

// Frames that the IQ trigger lags behind the signal, by trigger domain
// (0 Freq, 1 Time) and baseband span.
int32_t IqTriggerDelayFrames(uint8_t triggerDomain, double bbSpan);

}  // namespace driver::familyb
