#include "sorrel/ACLRSingleAcq.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/MatReal64.h"
#include "sorrel/MathUtils.h"
#include "sorrel/UnitConversion.h"

#include <algorithm>
#include <cmath>

namespace Sorrel {

namespace {

// A corrected power never falls below this fraction (-12 dB) of the measured.
constexpr float kMinimumPowerRatio = 0.0630957f;

// Element-wise mean of the vectors of a history; an empty history divides by
// zero.
void Mean(VecReal32& out, const std::list<VecReal32>& history, int length) {
  out.Create(length);
  out.SetZero();
  for (const VecReal32& v : history) out.Add(v);
  out.Div(static_cast<float>(history.size()));
}

void SubtractNoise(VecReal32& values, const VecReal32& noise) {
  for (int i = 0; i < values.GetSize(); ++i)
    values[i] = std::max(values[i] - noise[i], kMinimumPowerRatio * values[i]);
}

void Zeros(VecReal32& v, int n) {
  v.Create(n);
  v.SetZero();
}

}  // namespace

ACLRSingleAcq::ACLRSingleAcq()
    : nofChannels(0),
      usableBandwidth(0),
      samplingInterval(0),
      minRbw(0),
      longestWindow(1),
      traceStart(0),
      traceStop(0),
      noiseFit{0, 0, 0},
      noiseUpToDate(true),
      transform(new FT()) {}

ACLRSingleAcq::~ACLRSingleAcq() = default;

int ACLRSingleAcq::SetParameters(const VecReal32& offsets, const VecReal32& bandwidths, const VecReal32& rbws,
                                 const FIRFilterTypeTag* filterTypes, const VecReal32& filterSymbolRates,
                                 const VecReal32& filterRollOffs, const VecInt16& types, float traceStart,
                                 float traceStop, int nofTracePoints, float samplingInterval, int nofAverages,
                                 float impedance) {
  return SetParameters(offsets, bandwidths, rbws, filterTypes, filterSymbolRates, filterRollOffs, types, traceStart,
                       traceStop, nofTracePoints, samplingInterval, 0.8f / samplingInterval, nofAverages,
                       impedance);
}

int ACLRSingleAcq::SetParameters(const VecReal32& offsets, const VecReal32& bandwidths, const VecReal32& rbws,
                                 const FIRFilterTypeTag* filterTypes, const VecReal32& rates,
                                 const VecReal32& rollOffs, const VecInt16& types, float start, float stop,
                                 int points, float interval, float usable, int averages, float ohms) {
  filters.clear();
  windows.clear();
  czts.clear();

  nofChannels = types.GetSize();
  channelTypes = types;
  channelRbws = rbws;
  channelOffsets = offsets;
  nofAverages = averages;
  samplingInterval = interval;
  usableBandwidth = usable;
  const bool spectrumOnly = IsSpectrumOnly();
  if (!spectrumOnly) {
    channelBandwidths = bandwidths;
    filterSymbolRates = rates;
    filterRollOffs = rollOffs;
  }
  filters.resize(nofChannels);
  windows.resize(nofChannels);
  czts.resize(nofChannels);
  impedance = ohms;

  traceHistory.clear();
  powerHistory.clear();
  nofNoiseBlocks = 0;
  Zeros(noisePowerSum, nofChannels);
  Zeros(noisePowerMean, nofChannels);
  Zeros(noiseDensity, nofChannels);
  Zeros(noiseDensitySquared, nofChannels);
  noiseFit[0] = noiseFit[1] = noiseFit[2] = 0;

  longestWindow = 1;
  int maxTaps = 1;
  windowLengths.Create(nofChannels);
  windowLengths.SetZero();
  Zeros(windowFactors, nofChannels);
  const float fs = 1.0f / samplingInterval;
  if (!spectrumOnly) {
    for (int i = 0; i < nofChannels; ++i) {
      filters[i] = DesignedChannelFilter(filterTypes[i], fs, rates[i], rollOffs[i]);
      if (filters[i]) maxTaps = std::max(maxTaps, filters[i].get()->GetNofTaps());
    }
    for (int i = 0; i < nofChannels; ++i) {
      float rbwOut = 0;
      windows[i].reset(GenWindow(rbwOut, windowFactors[i], samplingInterval, rbws[i]));
      windowLengths[i] = windows[i]->GetSize();
      longestWindow = std::max(longestWindow, windowLengths[i]);
    }
    // Each channel from edge to edge, at least at the window's own
    // resolution and never with fewer than 9 points.
    for (int i = 0; i < nofChannels; ++i) {
      const int m = std::max(static_cast<int>(bandwidths[i] * windowLengths[i] * samplingInterval) + 1, 9);
      czts[i].reset(new ChirpZ(windowLengths[i], fs, m, -bandwidths[i] / 2, bandwidths[i] / (m - 1), false));
    }
  }

  traceStart = start;
  traceStop = stop;
  nofTracePoints = points;
  minRbw = rbws.Min();

  VecReal64 stepFrequencies, stepBandwidths;
  VecInt32 stepLengths, stepPoints;
  double effectiveRbw = 0;
  const float span = traceStop - traceStart;
  spectrum.Init(stepFrequencies, stepBandwidths, stepLengths, stepPoints, effectiveRbw, span, 5e7, minRbw,
                WINDOW_KAISER, nofTracePoints > 1 ? nofTracePoints : 3, span, fs, 0, DETECTOR_MAXIMUM, false);
  spectrum.SetUnit(POWER_UNIT_LINEAR);
  spectrumLength = stepLengths.Max();
  acquisitionLength = std::max(spectrumLength, longestWindow) + maxTaps - 1;

  Zeros(noiseSpectrumSum, acquisitionLength);
  Zeros(noiseTrace, nofTracePoints);
  noiseUpToDate = true;
  return acquisitionLength;
}

void ACLRSingleAcq::ComputeSinglePower(VecReal32& power, const VecCplx32& block) {
  Zeros(power, nofChannels);
  const float fs = 1.0f / samplingInterval;
  MathUtils::Copy(m_acquisition, acquisitionLength, block, 0);
  for (int i = 0; i < nofChannels; ++i) {
    // Move the channel centre to 0 Hz.
    float r = -channelOffsets[i] * samplingInterval;
    if (r < 0) r += 1;
    DSPUtils::ShiftFreq(m_shifted, m_acquisition, r, 0);
    VecCplx32* z = &m_shifted;
    if (FIRBaseFilter* filter = filters[i].get()) {
      // Keep only the samples the whole filter reached.
      filter->Apply(m_filtered, m_shifted, true);
      const int taps = filter->GetNofTaps();
      m_filtered.Truncate(taps / 2, m_filtered.GetSize() - (taps - 1));
      z = &m_filtered;
    }
    z->Truncate(0, windowLengths[i]);
    windows[i]->Apply(*z);
    power[i] = ComputeBandLimitedPower(*z, fs, channelBandwidths[i], impedance, czts[i].get()) / windowFactors[i];
  }
}

ReturnState ACLRSingleAcq::AddData(bool& averagesComplete, const VecCplx32& block) {
  if (block.GetSize() < acquisitionLength) return RETURN_STATE_BAD_INPUT;
  const auto append = [this](std::list<VecReal32>& history, VecReal32&& entry) {
    while (history.size() >= Depth()) history.pop_front();
    history.push_back(std::move(entry));
  };
  if (!IsSpectrumOnly()) {
    VecReal32 power;
    ComputeSinglePower(power, block);
    append(powerHistory, std::move(power));
  }
  VecReal32 trace;
  ComputeSingleSpectrumTrace(trace, block);
  append(traceHistory, std::move(trace));
  averagesComplete = traceHistory.size() >= Depth();
  return RETURN_STATE_FINISHED;
}

ReturnState ACLRSingleAcq::AddData(const VecCplx32& block) {
  bool averagesComplete = false;
  return AddData(averagesComplete, block);
}

ReturnState ACLRSingleAcq::SetNoiseVector(const VecCplx32& noise) {
  const int length = acquisitionLength;
  if (length <= 0 || noise.GetSize() < length) return RETURN_STATE_BAD_INPUT;
  const int blocks = noise.GetSize() / length;
  const bool spectrumOnly = IsSpectrumOnly();
  VecReal32 channelSum, spectrumSum, power, centred;
  Zeros(channelSum, nofChannels);
  Zeros(spectrumSum, length);
  VecCplx32 block;
  for (int k = 0; k < blocks; ++k) {
    MathUtils::Copy(block, length, noise, k * length);
    if (!spectrumOnly) {
      ComputeSinglePower(power, block);
      channelSum.Add(power);
    }
    transform->Forward(m_noiseSpectrum, block);
    DSPUtils::MagSqr(m_noiseBinPower, m_noiseSpectrum);
    spectrumSum.Add(m_noiseBinPower);
  }
  DSPUtils::FFTShift(centred, spectrumSum);
  noiseSpectrumSum.Add(centred);
  noisePowerSum.Add(channelSum);
  noiseUpToDate = false;
  nofNoiseBlocks += blocks;
  return RETURN_STATE_FINISHED;
}

void ACLRSingleAcq::ComputeNoise() {
  const int length = acquisitionLength;
  const double fs = 1.0 / samplingInterval;
  const bool spectrumOnly = IsSpectrumOnly();
  noisePowerMean = noisePowerSum;
  noisePowerMean.Div(static_cast<float>(nofNoiseBlocks));
  // A spectrum-only set-up has no channel bandwidths to divide by.
  Zeros(noiseDensity, nofChannels);
  if (!spectrumOnly)
    for (int i = 0; i < nofChannels; ++i)
      noiseDensity[i] = noisePowerMean[i] / channelBandwidths[i] / samplingInterval;
  MathUtils::Sqr(noiseDensitySquared, noiseDensity);

  // Least-squares parabola through the noise density (W/Hz) over the usable
  // band, leaving out the channels of type 1. The frequencies are scaled to
  // the usable half band for a well-conditioned solve.
  const double u = static_cast<double>(samplingInterval) * usableBandwidth;
  const int n = static_cast<int>(length * u);
  const int k0 = static_cast<int>(std::ceil((1 - u) * length) * 0.5);
  const double scale = usableBandwidth > 0 ? usableBandwidth / 2.0 : 1.0;
  const double densityFactor = samplingInterval / (static_cast<double>(nofNoiseBlocks) * length * 2.0 * impedance);
  double normal[9] = {0}, rhs[3] = {0};
  int rows = 0;
  for (int j = 0; j < n && k0 + j < length; ++j) {
    const double f = -usableBandwidth / 2.0 + j * fs / length;
    bool excluded = false;
    for (int i = 0; i < nofChannels && !spectrumOnly; ++i)
      if (channelTypes[i] == 1 && channelOffsets[i] - channelBandwidths[i] / 2 <= f &&
          f <= channelOffsets[i] + channelBandwidths[i] / 2)
        excluded = true;
    if (excluded) continue;
    const double g = f / scale;
    const double row[3] = {g * g, g, 1.0};
    const double y = noiseSpectrumSum[k0 + j] * densityFactor;
    for (int r = 0; r < 3; ++r) {
      rhs[r] += row[r] * y;
      for (int c = 0; c < 3; ++c) normal[3 * r + c] += row[r] * row[c];
    }
    ++rows;
  }
  if (rows < 3) SORREL_THROW(SORREL_SINGULAR_MATRIX);
  MatReal64 a, inverse;
  a.Import(normal, 3, 3);
  MathUtils::Inv(inverse, a);
  double coef[3] = {0, 0, 0}, inv[9];
  inverse.Export(inv, 9);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) coef[r] += inv[3 * r + c] * rhs[c];
  noiseFit[0] = static_cast<float>(coef[0] / (scale * scale));
  noiseFit[1] = static_cast<float>(coef[1] / scale);
  noiseFit[2] = static_cast<float>(coef[2]);

  Zeros(noiseTrace, nofTracePoints);
  const double step = nofTracePoints > 1 ? (traceStop - traceStart) / static_cast<double>(nofTracePoints - 1) : 0;
  for (int i = 0; i < nofTracePoints; ++i) {
    const double f = traceStart + i * step;
    noiseTrace[i] = static_cast<float>((noiseFit[0] * f * f + noiseFit[1] * f + noiseFit[2]) * minRbw);
  }
  noiseUpToDate = true;
}

void ACLRSingleAcq::GetPower(VecReal32& power) {
  if (IsSpectrumOnly()) {
    power.Resize(0);
    return;
  }
  if (!noiseUpToDate) ComputeNoise();
  Mean(power, powerHistory, nofChannels);
  SubtractNoise(power, noisePowerMean);
}

void ACLRSingleAcq::GetSpectrum(VecReal32& out) {
  if (traceHistory.empty()) {
    out.Resize(0);
    return;
  }
  if (!noiseUpToDate) ComputeNoise();
  VecReal32 mean;
  Mean(mean, traceHistory, nofTracePoints);
  SubtractNoise(mean, noiseTrace);
  UnitConversion::Watt2dBm(out, mean);
}

void ACLRSingleAcq::GetPower(VecReal32& power, VecReal32& out) {
  GetPower(power);
  GetSpectrum(out);
}

void ACLRSingleAcq::SetNofAverages(int n) {
  nofAverages = n;
  if (n < 0) return;  // a negative depth drops nothing
  const unsigned keep = Depth();
  while (powerHistory.size() > keep) powerHistory.pop_front();
  while (traceHistory.size() > keep) traceHistory.pop_front();
}

void ACLRSingleAcq::ClearAveragedResults() {
  powerHistory.clear();
  traceHistory.clear();
}

float ACLRSingleAcq::ComputeVariance(int channel, int count) {
  float v = noiseDensitySquared[channel] * channelBandwidths[channel] * samplingInterval / count;
  if (windows[channel]) v = v * windowLengths[channel] / windowFactors[channel];
  return v;
}

void ACLRSingleAcq::ComputeVariance(VecReal32& variance, int count) {
  variance.Create(nofChannels);
  for (int i = 0; i < nofChannels; ++i) variance[i] = ComputeVariance(i, count);
}

}  // namespace Sorrel
