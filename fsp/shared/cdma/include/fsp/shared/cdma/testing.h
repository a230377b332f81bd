#pragma once

// Readers of a CDMA conditioning copy's state for tests (fsp_cdma_testing,
// linked only beside the copies tests build).

#include <cstdint>

namespace fsp::cdma {

// Copies slot 1 or 2's response (grid bins) when the grid is set; gives
// whether the slot is enabled (-1 for another slot number).
int32_t CopySlotResponse(int32_t slot, double* re, double* im);

// The number of slot responses built since load.
int64_t ResponseFills();

}  // namespace fsp::cdma
