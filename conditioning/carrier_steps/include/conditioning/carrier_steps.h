#pragma once

// Steps of carrier measurements on I/Q records and their spectra, shared by
// the computing modules (pulse and phase-noise measurements). Stateless.

#include <cstdint>

namespace fsp {

// Removes the 2 pi jumps of a phase sequence in place: a step of more than
// pi between raw neighbours counts as a wrap (exactly pi does not).
void fspUnwrapPhase(double* phase, int32_t n);

// The least-squares slope of phase[k] against k = 0 .. n-1 (radians per
// sample): (n sum(k phase) - sum k sum phase) / (n sum k^2 - (sum k)^2).
// NaN for n below 2.
double fspPhaseSlope(const double* phase, int32_t n);

// The power of a spectrum of N bins in FFT order inside +-f bins of DC: bin
// 0 and the pairs k, N - k for k = 1 .. floor(f), each weighted by the part
// of bin k inside +-f sampled at ten points k - 0.5 .. k + 0.4; bins from N/2
// on count the pair N/2, N/2 - 1. -1 for an f below 0 or not finite.
double fspChannelPowerSum(const double* spectrum, int32_t N, double f);

}  // namespace fsp
