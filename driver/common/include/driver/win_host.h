#pragma once

#include <string>
#include <vector>

#include "driver/clock.h"
#include "driver/drive_map.h"

namespace driver {

// The process's millisecond clock and sleep (replaceable by tests through the
// Windows layer).
class WinClock final : public Clock {
 public:
  uint32_t NowMs() override;
  void SleepMs(uint32_t ms) override;
};

// Drive paths through the Windows layer's drive mapping.
DriveMap WinDriveMap();

// The host path of a file name a caller hands to an export: drive paths
// through the drive mapping, other names as given; "" for a drive path that
// maps nowhere, which every file request refuses.
std::string HostFileName(const std::string& name);

// The host program's command-line arguments, the program first.
std::vector<std::string> HostArguments();

// The host folder (ending in '/') of the library or program that holds this
// address; empty when the system cannot tell.
std::string ModuleFolderOf(const void* address);

// The host folder (ending in '/') of the running program; empty when the
// system cannot tell.
std::string ProgramFolder();

// The current local date and time as "yyyy/MM/dd H:mm:ss".
std::string NowText();

// The current local date and time as days since 1899-12-30 (the fraction is
// the time of day).
double NowDateTime();

}  // namespace driver
