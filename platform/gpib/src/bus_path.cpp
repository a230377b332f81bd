/*
 * Fixes the object name from which the bus socket's path is built.
 */
#include "bus_path.h"

#include "win/runtime_folder.h"

namespace gpib::bus {

std::string BusSocketPath(std::string& why) { return win::RuntimeSocketPath("gpibbus", why); }

}  // namespace gpib::bus
