// The cdma2000 analysis state, the analysis call's common steps and the
// scalar getters.

#include "c2k_analysis.h"

#include <cmath>

#include "fsp/shared/cdma/conditioning.h"
#include "links.h"
#include "spreading_tables.h"

namespace qvfspc2k {

namespace {

// The filtered record P-fold interpolated, in the library's static storage.
double interpolatedI[kInterpolatedCapacity];
double interpolatedQ[kInterpolatedCapacity];

struct ModeRow {
  int32_t emin;
  int32_t emax;
};
constexpr ModeRow kModes[4] = {{0, 0}, {6, 6}, {1, 6}, {2, 7}};

// Samples per 64 chips: the grid of tau.
constexpr double kTauChips = 64.0;

}  // namespace

void C2kAnalysis::Reset() {
  settings_ = C2kSettings{};
  last_ = AnalysisValues{};
}

int32_t C2kAnalysis::SetDeviceMode(int32_t mode) {
  if (mode < 0 || mode > 3) return -1;
  settings_.deviceMode = mode;
  settings_.emin = kModes[mode].emin;
  settings_.emax = kModes[mode].emax;
  return 0;
}

int32_t C2kAnalysis::SetIQSwap(int32_t n) {
  settings_.iqSwap = n;
  return 0;
}

int32_t C2kAnalysis::SetPNOffset(int32_t pnOffset) {
  if (pnOffset < -1 || pnOffset >= 512) return -1;
  settings_.pnOffset = pnOffset;
  return 0;
}

int32_t C2kAnalysis::SetActiveChannelThreshold(double thresholdDb) {
  settings_.activeChannelThreshold = std::pow(10.0, thresholdDb / 10.0);
  return 0;
}

InterpolatedRecord C2kAnalysis::interpolated() const {
  const bool swapped = last_.swapped;
  return {swapped ? interpolatedQ : interpolatedI, swapped ? interpolatedI : interpolatedQ,
          last_.analysedSamples * last_.interpolation, last_.interpolation};
}

int32_t C2kAnalysis::Analyze(double* iData, double* qData, int32_t nData, int32_t firstPos, int32_t triggerPos,
                             double timeStamp, const fsp::cdma::TraceLog& trace) {
  NoteAnalysisMode(settings_.deviceMode, int32_t(DeviceMode::Reverse));
  last_ = AnalysisValues{};
  last_.timeStamp = timeStamp;
  last_.firstPos = firstPos;
  last_.triggerPos = triggerPos;
  last_.samplingInterval = fsp::cdma::SamplingInterval();
  last_.chipPeriod = fsp::cdma::SymbolPeriod();
  trace.Line("c2kAnalyze:nd=%d,in=%e,pr=%e,md=%d", nData, last_.samplingInterval, last_.chipPeriod,
             settings_.deviceMode);

  const double d = last_.chipPeriod / last_.samplingInterval;
  if (!(d >= 0.5) || !std::isfinite(d)) return -1;
  if (iData == nullptr || qData == nullptr || nData < 1) return -1;
  last_.samplesPerChip = d;
  const int32_t mode = settings_.deviceMode;
  const int32_t n = AnalysedSamples(nData, d, mode);
  const int32_t P = InterpolationFactor(d);
  last_.analysedSamples = n;
  last_.swapped = settings_.iqSwap == 0;

  int32_t filtered;
  if (mode == int32_t(DeviceMode::ChipLevel)) {
    filtered = fsp::cdma::fspFilterBlocks(iData, qData, fsp::cdma::kApplyCorrection | fsp::cdma::kWriteBack, 0, n,
                                          nullptr, nullptr);
    last_.interpolation = 0;
  } else {
    filtered = fsp::cdma::fspFilterBlocks(
        iData, qData, fsp::cdma::kApplyCorrection | fsp::cdma::kApplyFilters | fsp::cdma::kWriteBack, P, n,
        interpolatedI, interpolatedQ);
    last_.interpolation = P;
  }
  if (filtered != 0) return -1;
  // A record shorter than the grid the first filtering set up was left as
  // it was: it holds no PCG to analyse.
  if (n < fsp::cdma::GridSize()) return 0;

  const bool swapped = last_.swapped;
  const LinkInput input{swapped ? qData : iData, swapped ? iData : qData, n, interpolated(), settings_, last_, trace};
  int32_t found = 0;
  if (IsForward(mode)) found = AnalyzeForwardLink(input, records_);
  if (mode == int32_t(DeviceMode::Reverse)) found = AnalyzeReverseLink(input, records_);
  if (mode == int32_t(DeviceMode::ChipLevel)) found = AnalyzeChipLevel(input, records_);
  if (found < 0) return -1;
  last_.pcgs = found > kMaxPcgs ? kMaxPcgs : found;
  return last_.pcgs;
}

const PcgRecord* C2kAnalysis::Record(int32_t pcg) const {
  return pcg >= 0 && pcg < last_.pcgs ? &records_[pcg] : nullptr;
}

PcgRecord* C2kAnalysis::MutableRecord(int32_t pcg) {
  return pcg >= 0 && pcg < last_.pcgs ? &records_[pcg] : nullptr;
}

int32_t C2kAnalysis::ChipOffset(int32_t pcg, double* chipOffset) const {
  const PcgRecord* record = Record(pcg);
  if (record == nullptr || !(last_.chipPeriod > 0) || chipOffset == nullptr) return -1;
  *chipOffset = record->position * last_.samplingInterval / last_.chipPeriod;
  return 0;
}

int32_t C2kAnalysis::FrequencyError(int32_t pcg, double* freqError) const {
  const PcgRecord* record = Record(pcg);
  if (record == nullptr || !(last_.chipPeriod > 0) || freqError == nullptr) return -1;
  const double hz = record->residualFrequency / (2.0 * M_PI * last_.chipPeriod);
  *freqError = settings_.iqSwap == 0 ? -hz : hz;
  return 0;
}

int32_t C2kAnalysis::PhaseOffset(int32_t pcg, double* phaseOffset) const {
  const PcgRecord* record = Record(pcg);
  if (record == nullptr || phaseOffset == nullptr) return -1;
  *phaseOffset = record->phase;
  return 0;
}

int32_t C2kAnalysis::ChipAmplitude(int32_t pcg, double* amp) const {
  const PcgRecord* record = Record(pcg);
  if (record == nullptr || amp == nullptr) return -1;
  *amp = record->peakChipAmplitude;
  return 0;
}

int32_t C2kAnalysis::Tau(int32_t pcg, double delayCorrectionNs, double* tau) const {
  if (tau == nullptr) return -1;
  *tau = 0.0;
  const PcgRecord* record = Record(pcg);
  if (record == nullptr || last_.triggerPos == -1) return -1;
  const double A = kTauChips * last_.chipPeriod / last_.samplingInterval;
  const double B = last_.triggerPos - (last_.firstPos + record->position);
  const double k = std::floor(B / A + 0.5);
  *tau = (k * A - B) * last_.samplingInterval * 1e9 - delayCorrectionNs;
  return 0;
}

int32_t C2kAnalysis::SlotInfo(int32_t pcg, int32_t* info) const {
  const PcgRecord* record = Record(pcg);
  if (record == nullptr || info == nullptr) return -1;
  info[0] = record->valid ? 1 : 0;
  info[1] = record->pnIndex;
  info[2] = IsForward(settings_.deviceMode) ? settings_.pnOffset : 0;
  return 0;
}

}  // namespace qvfspc2k
