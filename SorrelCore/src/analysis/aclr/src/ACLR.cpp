#include "sorrel/ACLR.h"

#include "sorrel/MathUtils.h"

#include <algorithm>

namespace Sorrel {

namespace {

// Faults of Init carry this source and the line of their check.
constexpr const char* kSource = "SorrelCore/src/analysis/aclr/ACLR";
constexpr int kBandwidthLine = 195;
constexpr int kSpanStartLine = 200;
constexpr int kSpanStopLine = 205;
constexpr int kTableLine = 190;

[[noreturn]] void Fail(SorrelErrorCodeTag code, int line) {
  throw SorrelException{code, SorrelErrorMessage(code), kSource, line};
}

// Entries first .. first + count - 1 of a channel column.
template <typename V>
V Slice(const V& column, int first, int count) {
  V part;
  part.Create(count);
  for (int i = 0; i < count; ++i) part[i] = column[first + i];
  return part;
}

VecReal32 OneReal(float value) {
  VecReal32 v(1);
  v[0] = value;
  return v;
}

}  // namespace

ACLR::ACLR() : nofSteps(0), nofChannels(0), nofTracePoints(0) {}

ACLR::~ACLR() = default;

int ACLR::Init(VecReal32& tuningFrequencies, VecInt32& pointsPerStep, const VecReal32& centers,
               const VecReal32& bandwidths, const VecReal32& rbws, const FIRFilterTypeTag* filterTypes,
               const VecReal32& filterSymbolRates, const VecReal32& filterRollOffs, const VecInt16& types,
               float samplingInterval, float maxBandwidth, float start, float stop, int tracePoints,
               int nofAverages, float /*referenceImpedance*/) {
  steps.clear();
  nofSteps = 0;
  stepChannels.Resize(0);
  stepPoints.Resize(0);
  nofTracePoints = tracePoints;
  nofChannels = centers.GetSize();

  const int n = nofChannels;
  if (n == 0 || types.GetSize() != n || tracePoints < 2) Fail(SORREL_INVALID_INPUT_PARAMETER, kTableLine);
  for (int i = 0; i < n; ++i)
    if (types[i] < 0 || types[i] > 2) Fail(SORREL_INVALID_INPUT_PARAMETER, kTableLine);
  for (int i = 0; i < n; ++i)
    if (static_cast<double>(bandwidths[i]) + 5.25 * rbws[i] > maxBandwidth)
      Fail(SORREL_CHANNEL_BANDWIDTH_TOO_LARGE, kBandwidthLine);
  if (start > centers[0] - bandwidths[0] / 2) Fail(SORREL_SPAN_TOO_SMALL, kSpanStartLine);
  if (stop < centers[n - 1] + bandwidths[n - 1] / 2) Fail(SORREL_SPAN_TOO_SMALL, kSpanStopLine);

  std::list<TuningInfoTag> tunings;
  std::list<BandInfoTag> bands;
  TunigAlgorithm(tunings, bands, centers, bandwidths, rbws, filterRollOffs, types, maxBandwidth, start, stop,
                 tracePoints);

  const int count = static_cast<int>(tunings.size());
  VecInt32 channels, points;
  VecReal32 frequencies(count);
  channels.Create(count);
  points.Create(count);
  int k = 0, planned = 0;
  for (const TuningInfoTag& t : tunings) {
    channels[k] = t.nofChannels;
    points[k] = t.lastIndex - t.firstIndex + 1;
    frequencies[k] = t.frequency;
    planned += t.nofChannels;
    ++k;
  }
  // Every channel must be measured by exactly one step.
  if (planned != n) Fail(SORREL_INVALID_INPUT_PARAMETER, kTableLine);

  std::vector<ACLRSingleAcq> planSteps(count);
  int longest = 0, first = 0;
  k = 0;
  for (const TuningInfoTag& t : tunings) {
    const float traceStart = t.coverLo - t.frequency;
    const float traceStop = t.coverHi - t.frequency;
    int length = 0;
    if (channels[k] == 0) {
      const FIRFilterTypeTag none = FILTER_NONE;
      VecInt16 spectrumOnly;
      spectrumOnly.Create(1);
      spectrumOnly[0] = 2;
      length = planSteps[k].SetParameters(OneReal(0), OneReal(0), OneReal(rbws.Min()), &none, OneReal(0),
                                          OneReal(0), spectrumOnly, traceStart, traceStop, points[k],
                                          samplingInterval, nofAverages, 50.0f);
    } else {
      VecReal32 offsets = Slice(centers, first, channels[k]);
      offsets.Sub(t.frequency);
      length = planSteps[k].SetParameters(offsets, Slice(bandwidths, first, channels[k]),
                                          Slice(rbws, first, channels[k]), filterTypes + first,
                                          Slice(filterSymbolRates, first, channels[k]),
                                          Slice(filterRollOffs, first, channels[k]), Slice(types, first, channels[k]),
                                          traceStart, traceStop, points[k], samplingInterval, nofAverages, 50.0f);
      first += channels[k];
    }
    longest = std::max(longest, length);
    ++k;
  }

  steps = std::move(planSteps);
  nofSteps = count;
  stepChannels = channels;
  stepPoints = points;
  tuningFrequencies = frequencies;
  pointsPerStep = points;
  return longest;
}

void ACLR::SetNofAverages(int nofAverages) {
  for (ACLRSingleAcq& step : steps) step.SetNofAverages(nofAverages);
}

ReturnState ACLR::SetNoiseVector(const VecCplx32& noise, int step) {
  if (!ValidStep(step)) return RETURN_STATE_BAD_INPUT;
  return steps[step].SetNoiseVector(noise);
}

ReturnState ACLR::AddData(bool& averagesComplete, const VecCplx32& block, int step) {
  if (!ValidStep(step)) return RETURN_STATE_BAD_INPUT;
  return steps[step].AddData(averagesComplete, block);
}

void ACLR::ClearAveragedResults() {
  for (ACLRSingleAcq& step : steps) step.ClearAveragedResults();
}

void ACLR::GetPower(VecReal32& power) {
  power.Create(nofChannels);
  VecReal32 part;
  int filled = 0;
  for (int k = 0; k < nofSteps; ++k) {
    if (stepChannels[k] == 0) continue;
    steps[k].GetPower(part);
    MathUtils::Copy(power, filled, stepChannels[k], part, 0);
    filled += stepChannels[k];
  }
}

void ACLR::GetPower(VecReal32& power, VecReal32& spectrum) {
  power.Create(nofChannels);
  spectrum.Create(nofTracePoints);
  VecReal32 part, trace;
  int filled = 0, points = 0;
  bool traceComplete = true;
  for (int k = 0; k < nofSteps; ++k) {
    steps[k].GetPower(part, trace);
    if (stepChannels[k] > 0) {
      MathUtils::Copy(power, filled, stepChannels[k], part, 0);
      filled += stepChannels[k];
    }
    // A step without a trace yet ends the stitched trace.
    if (traceComplete && trace.GetSize() == 0) traceComplete = false;
    if (traceComplete) {
      MathUtils::Copy(spectrum, points, stepPoints[k], trace, 0);
      points += stepPoints[k];
    }
  }
  spectrum.Resize(points);
}

void ACLR::GetSpectrum(VecReal32& spectrum) {
  spectrum.Create(nofTracePoints);
  VecReal32 trace;
  int points = 0;
  for (int k = 0; k < nofSteps; ++k) {
    steps[k].GetSpectrum(trace);
    if (trace.GetSize() == 0) break;
    MathUtils::Copy(spectrum, points, stepPoints[k], trace, 0);
    points += stepPoints[k];
  }
  spectrum.Resize(points);
}

void ACLR::GetSpectrum(VecReal32& spectrum, int step) {
  if (!ValidStep(step)) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  steps[step].GetSpectrum(spectrum);
}

}  // namespace Sorrel
