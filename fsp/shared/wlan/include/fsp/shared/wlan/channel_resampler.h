#pragma once

// The receive channels of the current block read at arbitrary (fractional)
// input-sample times by linear interpolation of their working arrays, each
// at its own delay against channel 0; the combined signal adds every
// channel phase-aligned. The alignment estimates, once per block, each
// further channel's delay and carrier phase against channel 0 by a
// normalised cross-correlation on a 1/8 grid of 40 MHz periods, taking the
// earliest strong path.

#include <array>
#include <complex>
#include <cstdint>

namespace fsp::wlan {

class WlanChannelResampler {
 public:
  static constexpr int32_t kMaxChannels = 4;
  // The scratch the alignment uses (two buffers of this many doubles).
  static constexpr int32_t kScratchLength = 65536;

  // The working arrays of the current block: index 0 is input sample
  // origin, with interpolation points per input sample (1 or less: one).
  // Indices first (below 0 where a guard precedes index 0) up to end
  // (exclusive) of every array may be read.
  void SetBlock(int32_t origin, int32_t interpolation, int32_t channels, const double* const* i, const double* const* q,
                int64_t first, int64_t end);
  // Delays 0 and gains 1 + 0j on every channel.
  void ResetAlignment();
  void SetAlignment(int32_t channel, double delay, std::complex<double> gain);
  double Delay(int32_t channel) const { return delay_[size_t(channel)]; }
  std::complex<double> Gain(int32_t channel) const { return gain_[size_t(channel)]; }

  // count values of channel at t + k x step (input samples) into outI/outQ;
  // a negative channel means the combined signal. 0, or count - 1 with
  // nothing written when count < 1. A sample outside the working arrays
  // reads as zero.
  int32_t Resample(int32_t channel, double t, double step, double* outI, double* outQ, int32_t count) const;
  int32_t ResampleChannel0(double t, double step, double* outI, double* outQ, int32_t count) const {
    return Resample(0, t, step, outI, outQ, count);
  }
  // The working arrays of a channel at whole positions: the position of time
  // t (fractional; Resample interpolates between the two whole positions
  // around it), the positions a step of input samples spans, and count
  // values at index, index + stride, ... (zero outside the arrays).
  double Position(int32_t channel, double t) const {
    const double u = t - origin_ + delay_[size_t(channel)];
    return interpolation_ > 1 ? u * interpolation_ : u;
  }
  double PositionStep(double step) const { return interpolation_ > 1 ? step * interpolation_ : step; }
  void ReadPositions(int32_t channel, int64_t index, int64_t stride, double* outI, double* outQ,
                     int32_t count) const;
  // Channel 0, plus every further channel times the conjugate of its gain.
  int32_t ResampleCombined(double t, double step, double* outI, double* outQ, int32_t count) const;

  // The delays and gains of channels 1.. for the block of blockLength
  // samples at blockStart; nothing for a block shorter than 801 periods of
  // 40 MHz (after the 640 or 1120 skipped at its start, fewer than 160
  // remain). maxTriggerDifference in input samples bounds the lags;
  // samplesPer40MHz is the input samples per 40 MHz period. scratchI/Q hold
  // kScratchLength doubles each.
  void AlignChannels(int32_t blockStart, int32_t blockLength, double maxTriggerDifference, double samplesPer40MHz,
                     double* scratchI, double* scratchQ);

 private:
  void Interpolate(int32_t channel, double t, double step, double* outI, double* outQ, int32_t count) const;

  int32_t origin_ = 0;
  int32_t interpolation_ = 1;
  int32_t channels_ = 1;
  int64_t first_ = 0, end_ = 0;
  std::array<const double*, kMaxChannels> i_{}, q_{};
  std::array<double, kMaxChannels> delay_{};
  std::array<std::complex<double>, kMaxChannels> gain_{1.0, 1.0, 1.0, 1.0};
};

}  // namespace fsp::wlan
