#pragma once

#include "win/types.h"

namespace front {

// The two read time constants of the probe, in milliseconds.
struct ProbeTiming {
  win::DWORD longWait = 1000;
  win::DWORD shortWait = 10;
};

// Asks the front panel on COM1 whether it is there: closes the fake panel's
// window, stops the services that may hold the port, then sends "?" (and
// drops what comes back), up to three times "B" awaiting "a", and "q" when
// the panel answered. False when the port cannot be opened or set up, or the
// panel does not answer.
bool FrontPanelProbe(const ProbeTiming& timing = {});

}  // namespace front
