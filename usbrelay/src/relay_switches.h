#pragma once

#include <string>
#include <vector>

namespace tarnwick {

// The command-line switches of the relay, read once at start.
struct RelaySwitches {
  bool s = false;  // keep running when the instrument pipes cannot be opened
  bool f = false;  // identify the adapter, read no reports
  bool r = false;  // read the adapter's bytes one at a time, uninterpreted
  bool v = false;  // show the window and its log lines
};

// Each argument on its own: one leading '-' or '/' is skipped and the next
// character alone, case-sensitive, names the switch; others are ignored.
RelaySwitches ParseSwitches(const std::vector<std::string>& arguments);

}  // namespace tarnwick
