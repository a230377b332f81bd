/*
 * Turns command-line arguments into switch flags, looking at one character of each.
 */
#include "relay_switches.h"

namespace tarnwick {

RelaySwitches ParseSwitches(const std::vector<std::string>& arguments) {
  RelaySwitches switches;
  for (const std::string& argument : arguments) {
    // "-v" and "verbose" both set v, "-fs" sets only f, and "-" alone or an empty argument is
    // skipped below.
    size_t at = !argument.empty() && (argument[0] == '-' || argument[0] == '/') ? 1 : 0;
    if (at >= argument.size()) continue;
    switch (argument[at]) {
      case 's': switches.s = true; break;
      case 'f': switches.f = true; break;
      case 'r': switches.r = true; break;
      case 'v': switches.v = true; break;
      default: break;
    }
  }
  return switches;
}

}  // namespace tarnwick
