// The 1xEV-DO analysis state, the analysis call's common steps and the
// getters' checks and scalar results.

#include "evdo_analysis.h"

#include <cmath>

#include "forward_pn_table.h"
#include "fsp/shared/cdma/conditioning.h"
#include "links.h"
#include "record_access.h"
#include "reverse_pilot_to_code.h"
#include "reverse_scrambling.h"

namespace qvfsp1xevdo {

namespace {

// The filtered record P-fold interpolated: 3145728 samples per component at
// most, in the library's static storage.
double interpolatedI[kInterpolatedCapacity];
double interpolatedQ[kInterpolatedCapacity];

constexpr uint32_t kMaskHighBits = 0x3FF;

}  // namespace

void EvDoAnalysis::Reset() {
  settings_ = EvDoSettings{};
  last_ = AnalysisValues{};
  rememberedPn_ = -1;
}

int32_t EvDoAnalysis::SetLongCodeMask(uint32_t ui1, uint32_t ui2, uint32_t uq1, uint32_t uq2) {
  const uint64_t maskI = (uint64_t(ui1 & kMaskHighBits) << 32) | ui2;
  const uint64_t maskQ = (uint64_t(uq1 & kMaskHighBits) << 32) | uq2;
  if (maskI != settings_.longCodeMaskI || maskQ != settings_.longCodeMaskQ) {
    settings_.longCodeMaskI = maskI;
    settings_.longCodeMaskQ = maskQ;
    settings_.scramblingStale = true;
  }
  return 0;
}

int32_t EvDoAnalysis::SetDeviceMode(int32_t mode) {
  if (mode != int32_t(Link::Forward) && mode != int32_t(Link::Reverse)) return -1;
  settings_.deviceMode = mode;
  return 0;
}

int32_t EvDoAnalysis::SetIQSwap(int32_t n) {
  settings_.iqSwap = n;
  return 0;
}

int32_t EvDoAnalysis::SetPNOffset(int32_t n) {
  if (n < -1 || n > 511) return -1;
  settings_.pnOffset = n;
  return 0;
}

int32_t EvDoAnalysis::SetActiveChannelThreshold(double thresholdDb) {
  settings_.activeChannelThreshold = std::pow(10.0, thresholdDb / 10.0);
  return 0;
}

int32_t EvDoAnalysis::Analyze(double* iData, double* qData, int32_t nData, int32_t firstPos, int32_t triggerPos,
                              double timeStamp, const fsp::cdma::TraceLog& trace) {
  last_ = AnalysisValues{};
  interpolated_ = {};
  pilotReference_ = {};
  last_.samplingInterval = fsp::cdma::SamplingInterval();
  last_.chipPeriod = fsp::cdma::SymbolPeriod();
  trace.Line("evdoAnalyze:nd=%d,in=%e,pr=%e,md=%d", nData, last_.samplingInterval, last_.chipPeriod,
             settings_.deviceMode);
  last_.firstPos = firstPos;
  last_.triggerPos = triggerPos;
  last_.timeStamp = timeStamp;

  const double d = last_.chipPeriod / last_.samplingInterval;
  if (!(d >= 0.5)) return -1;
  if (iData == nullptr || qData == nullptr || nData < 1) return -1;
  last_.samplesPerChip = d;
  const int32_t n = AnalysedSamples(nData, d);
  const int32_t P = InterpolationFactor(d);
  last_.analysedSamples = n;
  last_.interpolation = P;

  const int32_t filtered = fsp::cdma::fspFilterBlocks(
      iData, qData, fsp::cdma::kApplyCorrection | fsp::cdma::kApplyFilters | fsp::cdma::kWriteBack, P, n,
      interpolatedI, interpolatedQ);
  if (filtered != 0) return -1;
  // A record shorter than the grid the first filtering set up was left as
  // it was: it holds no half slot to analyse.
  if (n < fsp::cdma::GridSize()) return 0;

  // The reverse link's scrambling table: at its first analysis, and again
  // after the masks changed.
  if (link() == Link::Reverse && (settings_.scramblingStale || !scrambling_)) {
    if (!scrambling_) scrambling_ = std::make_unique<ChipSignTable>();
    BuildReverseScrambling(settings_.longCodeMaskI, settings_.longCodeMaskQ, *scrambling_);
    settings_.scramblingStale = false;
    ++scramblingBuilds_;
  }

  const bool swapped = settings_.iqSwap == 0;
  interpolated_ = {swapped ? interpolatedQ : interpolatedI, swapped ? interpolatedI : interpolatedQ, n * P};
  const LinkInput input{swapped ? qData : iData,
                        swapped ? iData : qData,
                        n,
                        interpolated_,
                        settings_,
                        last_,
                        trace,
                        scrambling_.get(),
                        rememberedPn_};
  int32_t found;
  switch (link()) {
    case Link::Forward: found = AnalyzeForwardLink(input, records_); break;
    case Link::Reverse: found = AnalyzeReverseLink(input, records_); break;
    default: return -1;
  }
  if (found < 0) return -1;
  last_.halfSlots = found > kMaxHalfSlots ? kMaxHalfSlots : found;
  return last_.halfSlots;
}

const HalfSlotRecord* EvDoAnalysis::Record(int32_t halfSlot) const {
  return halfSlot >= 0 && halfSlot < last_.halfSlots ? &records_[halfSlot] : nullptr;
}

int32_t EvDoAnalysis::ChipOffset(int32_t halfSlot, double* chipOffset) const {
  const HalfSlotRecord* record = Record(halfSlot);
  if (record == nullptr || !(last_.chipPeriod > 0) || chipOffset == nullptr) return -1;
  *chipOffset = record->position * last_.samplingInterval / last_.chipPeriod;
  return 0;
}

int32_t EvDoAnalysis::FrequencyError(int32_t halfSlot, double* freqError) const {
  const HalfSlotRecord* record = Record(halfSlot);
  if (record == nullptr || !(last_.chipPeriod > 0) || freqError == nullptr) return -1;
  const double hz = record->residualFrequency / (2.0 * M_PI * last_.chipPeriod);
  *freqError = settings_.iqSwap == 0 ? -hz : hz;
  return 0;
}

int32_t EvDoAnalysis::PhaseOffset(int32_t halfSlot, double* phaseOffset) const {
  const HalfSlotRecord* record = Record(halfSlot);
  if (record == nullptr || phaseOffset == nullptr) return -1;
  *phaseOffset = record->phase;
  return 0;
}

int32_t EvDoAnalysis::ChipAmplitude(int32_t halfSlot, double* amp) const {
  const HalfSlotRecord* record = Record(halfSlot);
  if (record == nullptr || amp == nullptr) return -1;
  *amp = record->peakChipAmplitude;
  return 0;
}

int32_t EvDoAnalysis::Tau(int32_t halfSlot, double delayCorrectionNs, double* tau) const {
  if (tau == nullptr) return -1;
  *tau = 0.0;
  const HalfSlotRecord* record = Record(halfSlot);
  if (record == nullptr || last_.triggerPos == -1) return -1;
  const double A = kChipsPerHalfSlot * last_.chipPeriod / last_.samplingInterval;  // samples per half slot
  const double B = last_.triggerPos - (last_.firstPos + record->position);
  const double k = std::floor(B / A + 0.5);
  *tau = (k * A - B) * last_.samplingInterval * 1e9 - delayCorrectionNs;
  return 0;
}

const HalfSlotRecord* EvDoAnalysis::ChannelRecord(ChannelGetter getter, int32_t halfSlot, int32_t type,
                                                  int32_t ch) const {
  const HalfSlotRecord* record = Record(halfSlot);
  if (record == nullptr || !AcceptsType(getter, link(), type) || !AcceptsCode(getter, link(), type, ch)) {
    return nullptr;
  }
  return record;
}

int32_t EvDoAnalysis::PilotToCode(int32_t halfSlot, int32_t type, int32_t ch, double* timeRef, double* phaseRef) {
  const HalfSlotRecord* record = ChannelRecord(ChannelGetter::PilotToCode, halfSlot, type, ch);
  if (record == nullptr || interpolated_.i == nullptr) return -1;
  const double d = last_.samplesPerChip;
  const RecordAccess access(interpolated_, last_);
  const PilotReader read = access.Reader();
  if (link() == Link::Reverse) {
    if (!scrambling_) return -1;
    if (pilotReference_.halfSlot != halfSlot) {
      PilotReference pilot{};
      if (MeasureReversePilotToCode(read, *scrambling_, *record, d, 20, 0, nullptr, pilot.start, pilot.phase) != 0)
        return -1;
      pilot.halfSlot = halfSlot;
      pilotReference_ = pilot;
    }
    double time = 0, phase = 0;
    // Type 20 gives the code's own position and angle, the others theirs
    // against the pilot's.
    const PilotReference* against = type == 20 ? nullptr : &pilotReference_;
    if (type == 20 && ch == 0) {
      time = pilotReference_.start, phase = pilotReference_.phase;
    } else if (MeasureReversePilotToCode(read, *scrambling_, *record, d, type, ch, against, time, phase) != 0) {
      return -1;
    }
    if (timeRef) *timeRef = time * last_.samplingInterval;
    if (phaseRef) *phaseRef = phase;
    return 0;
  }
  const ForwardPnTable& pn = ForwardPn();
  if (pilotReference_.halfSlot != halfSlot) {
    PilotReference pilot{};
    if (MeasurePilotToCode(read, pn, *record, d, 21, 0, pilot, pilot.start, pilot.phase) != 0) return -1;
    pilot.halfSlot = halfSlot;
    pilotReference_ = pilot;
  }
  double time = 0, phase = 0;
  if (type == 21) {
    time = pilotReference_.start, phase = pilotReference_.phase;
  } else if (MeasurePilotToCode(read, pn, *record, d, type, ch, pilotReference_, time, phase) != 0) {
    return -1;
  }
  if (timeRef) *timeRef = time * last_.samplingInterval;
  if (phaseRef) *phaseRef = phase;
  return 0;
}

}  // namespace qvfsp1xevdo
