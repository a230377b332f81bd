#include "audio_demod.h"

#include <algorithm>
#include <cmath>

#include "conditioning/fft_ipp.h"
#include "fsp/iq_routines.h"

namespace fsp::audio {

namespace {

constexpr int32_t kLargestTransform = 1 << 24;
constexpr double kOneOverTwoPi = 0.15915494309189535;

// w = the filter with bins n/2+1 .. n-1 replaced by the mirror of the
// positive half (w[k] = filter[n - k]).
void mirrorHalfSpectrum(int32_t n, const double* filter, double* w) {
  const int32_t half = n / 2;
  std::copy_n(filter, half + 1, w);
  for (int32_t k = half + 1; k < n; ++k) w[k] = filter[n - k];
}

double rootMeanSquare(int32_t n, const double* x) {
  double sum = 0.0;
  for (int32_t k = 0; k < n; ++k) sum += x[k] * x[k];
  return std::sqrt(sum / n);
}

// The figures of the audio, then I = scale x audio and Q = 0.
void finishDemodulation(int32_t n, double scale, const AudioBuffers& buffers, AudioFigures* figures) {
  for (int32_t k = 0; k < n; ++k) buffers.i[k] = buffers.audio[k] * scale;
  std::fill_n(buffers.q, n, 0.0);
  findMaxMin(n, buffers.audio, &figures->maximum, &figures->minimum);
  figures->rms = rootMeanSquare(n, buffers.audio);
}

int32_t filterIfAsked(int32_t n, bool filter, const AudioBuffers& buffers) {
  return filter ? applyAudioFilter(n, buffers.filter, buffers.audio, buffers.scratch) : 0;
}

}  // namespace

bool audioFilterSizeValid(int32_t n) { return n >= 2 && n <= kLargestTransform && (n & (n - 1)) == 0; }

int32_t applyAudioFilter(int32_t n, const double* filter, double* audio, double* scratch) {
  if (!audioFilterSizeValid(n)) return -1;
  std::fill_n(scratch, n, 0.0);
  if (fspFftIppInPlace(n, audio, scratch) != 0) return -1;
  powerIQ(n, audio, scratch, audio);
  mirrorHalfSpectrum(n, filter, scratch);
  for (int32_t k = 0; k < n; ++k) audio[k] = std::sqrt(audio[k] * scratch[k]);
  std::fill_n(scratch, n, 0.0);
  if (fspFftIppInPlace(-n, audio, scratch) != 0) return -1;
  double mean = 0.0;
  meanValue(n, audio, &mean);
  for (int32_t k = 0; k < n; ++k) audio[k] -= mean;
  return 0;
}

int32_t amDemodulate(int32_t n, bool filter, const AudioBuffers& buffers, AudioFigures* figures) {
  double mean = 0.0;
  magnitudeMean(n, buffers.i, buffers.q, buffers.audio, &mean);
  if (!(mean > 0.0)) {
    *figures = {0.0, 0.0, 0.0};
    return 0;
  }
  const double inverse = 1.0 / mean;
  for (int32_t k = 0; k < n; ++k) buffers.audio[k] -= mean;
  finishDemodulation(n, inverse * 0.5, buffers, figures);
  const double percent = inverse * 100.0;
  figures->maximum *= percent;
  figures->minimum *= percent;
  figures->rms *= percent;
  return filterIfAsked(n, filter, buffers);
}

int32_t fmDemodulate(double sampleRate, int32_t n, bool filter, const AudioBuffers& buffers, AudioFigures* figures) {
  double* audio = buffers.audio;
  unwrapPhase(n, buffers.i, buffers.q, audio);
  for (int32_t k = 0; k + 1 < n; ++k) audio[k] = audio[k] - audio[k + 1];
  audio[n - 1] = audio[n - 2];
  double mean = 0.0;
  for (int32_t k = 0; k < n; ++k) mean += audio[k];
  mean /= n;
  const double toHz = sampleRate * kOneOverTwoPi;
  mean *= toHz;
  for (int32_t k = 0; k < n; ++k) audio[k] = audio[k] * toHz - mean;
  finishDemodulation(n, 0.00001, buffers, figures);
  return filterIfAsked(n, filter, buffers);
}

}  // namespace fsp::audio
