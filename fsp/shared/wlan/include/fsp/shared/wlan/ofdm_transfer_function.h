#pragma once

// The channel transfer function of a packet from its long trainings (128
// bins, shifted order), filled across empty bins; its delay profile; the
// conversion of a complex curve to magnitude and unwrapped phase.

#include <array>
#include <complex>
#include <cstdint>

#include "fsp/shared/wlan/segment.h"

namespace fsp::wlan {

// Flag bits of the transfer-function getters.
constexpr int32_t kFlagMagnitudeDb = 16;
constexpr int32_t kFlagMagnitudePhase = 512;

// The estimate of stream `stream` from the n long trainings L (n = 1: one
// training, stream 0) into I and Q (128 bins). kinds is the carrier-kind
// map of the trainings: bins below the first used bin and above the last
// non-zero used one become 0; between two non-zero used bins more than one
// apart, magnitude and phase (its step wrapped into (-pi, pi]) are
// interpolated linearly; a used bin whose estimate is exactly 0 is skipped.
// centre = (first used bin + last non-zero used bin) / 2.
void OfdmTransferFunction(const WlanSegment* const* L, int32_t n, int32_t stream, const int8_t* kinds, double* I,
                          double* Q, int32_t& centre);
// The same from the stream's estimate as the measurements see it
// (OfdmStreamEstimate: cyclic shift taken off with shiftRamp, phase
// aligned to stream 0 for streams 1 and up).
void OfdmTransferFunction(const WlanSegment* const* L, int32_t n, int32_t stream, const int8_t* kinds,
                          const std::array<std::complex<double>, 128>* shiftRamp, double* I, double* Q,
                          int32_t& centre);

// R = 32 x resolution points of the impulse response of the n-bin transfer
// function around bin centre, from -R/4 dt with dt = 1.6 us / R; binSpacing
// in Hz. Returns R.
int32_t OfdmDelayProfile(const double* I, const double* Q, int32_t n, int32_t centre, int32_t resolution,
                         double binSpacing, double* times, double* hI, double* hQ);

// In place: I becomes |H| (with kFlagMagnitudeDb 10 log10(10 |H|^2), -200
// at the floor) and Q the phase in degrees, unwrapped along the non-zero
// bins with their mean moved into (-180, 180]; zero bins get phase 0.
void OfdmMagnitudePhase(double* I, double* Q, int32_t n, int32_t flag);

}  // namespace fsp::wlan
