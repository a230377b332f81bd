#pragma once

#include <cstdint>

namespace scpihost {

// The server's options, set once from the command line.
struct ServerOptions {
  int32_t primaryAddress = 1;
  int32_t secondaryAddress = 0;
  bool secondaryEnabled = false;
  bool detached = false;
  bool virtualDriver = false;
};

// Reads the options from the second word on: 0 to go on, -1 after the usage
// text (or a help request while detached), 1 after an error, whose message
// went to standard error (behind ">>> " unless detached).
int ParseCommandLine(int argc, const char* const* argv, ServerOptions& options);

}  // namespace scpihost
