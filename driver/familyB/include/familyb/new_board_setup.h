#pragma once

// The setup records of the MZR410/MZR460 with the newer board set: the
// family-A record that its settings and run work with, and the family-B
// record that its RF and baseband boards and their calibration steps read.

#include "driver/setup_record.h"
#include "familyb/setup_table.h"

namespace driver::familyb {

// The family-B band of a family-A band code of the newer board set; band
// None for code 5, which the set does not have.
uint8_t BoardBandOf(uint8_t familyABand);

// The family-B form of a family-A setup record: the same fields with the
// bands by name, the trigger mode Never at its family-B code, the trigger
// mask's change counter as its count, the span also as the baseband span
// (the set's boards follow the span where family B's follow the baseband
// span) and the amplitude and phase corrections as the first two quarters
// of the correction table. A record not yet valid (first byte 0) has band
// None.
TSetupRecord BoardSetupOf(const driver::TSetupRecord& setup);

// What the calibration steps derived in the family-B form, copied back into
// the family-A record: gain offset, I/Q scale, I and Q centre offsets, and
// the amplitude and phase corrections. The gain residual, which the
// family-B record does not hold, travels beside it.
void CopyCalibratedFields(const TSetupRecord& from, driver::TSetupRecord& to);

}  // namespace driver::familyb
