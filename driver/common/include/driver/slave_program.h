#pragma once

#include <functional>
#include <istream>

#include "driver/slave_channel.h"

namespace driver {

// Loads a slave program: a text of records, one a line,
//   "%" LL T CC N AAAA... DD DD ...
// with LL the number of characters after the "%" (hex), T the type ("6"
// data, "8" start), CC a checksum (not checked), N the number of address
// digits, the address in hex and, for data, bytes as two hex digits each.
// A data record goes to the slave as one block write (one value per byte at
// consecutive addresses); a start record calls the address and then runs
// afterStart. Lines that are no record or whose length field does not match
// are skipped; a record with a digit that is not valid ends the load.
// Gives false when the load ended at such a record.
bool LoadSlaveProgram(std::istream& in, SlaveChannel& slave, const std::function<void()>& afterStart);

}  // namespace driver
