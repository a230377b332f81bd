#pragma once

// Power spectra of I/Q blocks, their stitching into a wide spectrum, the
// carrier frequency from the phase advance between samples and a frequency
// and phase shift of I/Q. Samples are peak volts across 50 ohms: a sample or
// bin of I + jQ carries (I^2 + Q^2) * 0.01 W.
#include <cstdint>
#include <optional>
#include <span>

// w[k] = (i[k]^2 + q[k]^2) * 0.01; one length.
void SamplePowers(std::span<const double> i, std::span<const double> q, std::span<double> w);

// Whether n is a block length of the windowed spectra: a power of two from
// 2 to 2^24.
bool IsSpectrumLength(size_t n);

// The correction of a windowed spectrum: none, per-bin flatness (power
// ratio each bin is divided by), or flatness above a noise floor in dBm.
struct SpectrumCorrection {
  std::span<const double> flatness;     // empty: none
  std::optional<double> noiseFloorDbm;  // with flatness: correct only above the floor
};

enum class SpectrumResult { Done, NoMemory };

// The forward FFT (scaled by 1/n) of (i + jq)·window/ratio as bin powers in
// w, corrected. All arrays of one length n with IsSpectrumLength(n).
SpectrumResult WindowedSpectrum(double ratio, std::span<const double> window, std::span<const double> i,
                                std::span<const double> q, const SpectrumCorrection& correction,
                                std::span<double> w);

// Puts the spectrum single (segment count, singlesize bins apart from the
// previous segment's centre less one) into multi, both in FFT order; with a
// correction (multi's length) each value is divided by corr at its place.
void StitchSpectrum(int count, int singlesize, std::span<const double> single, std::span<const double> corr,
                    std::span<double> multi);

// The carrier frequency: centerFreq plus the mean frequency of the phase
// advances between neighbouring samples that are both above threshold (W).
double CarrierFrequency(double centerFreq, double samplingRate, double threshold, std::span<const double> i,
                        std::span<const double> q);

struct FrequencyTraceResult {
  int32_t flag;  // 0, or -1 when no pair was counted
  double carrierFreq;
};

// The frequency at each sample (mask 0) or centerFreq (mask -1) where the
// pair is not above threshold; freq[0] = freq[1]. Fewer than two points
// write nothing.
FrequencyTraceResult FrequencyTrace(double centerFreq, double samplingRate, double threshold,
                                    std::span<const double> i, std::span<const double> q, std::span<double> freq,
                                    std::span<int32_t> mask);

// dst[k] = src[k] * e^(j (deltaP - 2 pi deltaF deltaT k)).
void ShiftFrequency(double deltaF, double deltaT, double deltaP, std::span<const double> isrc,
                    std::span<const double> qsrc, std::span<double> idst, std::span<double> qdst);
