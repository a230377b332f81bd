#pragma once

#include <optional>
#include <string>

#include "driver/access.h"
#include "driver/cal.h"
#include "driver/driver_interface.h"
#include "driver/run_control.h"
#include "driver/setup_record.h"

namespace driver {

// What the read-only instrument values are taken from.
struct InstrumentInfoSource {
  TAccess& access;
  const TCal& cal;
  const TSetupRecord& hardwareSetup;  // the setup last applied to the boards
  const RunControl* run = nullptr;    // the acquisition run, when there is one
};

// The longest text of a value: the option list is cut to fit a value
// text's buffer with its terminating NUL.
inline constexpr size_t kMaxInfoText = kValueTextBufferSize - 1;

// The instrument's identification, paths, options, run and access state and
// the front panel's memory texts by name (without regard to case); none for
// a name it does not know, and for the panel's texts while the panel has no
// receive thread.
std::optional<std::string> GetInstrumentInfo(const std::string& name, InstrumentInfoSource source);

// The band names of the hardware side ("RF" for the first RF band); "None"
// for a code outside the bands.
std::string HardwareBandName(uint8_t band);

}  // namespace driver
