#include "sorrel/ACLRMultiAcq.h"

#include "sorrel/DSPUtils.h"
#include "sorrel/MathUtils.h"
#include "sorrel/UnitConversion.h"

#include <algorithm>
#include <cmath>

namespace Sorrel {

namespace {

// Faults of Init carry this source and line.
constexpr const char* kSource = "SorrelCore/src/analysis/aclr/ACLRMultiAcq";
constexpr int kRbwLine = 50;

// The returned power never falls below this fraction (-10 dB) of the total.
constexpr float kMinimumPowerRatio = 0.1f;

}  // namespace

ACLRMultiAcq::ACLRMultiAcq()
    : nofSlices(0),
      samplingInterval(0),
      sliceWidth(0),
      filterType(FILTER_NONE),
      symbolRate(0),
      rollOff(0),
      rbw(0),
      windowLength(0),
      windowFactor(0),
      noisePower(0) {}

ACLRMultiAcq::~ACLRMultiAcq() = default;

void ACLRMultiAcq::Init(VecReal32& sliceCentersOut, int& acquisitionLengthOut, float& sliceWidthOut,
                        int& slicePointsOut, FIRFilterTypeTag type, float rate, float alpha, float channelBandwidth,
                        float interval, float resolution, float maxBandwidth, int averages, int tracePoints,
                        float ohms) {
  window.reset();
  dft.reset();
  czt.reset();
  sliceHistories.clear();
  nofSlices = 0;
  if (resolution > 0.2f * maxBandwidth) {
    const SorrelErrorCodeTag code = SORREL_RBW_TOO_LARGE;
    throw SorrelException{code, SorrelErrorMessage(code), kSource, kRbwLine};
  }
  // Nothing can be sliced or resolved without a channel, a resolution and a
  // sampling rate.
  if (!(channelBandwidth > 0) || !(resolution > 0) || !(interval > 0) || !(maxBandwidth > 0))
    SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);

  nofAverages = averages;
  rbw = resolution;
  samplingInterval = interval;
  symbolRate = rate;
  filterType = type;
  rollOff = alpha;
  impedance = ohms;

  // A root-raised-cosine channel needs slices over its occupied band only;
  // the slices still divide the whole channel.
  const float occupied = (1 + rollOff) * symbolRate;
  const float band = (filterType == ROOT_NYQUIST && channelBandwidth >= occupied) ? occupied : channelBandwidth;
  nofSlices = std::max(static_cast<int>(std::ceil(band / (maxBandwidth - 4.5f * rbw))), 1);
  sliceWidth = channelBandwidth / nofSlices;
  DSPUtils::Ramp(sliceCenters, nofSlices, sliceWidth / 2 - channelBandwidth / 2, sliceWidth);

  float rbwOut = 0;
  window.reset(GenWindow(rbwOut, windowFactor, samplingInterval, rbw));
  windowLength = window->GetSize();
  dft.reset(new DFT(windowLength));

  // Points across one slice at the window's resolution; at least the two
  // edges, as the trapezoid sum divides by m - 1.
  const int m = std::max(static_cast<int>(windowLength * sliceWidth * samplingInterval) + 1, 2);
  czt.reset(new ChirpZ(windowLength, 1 / samplingInterval, m, -sliceWidth / 2, sliceWidth / (m - 1), false));

  noisePower = 0;
  nofNoiseBlocks = 0;

  // Each slice from edge to edge at the trace's spacing; at least one point.
  const int slicePoints =
      tracePoints > 1 ? static_cast<int>(sliceWidth / (channelBandwidth / (tracePoints - 1))) + 1 : 1;
  nofTracePoints = slicePoints;

  // A one-point trace is the middle of a three-point plan (see the base).
  VecReal64 stepCenters, stepBandwidths;
  VecInt32 stepLengths, stepPoints;
  double effectiveRbw = 0;
  spectrum.Init(stepCenters, stepBandwidths, stepLengths, stepPoints, effectiveRbw, sliceWidth, 5e7, rbw,
                WINDOW_GAUSS, slicePoints > 1 ? slicePoints : 3, 0.99 / samplingInterval, 1 / samplingInterval, 0,
                DETECTOR_MAXIMUM, false);
  spectrum.SetUnit(POWER_UNIT_LINEAR);
  spectrumLength = stepLengths[0];
  acquisitionLength = std::max(windowLength, spectrumLength);

  sliceHistories.resize(nofSlices);

  sliceCentersOut = sliceCenters;
  acquisitionLengthOut = acquisitionLength;
  sliceWidthOut = sliceWidth;
  slicePointsOut = slicePoints;
}

float ACLRMultiAcq::RRCFreqResponse(float frequency, float rate, float alpha) {
  const float a = std::fabs(frequency);
  const float flat = (1 - alpha) * rate / 2;
  if (a <= flat) return 1;
  if (a >= (1 + alpha) * rate / 2) return 0;
  return std::sqrt((1 + std::cos(static_cast<float>(M_PI) * (a - flat) / (alpha * rate))) / 2);
}

void ACLRMultiAcq::FreqDomainFiltering(VecCplx32& out, const VecCplx32& in, float samplingRate,
                                       FIRFilterTypeTag type, float rate, float alpha, float sliceCenter) {
  if (type != ROOT_NYQUIST) {
    out = in;
    return;
  }
  dft->Forward(m_binSpectrum, in);
  const int e = m_binSpectrum.GetSize();
  const float df = samplingRate / e;
  const int h = (e + 1) / 2;
  // Bin i lies at i df from the slice centre, the upper half at (i - e) df.
  for (int i = 0; i < e; ++i) {
    const int k = i < h ? i : i - e;
    const float weight = RRCFreqResponse(sliceCenter + k * df, rate, alpha);
    m_binSpectrum[i] = {m_binSpectrum[i].re * weight, m_binSpectrum[i].im * weight};
  }
  dft->Inverse(out, m_binSpectrum);
}

float ACLRMultiAcq::ComputeSlicePower(const VecCplx32& block, int slice) {
  const float fs = 1 / samplingInterval;
  MathUtils::Copy(m_slice, windowLength, block, 0);
  FreqDomainFiltering(m_filtered, m_slice, fs, filterType, symbolRate, rollOff, sliceCenters[slice]);
  window->Apply(m_filtered);
  return ComputeBandLimitedPower(m_filtered, fs, sliceWidth, impedance, czt.get()) / windowFactor;
}

ReturnState ACLRMultiAcq::AddData(const VecCplx32* blocks) {
  for (int s = 0; s < nofSlices; ++s)
    if (blocks[s].GetSize() < acquisitionLength) return RETURN_STATE_BAD_INPUT;
  // Sizes compared unsigned: a negative depth never drops.
  if (nofSlices > 0 && sliceHistories[0].size() > static_cast<unsigned>(nofAverages))
    for (std::list<VecCplx32>& history : sliceHistories) history.pop_front();
  for (int s = 0; s < nofSlices; ++s) sliceHistories[s].push_back(blocks[s]);
  return RETURN_STATE_FINISHED;
}

ReturnState ACLRMultiAcq::SetNoiseVector(const VecCplx32* noise) {
  const int length = acquisitionLength;
  if (nofSlices == 0 || length <= 0) return RETURN_STATE_BAD_INPUT;
  const int blocks = noise[0].GetSize() / length;
  if (blocks == 0) return RETURN_STATE_BAD_INPUT;
  for (int s = 1; s < nofSlices; ++s)
    if (noise[s].GetSize() / length != blocks) return RETURN_STATE_BAD_INPUT;
  double sum = 0;
  for (int s = 0; s < nofSlices; ++s)
    for (int k = 0; k < blocks; ++k) {
      MathUtils::Copy(m_noiseBlock, length, noise[s], k * length);
      sum += ComputeSlicePower(m_noiseBlock, s);
    }
  noisePower = static_cast<float>((nofNoiseBlocks * static_cast<double>(noisePower) + sum) / (nofNoiseBlocks + blocks));
  nofNoiseBlocks += blocks;
  return RETURN_STATE_FINISHED;
}

float ACLRMultiAcq::GetPower(VecReal32* spectra) {
  double total = 0;
  for (int s = 0; s < nofSlices; ++s) {
    const std::list<VecCplx32>& history = sliceHistories[s];
    if (history.empty()) SORREL_THROW(SORREL_DIVIDE_BY_ZERO);
    double slice = 0;
    for (const VecCplx32& block : history) slice += ComputeSlicePower(block, s);
    total += slice / static_cast<double>(history.size());
  }
  GetSpectrum(spectra);
  const float measured = static_cast<float>(total);
  return std::max(measured - noisePower, kMinimumPowerRatio * measured);
}

void ACLRMultiAcq::GetSpectrum(VecReal32* spectra) {
  for (int s = 0; s < nofSlices; ++s) {
    const std::list<VecCplx32>& history = sliceHistories[s];
    m_traceSum.Create(nofTracePoints);
    m_traceSum.SetZero();
    for (const VecCplx32& block : history) {
      ComputeSingleSpectrumTrace(m_trace, block);
      m_traceSum.Add(m_trace);
    }
    m_traceSum.Div(static_cast<float>(history.size()));
    UnitConversion::Watt2dBm(spectra[s], m_traceSum);
  }
}

}  // namespace Sorrel
