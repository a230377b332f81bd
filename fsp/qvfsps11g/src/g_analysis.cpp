// The analysis of the 802.11a/b/g library.

#include "g_analysis.h"

#include <algorithm>

#include "fsp/shared/wlan/channel_conditioner.h"
#include "fsp/shared/wlan/iq_conditioning.h"
#include "fsp/shared/wlan/wlan_settings_rules.h"

namespace fsp::s11g {

using namespace fsp::wlan;

namespace {

// The interpolated block with its guards: (16384 + 512) x 16 x 2 doubles per
// array, enough for the longest block of 32768 samples at L = 16.
constexpr size_t kWorkLength = size_t(GAnalysis::kSplitBlock + 2 * GAnalysis::kGuard) * GAnalysis::kMaxInterpolation * 2;
double workI[kWorkLength];
double workQ[kWorkLength];
// The same block without the input filter, for the OFDM receiver.
double ofdmWorkI[kWorkLength];
double ofdmWorkQ[kWorkLength];

// The input filter: a symbol rate of 24 MHz at rate ratio 1.
constexpr double kFilterPeriodPer20MHz = 0.8333333333333334;
constexpr double kFilterRollOff = 0.1;

}  // namespace

GRates DeriveRates(double samplingInterval, double rateRatio, int32_t standardType) {
  const double f = 1.0 / (samplingInterval * rateRatio);
  GRates r{};
  r.samplesPerChip = f / 11'000'000.0;
  r.samplesPer16_5MHz = f / 16'500'000.0;
  r.samplesPer20MHz = f / 20'000'000.0;
  r.chipPeriod = r.samplesPerChip * samplingInterval;
  r.wholeSamplesPerChip = SaturatedIntegerPart(r.samplesPerChip);
  r.tailReserve = standardType == 'a' ? SaturatedIntegerPart(r.samplesPer20MHz * 80) : SaturatedIntegerPart(r.samplesPerChip * 192);
  r.minimumBurstRun = SaturatedIntegerPart(8 * r.samplesPerChip);
  r.interpolation = std::min(SaturatedIntegerPart(32.0 / r.samplesPerChip), GAnalysis::kMaxInterpolation);
  return r;
}

int32_t GReceiverSet::SearchOfdmPreamble(WlanBlockSearch& search) {
  if (ofdm_.ShortTrainingSearch(search) < 0) return -1;
  return ofdm_.LongTrainingSearch(search) < 0 ? -1 : 0;
}

int32_t GReceiverSet::RunOfdmChain(int32_t start, int32_t end, bool, WlanPacketState& state) {
  const WlanSegment* current = state.currentSegment;
  if (current != nullptr && current->signalType == kOfdmLongTraining && current != ofdm_.Packet())
    ofdm_.SetPacket(current);
  return ofdm_.Chain(start, end, state);
}

GAnalysis::GAnalysis(GState& state)
    : state_(state),
      list_(state.arena, [this](const char* text) { state_.message.Set(text); }),
      search_(list_, noReceivers_),
      measurements_([this](const char* text) { state_.message.Set(text); }) {
  search_.SetReceivers(receivers_);
  search_.SetLongTrainingHeaders(true);
}

int32_t GAnalysis::Fail(const char* message) {
  state_.message.Set(message);
  return -1;
}

int32_t GAnalysis::Initialize() {
  if (initialised_) return 0;
  s11ConditionerResetAll();
  conditioner_ = s11ConditionerCreate();
  if (conditioner_ < 0) return Fail("Initialize error");
  ofdm_.Init();
  dsssTables_.Build();
  state_.selection.signalTypeMask = -1;
  initialised_ = true;
  return 0;
}

WlanMeasurementView GAnalysis::View() const {
  const GMeasurementSelection& s = state_.selection;
  const GSettings& e = state_.effective;
  WlanMeasurementView v{};
  v.standardType = e.standardType;
  v.signalTypeMask = s.signalTypeMask;
  v.packetModeMask = v.guardIntervalMask = v.packetFormatMask = v.spatialMappingMask = -1;
  v.txAntenna = 0;
  v.segmentNumber = s.segmentNumber;
  v.packetNumber = -1;
  v.normalizationFactor = s.normalizationFactor;
  v.markerCarrier = s.markerCarrier;
  v.markerTime = s.markerTime;
  v.areaStart = s.areaStart;
  v.areaEnd = s.areaEnd;
  v.samplingInterval = e.samplingInterval;
  v.timeOffset = e.timeOffset;
  v.timeTolerance = 0;
  v.chipPeriod = rates_.chipPeriod;
  v.carriers = state_.carriers.measured;
  v.carrierBins = 64;
  v.ofdm = nullptr;
  v.includeData = v.includePilots = 1;
  v.meanOfPowerAndPhase = true;
  v.shortTrainingEveryFourth = true;
  v.userNormalizationForSegment = true;
  v.carrierTimesForSelectedSegmentOnly = true;
  return v;
}

void GAnalysis::UpdateMeasurementList(bool force) {
  if (measurements_.Build(list_.Head(), View(), force)) state_.selection.segmentNumber = 0;
}

int32_t GAnalysis::Start(double* i, double* q, int32_t n) {
  if (Initialize() != 0) return -1;
  if (n < kFewestPoints) return Fail("Too few points");
  n_ = n;
  callerI_ = i;
  callerQ_ = q;

  GSettings& e = state_.effective;
  e = state_.requested;
  e.rawSampleCount = n;
  if (!(e.rateRatio > 0)) e.rateRatio = 1.0;
  if (!(e.samplingInterval > 0)) return Fail("Sampling interval error");
  rates_ = DeriveRates(e.samplingInterval, e.rateRatio, e.standardType);
  if (!SamplingRateSuffices(rates_.samplesPerChip, rates_.samplesPer20MHz, e.standardType))
    return Fail(kSamplingRateTooLow);
  rawDataCount_ = n - 2 * kGuard;

  const double ts = e.samplingInterval;
  if (s11ConditionerSetSamplingInterval(conditioner_, ts) != 0 ||
      s11ConditionerSetSymbolPeriod(conditioner_, rates_.samplesPer20MHz * ts * kFilterPeriodPer20MHz) != 0)
    return Fail("Sampling interval error");

  state_.arena.Reset();
  list_.Clear();
  measurements_.Clear();
  const double d = rates_.samplesPerChip / 2;
  const double window = 8 * rates_.samplesPerChip;
  if (state_.iqOffsetAdjustment != 0) {
    WlanBurstMask bursts{};
    if (!BuildBurstMask(i, q, n, d, window, state_.arena, bursts)) return Fail("Too Long data");
    RemoveQuietIqOffset(i, q, n, bursts, SaturatedIntegerPart(window), kFewestPoints);
    state_.arena.Reset();
  }

  // The input filter serves the DSSS/CCK/PBCC receiver. The OFDM receiver
  // reads the record on the 20 MHz grid without it: a 24 MHz filter cuts
  // the part of a packet's own spectrum beyond 10.8 MHz that the 20 MHz
  // grid folds onto its outer subcarriers, and spreads its symbol switching
  // into the FFT window, so that a clean packet would read neither its
  // tones nor its training fields exactly.
  const bool dsss = e.standardType != 'a';
  ofdmI_ = i;
  ofdmQ_ = q;
  int32_t flags = kConditionCorrection | kConditionWriteBack;
  if (dsss && state_.inputFilter != 0 && s11ConditionerSetFilter(conditioner_, "nyquist", kFilterRollOff) == 0) {
    flags |= kConditionFilter;
    if (e.standardType != 'b') {
      try {
        unfilteredI_.assign(i, i + n);
        unfilteredQ_.assign(q, q + n);
      } catch (...) {
        return Fail("Too Long data");
      }
      s11ConditionerProcess(conditioner_, unfilteredI_.data(), unfilteredQ_.data(),
                            kConditionCorrection | kConditionWriteBack, 0, n, nullptr, nullptr);
      ofdmI_ = unfilteredI_.data();
      ofdmQ_ = unfilteredQ_.data();
    }
  }
  s11ConditionerProcess(conditioner_, i, q, flags, 0, n, nullptr, nullptr);

  if (!BuildBurstMask(i, q, n, d, window, state_.arena, mask_)) return Fail("Too Long data");

  position_ = kGuard;
  analysisEnd_ = n - kGuard;
  e.segmentCount = 0;
  state_.selection.segmentNumber = 0;
  WlanPacketState& p = search_.PacketState();
  p = WlanPacketState{};
  p.expectedType = -1;
  p.fallbackType = e.defaultModulationType;
  p.autoDetect = e.autoDetect;
  search_.Configure(e.standardType, rates_.tailReserve, rates_.wholeSamplesPerChip);
  ofdm_.SetRate(rates_.samplesPer20MHz);
  ofdm_.SetFlatness(e.ofdmLtsFlatness != 0);
  ofdm_.SetSync(e.ofdmLtsSync != 0);
  ofdm_.SetFftPosition(e.ofdmFftPosition);
  dsss_.SetChipTime(rates_.samplesPerChip);
  tooLong_ = false;
  continuing_ = true;
  return 0;
}

bool GAnalysis::InterpolateBlock(int32_t position, int32_t length) {
  if (!InterpolateInto(callerI_, callerQ_, position, length, workI, workQ, resampler_)) return false;
  if (ofdmI_ == callerI_) {
    ofdmResampler_ = resampler_;
    return true;
  }
  return InterpolateInto(ofdmI_, ofdmQ_, position, length, ofdmWorkI, ofdmWorkQ, ofdmResampler_);
}

bool GAnalysis::InterpolateInto(double* i, double* q, int32_t position, int32_t length, double* outI,
                                double* outQ, WlanChannelResampler& resampler) {
  const int32_t L = rates_.interpolation;
  const double* wi = i;
  const double* wq = q;
  int64_t first = 0, end = n_;  // the record
  if (L > 1) {
    const int32_t from = position - kGuard;
    if (size_t(length + 2 * kGuard) * size_t(L) > kWorkLength ||
        s11ConditionerProcess(conditioner_, i + from, q + from, 0, L, length + 2 * kGuard, outI, outQ) != 0)
      return false;
    wi = outI + size_t(L) * kGuard;
    wq = outQ + size_t(L) * kGuard;
    // The interpolated block with its guard on either side.
    first = -int64_t(L) * kGuard;
    end = int64_t(L) * (length + kGuard);
  }
  resampler.SetBlock(L > 1 ? position : 0, L, 1, &wi, &wq, first, end);
  return true;
}

int32_t GAnalysis::SearchBlock(int32_t position, int32_t length, bool tooLong) {
  return search_.SearchBlock(position, position + length, 1, tooLong);
}

int32_t GAnalysis::Run(double* i, double* q, int32_t n, int32_t partial) {
  if (partial < 0) {
    continuing_ = false;
    return 1;
  }
  if (i == nullptr || q == nullptr) return -1;
  if (partial == 0 || !continuing_) {
    continuing_ = false;
    if (Start(i, q, n) != 0) {
      continuing_ = false;
      return -1;
    }
  }

  state_.message.Set("");
  while (position_ < analysisEnd_) {
    if (!tooLong_) {
      blockEnd_ = analysisEnd_;
      FindBlock(mask_, rates_.minimumBurstRun, position_, blockEnd_);
      WlanPacketState& p = search_.PacketState();
      p.expectedType = p.fallbackType;
      p.lengthField = p.remainingSymbols = -1;
      p.currentSegment = nullptr;
      ofdm_.SetPacket(nullptr);
    }
    int32_t length = blockEnd_ - position_;
    if (length < 1) {
      position_ = blockEnd_ + 1;
    } else {
      tooLong_ = length > kLongestBlock;
      if (tooLong_) length = kSplitBlock;
      if (!InterpolateBlock(position_, length)) {
        continuing_ = false;
        return -1;
      }
      const int32_t next = SearchBlock(position_, length, tooLong_);
      state_.effective.segmentCount = list_.Count();
      if (next < 0) {
        continuing_ = false;
        return -1;
      }
      position_ = next;
    }
    if (partial != 0) break;
  }

  const double ts = state_.effective.samplingInterval;
  const double offset = state_.effective.timeOffset;
  state_.selection.markerTime = offset;
  state_.selection.areaStart = kGuard * ts + offset;
  state_.selection.areaEnd = double(n_ - kGuard) * ts + offset;
  UpdateMeasurementList(true);

  if (partial != 0 && position_ < analysisEnd_) return 0;
  continuing_ = false;
  return 1;
}

void GAnalysis::RestoreLoadedResult() {
  continuing_ = false;
  const GSettings& e = state_.effective;
  rates_ = DeriveRates(e.samplingInterval, e.rateRatio, e.standardType);
  n_ = e.rawSampleCount;
  rawDataCount_ = n_ - 2 * kGuard;
}

void GAnalysis::ClearResult() {
  continuing_ = false;
  state_.effective = state_.requested;
  rawDataCount_ = 0;
  measurements_.Clear();
  state_.selection.areaStart = state_.selection.areaEnd = 0;
}

}  // namespace fsp::s11g
