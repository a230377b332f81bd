#pragma once

#include "ipp/ipptypes.h"

// Processor cycle counter (time-stamp counter where the processor has one,
// else nanoseconds of the monotonic clock).
Ipp64u ippCoreGetCpuClocks();

// Rate of ippCoreGetCpuClocks in whole MHz, measured once per process.
IppStatus ippGetCpuFreqMhz(int* pMhz);
