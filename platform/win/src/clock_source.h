#pragma once

// The layer's own view of the replaceable clock (win/clock.h).

#include "win/clock.h"

namespace win::detail {

// The clock installed now (the system clock unless a test replaced it).
Clock& CurrentClock();

// Whether the clock is the host's monotonic clock, whose time the kernel
// can keep for a blocking wait.
bool IsSystemClock(const Clock& clock);

}  // namespace win::detail
