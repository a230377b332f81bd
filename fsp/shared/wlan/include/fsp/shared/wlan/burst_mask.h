#pragma once

// The burst mask of one receive channel: one byte per decimated sample,
// 1 where the smoothed power lies above a threshold between the quietest
// and the loudest stretch of the record; and the block finder that cuts the
// record into blocks on it.

#include <cstdint>

#include "fsp/shared/wlan/wlan_memory.h"

namespace fsp::wlan {

struct WlanBurstMask {
  uint8_t* mask = nullptr;  // length bytes, from the analysis memory
  int32_t length = 0;       // n / step
  int32_t step = 1;         // decimation D
};

// The decimation D: the smallest integer >= x, with x the samples per
// half chip for standard type 'b' and per 40 MHz period otherwise.
int32_t BurstMaskStep(double x);

// Builds the mask of n samples of (I, Q), smoothing the power over 8 x x
// samples. The mask stays in memory, its scratch is given back. False when
// the memory cannot hold them (the caller reports "Too Long data").
bool BuildBurstMask(const double* i, const double* q, int32_t n, double x, WlanMemory& memory, WlanBurstMask& out);
// The same with the smoothing window given in samples (window / D
// decimated samples).
bool BuildBurstMask(const double* i, const double* q, int32_t n, double x, double window, WlanMemory& memory,
                    WlanBurstMask& out);

// On the mask: the first active run longer than minimumRun samples at or
// after position; position moves to its start when it starts later, and
// blockEnd moves back to its end when it ends earlier. Without such a run
// the block runs to blockEnd. Returns the length of the run found.
int32_t FindBlock(const WlanBurstMask& mask, int32_t minimumRun, int32_t& position, int32_t& blockEnd);

}  // namespace fsp::wlan
