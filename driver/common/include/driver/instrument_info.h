#pragma once

#include <optional>
#include <string>

#include "driver/access.h"
#include "driver/cal.h"
#include "driver/setup_record.h"

namespace driver {

// What the read-only instrument values are taken from.
struct InstrumentInfoSource {
  TAccess& access;
  const TCal& cal;
  const TSetupRecord& hardwareSetup;  // the setup last applied to the boards
};

// The instrument's identification, paths, options and access state by name
// (without regard to case); none for a name it does not know.
std::optional<std::string> GetInstrumentInfo(const std::string& name, InstrumentInfoSource source);

// The band names of the hardware side ("RF" for the first RF band); "None"
// for a code outside the bands.
std::string HardwareBandName(uint8_t band);

}  // namespace driver
