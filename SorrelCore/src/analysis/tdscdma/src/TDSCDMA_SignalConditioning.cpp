// Front end of the TD-SCDMA demodulation: carrier mix-down, resampling to
// three samples a chip, the raised-cosine receive filter, phase and
// frequency rotation and the rms helpers.

#include "sorrel/DSPUtils.h"
#include "sorrel/MGraph.h"
#include "sorrel/RateResampler.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "sorrel/TDSCDMA_Frame.h"

#include <cmath>

namespace Sorrel {
namespace {

// Largest mix-down offset per sampling rate (rates matched within 1 kHz).
struct MixDownLimit {
  double rate;
  double maxOffset;
};
constexpr MixDownLimit kMixDownLimits[] = {
    {51.2e6, 17.2e6}, {25.6e6, 9.2e6}, {12.8e6, 4.2e6}, {2.56e6, 2e5}, {3.2e6, 2e5}};
constexpr double kDefaultMixDownLimit = 1.7e6;

// The resampler preset that takes a sampling rate to 3.84 MHz (within 1 Hz).
struct ResamplerPreset {
  double rate;
  RateResampler::Flavors flavor;
};
constexpr ResamplerPreset kResamplerPresets[] = {
    {2.56e6, RateResampler::RATE_2_TO_3},   {3.2e6, RateResampler::RATE_5_TO_6},
    {6.4e6, RateResampler::RATE_5_TO_3},    {12.8e6, RateResampler::RATE_10_TO_3},
    {25.6e6, RateResampler::RATE_20_TO_3},  {51.2e6, RateResampler::RATE_40_TO_3}};

constexpr double kRollOff = 0.22;
using tds::kChipRate;
constexpr int kDemodTaps = 129;
constexpr int kRaisedCosine = 1;
constexpr int kRootRaisedCosine = 2;

}  // namespace

tdsErr TDSCDMA_Analysis::ComplexMixDown(VecCplx32& x, float offsetHz) {
  if (std::fabs(offsetHz) <= 0.00001f) return TDS_OK;
  const double fs = samplingRate;
  Trace("Complex mix down, %1.0f Hz  fs=%1.0f", offsetHz, fs);
  double limit = kDefaultMixDownLimit;
  for (const MixDownLimit& row : kMixDownLimits)
    if (std::fabs(fs - row.rate) <= 1000.0) limit = row.maxOffset;
  // Without a sampling rate the offset cannot be turned into a tone.
  if (std::fabs(offsetHz) > limit || fs <= 0) return TDS_ERR_BAD_DEMOD_FREQ_OFFSET;
  SendDebug("BeforeMixDown", x);
  DSPUtils::ShiftFreq(x, std::fabs(offsetHz) / fs, 0.0, offsetHz < 0);
  SendDebug("AfterMixDown", x);
  return TDS_OK;
}

// The resampler's output k lies at input time history + k * inRate /
// outRate of the block it is given. That many zeros before the record put
// output k at input time k * inRate / outRate, so the conditioned record
// keeps the timing of the input (trigger position, chip instants).
tdsErr TDSCDMA_Analysis::resample(VecCplx32& in, VecCplx32& out) {
  for (const ResamplerPreset& preset : kResamplerPresets) {
    if (std::fabs(samplingRate - preset.rate) > 1.0) continue;
    RateResampler resampler(preset.flavor);
    const int history = resampler.GetHistory();
    VecCplx32 aligned(in.GetSize() + history);
    for (int k = 0; k < history; ++k) aligned[k] = {0.0f, 0.0f};
    for (int k = 0; k < in.GetSize(); ++k) aligned[history + k] = in[k];
    resampler.Apply(out, aligned);
    return TDS_OK;
  }
  return TDS_ERR_UNSUPPORTED_FREQ_SPAN;
}

void TDSCDMA_Analysis::RaiseCosine(int type, double alpha, double symbolRate, double sampleRate, double delay,
                                   int count, VecReal32& taps) {
  if (type != kRaisedCosine && type != kRootRaisedCosine) {
    taps.Resize(0);
    return;
  }
  taps.Resize(count > 0 ? count : 0);
  for (int i = 0; i < taps.GetSize(); ++i) {
    const double m = i - (count - 1) / 2.0;
    const double t = symbolRate * (m / sampleRate - delay / symbolRate) + 1e-20;
    double tap;
    if (type == kRaisedCosine) {
      tap = std::cos(alpha * M_PI * t) * (std::sin(M_PI * t) / (M_PI * t)) / (1 - std::pow(2 * alpha * t, 2));
    } else {
      tap = (4 * alpha / M_PI) * (std::sin((1 - alpha) * M_PI * t) / (4 * alpha * t) + std::cos((1 + alpha) * M_PI * t)) /
            (1 - std::pow(4 * alpha * t, 2));
    }
    taps[i] = static_cast<float>(tap);
  }
  if (plotDebug && mp_debugGraph.get() != nullptr)
    mp_debugGraph.get()->Plot(taps, 1, "raised cosine impulse", nullptr, nullptr, "+-");
}

void TDSCDMA_Analysis::UpdateDemodFilter() {
  if (user.demodFilter == builtDemodFilter) return;
  const double sampleRate = misc.samplesPerChip * 1.28e6;
  if (user.demodFilter == TDS_DEMOD_FILTER_RRC)
    RaiseCosine(kRootRaisedCosine, kRollOff, kChipRate, sampleRate, 0, kDemodTaps, m_demodTaps);
  else if (user.demodFilter == TDS_DEMOD_FILTER_RC)
    RaiseCosine(kRaisedCosine, kRollOff, kChipRate, sampleRate, 0, kDemodTaps, m_demodTaps);
  builtDemodFilter = user.demodFilter;
}

void TDSCDMA_Analysis::ShiftPhaseComplex(VecCplx32& x, float radians) {
  if (std::fabs(radians) <= 1e-6f) return;
  const float c = std::cos(radians), s = std::sin(radians);
  for (int k = 0; k < x.GetSize(); ++k) {
    const Cplx32 v = x[k];
    x[k] = {v.re * c - v.im * s, v.re * s + v.im * c};
  }
}

void TDSCDMA_Analysis::ShiftFreqComplex(VecCplx32& x, float freqHz, float sampleRate, float radians) {
  if (std::fabs(freqHz) > 1e-6f) DSPUtils::ShiftFreq(x, std::fabs(freqHz) / double(sampleRate), 0.0, freqHz >= 0);
  ShiftPhaseComplex(x, radians);
}

float TDSCDMA_Analysis::ComputeRMS(const VecReal32& v) {
  if (v.GetSize() == 0) return 0;
  double sum = 0;
  for (int k = 0; k < v.GetSize(); ++k) sum += double(v[k]) * v[k];
  return static_cast<float>(std::sqrt(sum / v.GetSize()));
}

float TDSCDMA_Analysis::ComputeRMS(const VecCplx32& v) {
  if (v.GetSize() == 0) return 0;
  double sum = 0;
  for (int k = 0; k < v.GetSize(); ++k) sum += double(v[k].re) * v[k].re + double(v[k].im) * v[k].im;
  return static_cast<float>(std::sqrt(sum / v.GetSize()));
}

float TDSCDMA_Analysis::Radians2Degrees(float radians) { return static_cast<float>(radians * 180.0 / M_PI); }

}  // namespace Sorrel
