#pragma once

#include <string>

#include "win/export.h"
#include "win/types.h"

namespace win {

// The system error code of a service that does not exist.
inline constexpr DWORD ERROR_SERVICE_DOES_NOT_EXIST = 1060;

// Stops the named service of the local machine and waits until it has
// stopped; 0 when it is stopped, else a system error code. This system runs
// no services of the original platform, so every name gives
// ERROR_SERVICE_DOES_NOT_EXIST.
WIN_API DWORD StopService(const std::string& serviceName);

}  // namespace win
