#pragma once

// What a family-B driver exports beyond the driver interface: the run
// requests (tavik/c_interface.h for the rows).

#include <cstdint>

#include "driver/driver_interface.h"

#define TAVIK_FAMILYB_RUN_REQUESTS(X)                                                                        \
  X(void, DrvStart, (), (), ())                                                                              \
  X(void, DrvStop, (), (), ())                                                                               \
  X(void, DrvAbort, (), (), ())                                                                              \
  X(void, DrvNext, (), (), ())                                                                               \
  X(void, DrvStartAgain, (), (), ())                                                                         \
  X(void, DrvZoom, (double frequency, int32_t factor), (frequency, factor), ())                              \
  X(void, DrvZoom2, (int32_t a, int32_t b, double frequency, int32_t factor), (a, b, frequency, factor), ()) \
  X(void, DrvInit, (), (), ())
