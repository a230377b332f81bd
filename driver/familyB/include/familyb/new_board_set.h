#pragma once

#include <memory>

#include "driver/board_set.h"

namespace driver::familyb {

// The MZR410/MZR460 with the newer board set in the family-A frame: the
// family-B calibration record of that set in process memory, the family-B
// RF and baseband boards with their calibration part (register images in
// process memory, initialised when the frame initialises its boards) and
// the family-B self gain calibration. Every step of the family-B side works
// on the family-B form of the frame's live and hardware setups, made afresh
// before the step; what a step derives goes back into the family-A records.
std::unique_ptr<driver::BoardSet> MakeNewBoardSet(driver::BoardSetHost host);

}  // namespace driver::familyb
