#pragma once

// The channel operations of the OFDM receiver: the channel seen on one
// long training, the MIMO estimate of the HT long trainings with their
// mapping matrix, the phase step between neighbouring tones and its ramp,
// cyclic-shift ramps, phase alignment of a stream's estimate and the
// transfer efficiency. Spectra are 128 bins in shifted order (bin i holds
// subcarrier i - 64).

#include <array>
#include <complex>
#include <cstdint>

#include "fsp/shared/wlan/segment.h"

namespace fsp::wlan {

using OfdmSpectrum = std::array<std::complex<double>, 128>;

// The channel of one receive antenna: per transmit stream H_t and its rms.
struct OfdmChannelEstimate {
  std::array<OfdmSpectrum, 4> H{};
  std::array<double, 4> rms{};
};

// Z = Y conj(X) / w per bin (1/w taken as 1 when w <= 0): X is the ideal
// training already scaled by w, so Z is Y times the unit training value.
void OfdmChannelFromLtf(double w, const double* measuredI, const double* measuredQ, const double* idealI,
                        const double* idealQ, OfdmSpectrum& out);

// The estimate of n streams from the long trainings L[0..n-1] of one receive
// antenna (measured and ideal spectra in shifted order): H_t = sum_i P[t][i]
// Z_i / n with the HT long-training mapping matrix P (for odd n the terms
// with t + i = n - 1 left out); rms over the non-zero bins of kindMap
// (shifted order).
void OfdmMimoChannel(const WlanSegment* const* L, int32_t n, const int8_t* kindMap, OfdmChannelEstimate& estimate);

// The phase step per subcarrier of H over the bins set in usedMap (shifted
// order): the angle of the weighted sum of neighbour products, 0 when none.
double OfdmChannelPhaseStep(const OfdmSpectrum& H, const int8_t* usedMap);
// Bin i times exp(-j slope (i - 64)).
void OfdmRemovePhaseRamp(double* I, double* Q, double slope, int32_t n);

// out = H x ramp (a cyclic-shift ramp of the tables).
void OfdmApplyCyclicShift(const OfdmSpectrum& H, const std::array<std::complex<double>, 128>& ramp, OfdmSpectrum& out);
// Turns stream t of the estimate by the mean unwrapped angle of stream 0's
// non-zero bins (whole turns removed).
void OfdmAlignChannelPhase(int32_t t, OfdmChannelEstimate& estimate);

// The cyclic-shift ramp (0..5, the tables' ramps of -50, -100, -150, -200,
// -400 and -600 ns) that takes the cyclic shift of HT stream s of txn
// transmit streams off its estimate: -400 ns for stream 1, -200 ns for
// stream 2, -600 ns for stream 3; -1 for stream 0 or a count outside 1..4.
int32_t OfdmStreamShiftRamp(int32_t txn, int32_t s);

// The estimate of stream s as the measurements see it: the MIMO estimate
// of the n long trainings L (kinds: their carrier-kind map); for s >= 1 its
// cyclic shift taken off with shiftRamp (none when null) and the stream
// turned by the mean phase of stream 0 (OfdmAlignChannelPhase).
void OfdmStreamEstimate(const WlanSegment* const* L, int32_t n, int32_t s, const int8_t* kinds,
                        const std::array<std::complex<double>, 128>* shiftRamp, OfdmChannelEstimate& estimate);

// The transfer efficiency per bin in percent of a segment's channel:
// estimates of receive antennas 0 and 1 (rx1 may be null with one antenna),
// n streams, the selected stream k.
void OfdmTransferEfficiency(int32_t spatialMapping, int32_t receiveCount, const OfdmChannelEstimate& rx0,
                            const OfdmChannelEstimate* rx1, int32_t n, int32_t k, double* out);

// Zero forcing of two streams received on two antennas: y0, y1 (the
// spectra of antennas 0 and 1) become the streams' symbols x0, x1, each
// scaled by the rms of its channel over both antennas.
void OfdmZeroForcing2x2(OfdmSpectrum& y0, OfdmSpectrum& y1, const OfdmChannelEstimate& rx0,
                        const OfdmChannelEstimate& rx1);
// Alamouti combining of an STBC pair received on one antenna (the second
// space-time stream sends -conj(x1), conj(x0)): y0, y1 become x0, x1.
void OfdmStbcCombine(OfdmSpectrum& y0, OfdmSpectrum& y1, const OfdmChannelEstimate& rx0);
// The pair x0, x1 encoded again through the channel: the ideal received
// spectra, at the scale of the combined symbols.
void OfdmStbcRemodulate(const OfdmSpectrum& x0, const OfdmSpectrum& x1, const OfdmChannelEstimate& rx0,
                        OfdmSpectrum& y0, OfdmSpectrum& y1);

}  // namespace fsp::wlan
