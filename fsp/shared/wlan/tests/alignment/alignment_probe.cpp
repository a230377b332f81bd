// The receive-channel resampler, the channel alignment and the I/Q
// conditioning steps under C names, for the NumPy comparison in this folder.

#include <complex>
#include <cstdint>

#include "fsp/shared/wlan/channel_resampler.h"
#include "fsp/shared/wlan/iq_conditioning.h"

// Exposes the resampler, the channel alignment and the I/Q steps as plain C functions that a test
// script can load from a shared library. Each resampling or alignment call builds its own
// resampler through Make, so no alignment carries over from one call to the next. Results go to
// arrays the caller provides.
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using fsp::wlan::WlanChannelResampler;

// The channels' arrays hold n samples each.
WlanChannelResampler Make(int32_t origin, int32_t interpolation, int32_t channels, const double* const* i,
                          const double* const* q, int32_t n, const double* delays, const double* gainRe,
                          const double* gainIm) {
  WlanChannelResampler r;
  r.SetBlock(origin, interpolation, channels, i, q, 0, n);
  // Resetting has to come before SetAlignment, or it would discard the given values; with null
  // delays the reset state stays. When delays are given, both gain arrays are read as well.
  r.ResetAlignment();
  if (delays != nullptr)
    for (int32_t c = 0; c < channels; ++c) r.SetAlignment(c, delays[c], {gainRe[c], gainIm[c]});
  return r;
}

}  // namespace

// which: a channel, -1 combined, -2 channel 0 through its own entry.
PROBE_EXPORT int32_t WlanProbeResample(int32_t which, int32_t origin, int32_t interpolation, int32_t channels,
                                       const double* const* i, const double* const* q, int32_t n,
                                       const double* delays, const double* gainRe, const double* gainIm, double t,
                                       double step, double* outI, double* outQ, int32_t count) {
  const WlanChannelResampler r = Make(origin, interpolation, channels, i, q, n, delays, gainRe, gainIm);
  // The negative selectors are handled first, so that Resample is not given -1 or -2 as a channel.
  if (which == -2) return r.ResampleChannel0(t, step, outI, outQ, count);
  if (which == -1) return r.ResampleCombined(t, step, outI, outQ, count);
  return r.Resample(which, t, step, outI, outQ, count);
}

// The alignment of one block; the delays and gains of every channel out.
PROBE_EXPORT void WlanProbeAlign(int32_t origin, int32_t interpolation, int32_t channels, const double* const* i,
                                 const double* const* q, int32_t n, int32_t blockStart, int32_t blockLength,
                                 double maxTriggerDifference, double samplesPer40MHz, double* delays, double* gainRe,
                                 double* gainIm) {
  // Null delays make the alignment start from the reset state.
  WlanChannelResampler r = Make(origin, interpolation, channels, i, q, n, nullptr, nullptr, nullptr);
  // The scratch arrays are static and shared by all calls, so two alignments must not run at the
  // same time.
  static double scratchI[WlanChannelResampler::kScratchLength], scratchQ[WlanChannelResampler::kScratchLength];
  r.AlignChannels(blockStart, blockLength, maxTriggerDifference, samplesPer40MHz, scratchI, scratchQ);
  // The three output arrays need room for one value per channel.
  for (int32_t c = 0; c < channels; ++c) {
    delays[c] = r.Delay(c);
    gainRe[c] = r.Gain(c).real();
    gainIm[c] = r.Gain(c).imag();
  }
}

// The result comes back in i and q, so a caller that still needs the input must pass copies.
PROBE_EXPORT void WlanProbeRemoveIqOffset(double* i, double* q, int32_t n) { fsp::wlan::RemoveIqOffset(i, q, n); }

PROBE_EXPORT void WlanProbeShiftFrequency(double* i, double* q, double f, double ts, int32_t n) {
  fsp::wlan::ShiftFrequency(i, q, f, ts, n);
}
