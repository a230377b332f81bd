#pragma once

#include "driver/driver_interface.h"

namespace front {

// The bound entry point of an interface function; null while unbound (no
// model driver loaded, or the model driver lacks the name).
void* Entry(driver::Entry entry);

}  // namespace front
