// The analysis driver of the 802.11n library.

#include "analysis_driver.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "fsp/shared/wlan/iq_conditioning.h"
#include "fsp/shared/wlan/wlan_settings_rules.h"
#include "win/drives.h"

namespace fsp::s11n {

namespace {

using namespace fsp::wlan;

constexpr int32_t kBaseGuard = 256;
constexpr int32_t kShortestRawData = 512;
constexpr int32_t kLongestBlock = 32768;
constexpr int32_t kSplitBlock = 16384;
constexpr int32_t kMaxInterpolation = 16;
constexpr int32_t kPartialIterations = 100;
constexpr int32_t k40MHzBufferLength = 65536;

// The integer part of a value, saturated to the int32 range (0 for NaN).

// A word of a setup line: from p, past leading characters <= 32, up to the
// next character <= 32.
std::string NextWord(const char*& p) {
  while (*p != '\0' && static_cast<unsigned char>(*p) <= 32) ++p;
  const char* start = p;
  while (*p != '\0' && static_cast<unsigned char>(*p) > 32) ++p;
  return std::string(start, p);
}

}  // namespace

int32_t AnalysisDriver::Fail(const char* message) {
  state_.message.Set(message);
  return -1;
}

int32_t AnalysisDriver::Initialize() {
  if (initialised_) return 0;
  WlanMeasurementSelection& s = state_.selection;
  s.delayProfileResolution = 8;
  s.signalTypeMask = s.packetModeMask = s.guardIntervalMask = s.packetFormatMask = -1;
  s11ConditionerResetAll();
  for (int32_t c = 0; c < kMaxChannels; ++c) {
    conditioners_[size_t(c)] = s11ConditionerCreate();
    if (conditioners_[size_t(c)] < 0) return Fail("Initialize error");
  }
  stages_.BuildReferenceTables();
  initialised_ = true;
  return 0;
}

int32_t AnalysisDriver::ReadSetupFile() {
  const std::optional<std::string> path = win::MapDrivePath(kSetupFile);
  if (!path) return -1;
  FILE* file = std::fopen(path->c_str(), "r");
  if (file == nullptr) return -1;
  char line[255];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (line[0] == '#') continue;
    const char* p = line;
    const std::string key = NextWord(p);
    const std::string value = NextWord(p);
    if (key == "FrequencyOffset") {
      std::sscanf(value.c_str(), "%lg", &frequencyOffset_);
    } else if (key == "RateRatio") {
      std::sscanf(value.c_str(), "%lg", &rateRatio_);
    } else if (key == "TriggerDifference") {
      // Only values the setter accepts: the guard and the channel alignment
      // rely on the range.
      char* end = nullptr;
      errno = 0;
      const long d = std::strtol(value.c_str(), &end, 10);
      if (end != value.c_str() && errno == 0 && d >= 0 && d <= kMaxTriggerDifference)
        state_.triggerDifference = int32_t(d);
    }
    // "MagIsPE" is read by the original tool chain and has no effect; other keys are ignored.
  }
  std::fclose(file);
  return 0;
}

int32_t AnalysisDriver::DeriveRates() {
  const double Ts = state_.effective.samplingInterval;
  const double f = 1.0 / (rateRatio_ * Ts);
  const bool typeB = state_.effective.standardType == 'b';
  WlanDerivedRates& r = rates_;
  r.samplesPerChip = f / 11'000'000.0;
  r.samplesPer16_5MHz = f / 16'500'000.0;
  r.samplesPer40MHz = f / 40'000'000.0;
  r.chipPeriod = r.samplesPerChip * Ts;
  r.wholeSamplesPerChip = SaturatedIntegerPart(r.samplesPerChip);
  r.tailReserve = state_.effective.standardType == 'a' ? SaturatedIntegerPart(r.samplesPer40MHz * 320)
                                                       : SaturatedIntegerPart(r.samplesPerChip * 192);
  r.antennaTimeStep = r.samplesPer40MHz * 0.01;
  r.timeTolerance = r.samplesPer40MHz * 0.001 * Ts;
  r.minimumBurstRun = SaturatedIntegerPart(r.samplesPerChip * 8);
  const double perPeriod = typeB ? r.samplesPerChip : r.samplesPer40MHz;
  r.interpolation = std::min(SaturatedIntegerPart(32.0 / perPeriod), kMaxInterpolation);
  // Not-a-number rates (a rate ratio of the setup file that is no number) fail here too.
  if (!SamplingRateSuffices(r.samplesPerChip, 2.0 * r.samplesPer40MHz, state_.effective.standardType))
    return Fail(kSamplingRateTooLow);
  return 0;
}

void AnalysisDriver::ConditionChannel(int32_t channel) {
  double* re = callerI_[size_t(channel)];
  double* im = callerQ_[size_t(channel)];
  s11ConditionerProcess(conditioners_[size_t(channel)], re, im, kConditionCorrection | kConditionWriteBack, 0, n_,
                        nullptr, nullptr);
  ShiftFrequency(re, im, frequencyOffset_, state_.effective.samplingInterval, n_);
}

int32_t AnalysisDriver::AllocateWorkBuffers() {
  const int32_t L = rates_.interpolation;
  workLength_ = (int64_t(guard_) + kSplitBlock) * std::max(L, 1) * 2;
  state_.effective.workLength = int32_t(workLength_);
  return TakeWorkBuffers();
}

int32_t AnalysisDriver::TakeWorkBuffers() {
  for (int32_t c = 0; c < rxn_; ++c) {
    workI_[size_t(c)] = state_.arena.AllocArray<double>(size_t(workLength_));
    workQ_[size_t(c)] = state_.arena.AllocArray<double>(size_t(workLength_));
    if (workI_[size_t(c)] == nullptr || workQ_[size_t(c)] == nullptr) return -1;
  }
  buffer40I_ = state_.arena.AllocArray<double>(k40MHzBufferLength);
  buffer40Q_ = state_.arena.AllocArray<double>(k40MHzBufferLength);
  return buffer40I_ != nullptr && buffer40Q_ != nullptr ? 0 : -1;
}

void AnalysisDriver::RestoreLoadedResult() {
  continuing_ = false;
  const WlanEffectiveSettings& e = state_.effective;
  // A loaded result keeps its settings whatever the rates say: neither the
  // result nor a message of the derivation stands.
  const std::string before(state_.message.Text());
  DeriveRates();
  state_.message.Set(before);
  n_ = e.rawSampleCount;
  // The channel count indexes the per-channel arrays: kept inside 1 .. 4.
  rxn_ = std::clamp(e.rxChannels, 1, kMaxChannels);
  txn_ = e.txStreams;
  guard_ = kBaseGuard + (e.rxChannels > 1 ? state_.triggerDifference : 0);
  rawDataCount_ = n_ - 2 * guard_;
  workLength_ = std::max(e.workLength, 0);
  TakeWorkBuffers();
}

void AnalysisDriver::ClearResult() {
  continuing_ = false;
  state_.effective = state_.requested;
  rawDataCount_ = 0;
}

int32_t AnalysisDriver::Start(double* const* ipp, double* const* qpp, int32_t n, int32_t txn, int32_t rxn) {
  if (Initialize() != 0) return -1;
  ReadSetupFile();  // absent: the values stay
  n_ = n;
  rxn_ = rxn;
  txn_ = txn;
  for (int32_t c = 0; c < rxn; ++c) {
    callerI_[size_t(c)] = ipp[c];
    callerQ_[size_t(c)] = qpp[c];
  }
  if (state_.iqOffsetAdjustment != 0)
    for (int32_t c = 0; c < rxn; ++c) RemoveIqOffset(callerI_[size_t(c)], callerQ_[size_t(c)], n);

  WlanEffectiveSettings& e = state_.effective;
  e = state_.requested;
  e.rawSampleCount = n;
  if (!(e.rateRatio > 0)) e.rateRatio = 1.0;
  if (DeriveRates() != 0) return -1;

  guard_ = kBaseGuard + (rxn > 1 ? state_.triggerDifference : 0);
  if (int64_t(n) - 2 * int64_t(guard_) < kShortestRawData) return Fail("Too short data");
  rawDataCount_ = n - 2 * guard_;

  for (int32_t c = 0; c < rxn; ++c)
    if (s11ConditionerSetSamplingInterval(conditioners_[size_t(c)], e.samplingInterval) != 0)
      return Fail("Sampling interval error");
  for (int32_t c = 0; c < rxn; ++c) ConditionChannel(c);

  state_.arena.Reset();
  if (AllocateWorkBuffers() != 0) return Fail("Too Long data");
  for (int32_t c = 0; c < rxn; ++c)
    if (!stages_.BuildBurstMask(*this, c)) return Fail("Too Long data");

  position_ = guard_;
  analysisEnd_ = n - guard_;
  e.segmentCount = e.packetCount = 0;
  e.rxChannels = rxn;
  e.txStreams = txn;
  WlanMeasurementSelection& s = state_.selection;
  s.segmentNumber = 0;
  s.packetNumber = -1;
  s.rxChannel = s.txStream = 0;
  stages_.StartRecord(*this);
  tooLong_ = alignBlock_ = false;
  continuing_ = true;
  return 0;
}

bool AnalysisDriver::InterpolateBlock(int32_t position, int32_t length) {
  const int32_t L = rates_.interpolation;
  // The record, or the interpolated block with its guard on either side.
  workingFirst_ = L <= 1 ? 0 : -int64_t(L) * guard_;
  workingEnd_ = L <= 1 ? n_ : int64_t(L) * (length + guard_);
  for (int32_t c = 0; c < rxn_; ++c) {
    if (L <= 1) {
      workingI_[size_t(c)] = callerI_[size_t(c)];
      workingQ_[size_t(c)] = callerQ_[size_t(c)];
      continue;
    }
    const int32_t from = position - guard_;
    if (s11ConditionerProcess(conditioners_[size_t(c)], callerI_[size_t(c)] + from, callerQ_[size_t(c)] + from, 0, L,
                              length + 2 * guard_, workI_[size_t(c)], workQ_[size_t(c)]) != 0)
      return false;
    workingI_[size_t(c)] = workI_[size_t(c)] + int64_t(L) * guard_;
    workingQ_[size_t(c)] = workQ_[size_t(c)] + int64_t(L) * guard_;
  }
  return true;
}

int32_t AnalysisDriver::Run(double* const* ipp, double* const* qpp, int32_t n, int32_t txn, int32_t rxn,
                            int32_t partial) {
  if (partial < 0) {
    continuing_ = false;
    return 1;
  }
  if (rxn < 1 || rxn > kMaxChannels || ipp == nullptr || qpp == nullptr) return -1;
  for (int32_t c = 0; c < rxn; ++c)
    if (ipp[c] == nullptr || qpp[c] == nullptr) return -1;

  if (partial == 0 || !continuing_) {
    continuing_ = false;
    if (Start(ipp, qpp, n, txn, rxn) != 0) {
      continuing_ = false;
      return -1;
    }
  } else if (rxn != rxn_ || txn != txn_) {
    continuing_ = false;
    return Fail("The number of channels was changed");
  }

  state_.message.Set("");
  const int32_t segmentsAtEntry = stages_.SegmentCount();
  int32_t iterations = 0;
  while (position_ < analysisEnd_) {
    if (!tooLong_) {
      blockEnd_ = analysisEnd_;
      stages_.FindBlock(*this, position_, blockEnd_);
      if (rxn_ > 1) {
        stages_.ResetAlignment(*this);
        alignBlock_ = true;
      }
    }
    int32_t length = blockEnd_ - position_;
    if (length < 1) {
      position_ = blockEnd_ + 1;
    } else {
      tooLong_ = length > kLongestBlock;
      if (tooLong_) length = kSplitBlock;
      if (!InterpolateBlock(position_, length)) {
        continuing_ = false;
        return Fail("Analysis stoped. Too many symbols");
      }
      blockPosition_ = position_;
      blockLength_ = length;
      if (alignBlock_) {
        stages_.AlignChannels(*this);
        alignBlock_ = false;
      }
      const int32_t next = stages_.SearchBlock(*this, position_, length, tooLong_);
      state_.effective.segmentCount = stages_.SegmentCount();
      state_.effective.packetCount = stages_.PacketCount();
      if (next < 0) {
        continuing_ = false;
        return Fail("Analysis stoped. Too many symbols");
      }
      position_ = next;
    }
    ++iterations;
    if (partial != 0 && (stages_.SegmentCount() > segmentsAtEntry || iterations > kPartialIterations)) break;
  }

  const double Ts = state_.effective.samplingInterval;
  const double offset = state_.effective.timeOffset;
  state_.selection.areaStart = guard_ * Ts + offset;
  state_.selection.areaEnd = double(n_ - guard_) * Ts + offset;
  state_.selection.markerTime = offset;
  stages_.BuildMeasurementList(*this);

  if (partial != 0 && position_ < analysisEnd_) return 0;
  continuing_ = false;
  return 1;
}

}  // namespace fsp::s11n
