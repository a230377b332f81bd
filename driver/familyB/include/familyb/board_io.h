#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/debug_log.h"
#include "driver/slave_channel.h"

namespace driver::familyb {

// One 16-bit write of the slave's I/O bus.
struct IoWrite {
  int32_t address;
  uint16_t value;
};

// One batch of the slave I/O queue: cleared, filled in order, flushed.
void SendIoBatch(SlaveChannel& slave, const std::vector<IoWrite>& writes);

// A board table that cannot be read fails the boards' initialisation, and
// with it the driver's load: the reason is logged (log may be null) and
// thrown as std::runtime_error.
[[noreturn]] void FailBoardLoad(DebugLog* log, const std::string& reason);

}  // namespace driver::familyb
