#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/access.h"
#include "driver/cal.h"
#include "driver/driver_interface.h"
#include "driver/run_control.h"
#include "driver/setup_record.h"

namespace driver {

// What the information values of a model name its bands, which of family
// A's values it lacks, and whether the front panel's memory texts exist.
struct InstrumentInfoModel {
  std::vector<std::string> bandNames;  // by code; "None" past the list
  std::vector<std::string> absentNames;
  bool panelMemory = true;
};
// KTV5200/KTV5210, and the MZR410/MZR460 with the newer board set.
const InstrumentInfoModel& FamilyAInfo();
const InstrumentInfoModel& NewBoardInfo();

// What the read-only instrument values are taken from.
struct InstrumentInfoSource {
  TAccess& access;
  const TCal& cal;
  const TSetupRecord& hardwareSetup;  // the setup last applied to the boards
  const RunControl* run = nullptr;    // the acquisition run, when there is one
  const InstrumentInfoModel& model = FamilyAInfo();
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
// for a code outside the model's bands.
std::string HardwareBandName(const InstrumentInfoModel& model, uint8_t band);

}  // namespace driver
