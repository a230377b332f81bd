// A model driver for tests: the recording fake of the driver interface. The
// tests put it beside a copy of the front and read its record through its
// "Fake*" exports.
#include "driver/driver_interface.h"
#include "tavik/c_interface_fake.h"

TAVIK_C_RECORDING_FAKE(TAVIK_DRIVER_INTERFACE, driver::kValueTextBufferSize)
