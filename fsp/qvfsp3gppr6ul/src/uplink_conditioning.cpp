// Uplink input conditioning and constellation window (see uplink_conditioning.h).

#include "uplink_conditioning.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fsp/iq_routines.h"
#include "uplink_build.h"
#include "uplink_codes.h"
#include "uplink_codewords.h"
#include "uplink_state.h"
#include "fsp/shared/wcdma/wcdma_fsp.h"

namespace fsp::uplink {

using fsp::wcdma::conditionSamples;
using fsp::wcdma::resampleChips;

namespace {

constexpr double kSmallestSamplesPerChip = 0.5;
constexpr double kDirectSourceSamplesPerChip = 16.0;  // from here on no interpolation
constexpr double kInterpolationTarget = 32.0;         // P R is about 32 samples per chip
constexpr int32_t kLargestPhases = 16;
constexpr double kSmallestMeanPower = 1e-10;
constexpr int32_t kWindowLead = 128;

struct SourceBuffers {
  int32_t samples;  // of the source at the input rate
  double i[kSourceCapacity];
  double q[kSourceCapacity];
};

SourceBuffers gSource;

UplinkWork& Work() { return uplinkState().work; }

}  // namespace

int32_t usableSamples(int32_t n) {
  const fsp::wcdma::FspSettings& fsp = fsp::wcdma::wcdmaFspSettings();
  Fsp3gppUlState& record = uplinkState().record;
  record.samplingInterval = fsp.samplingInterval;
  record.chipPeriod = fsp.chipPeriod;
  const double r = fsp.chipPeriod / fsp.samplingInterval;
  if (!(r >= kSmallestSamplesPerChip) || !std::isfinite(r)) return -1;
  if constexpr (kRelease99Of2004) {
    if (n <= kFewestRecordSamples) return -1;
    return std::min(n, kLongestRecordSamples);
  }
  const double chips = std::floor(n / r);
  if (chips < kShortestRecordChips) return -1;
  if (chips > kLongestRecordChips) return static_cast<int32_t>(r * kLongestRecordChips);
  return n;
}

int32_t conditionInput(double* i, double* q, int32_t n) {
  prepareCodeTables();
  codewords();
  const fsp::wcdma::FspSettings& fsp = fsp::wcdma::wcdmaFspSettings();
  UplinkWork& work = Work();
  const double r = fsp.chipPeriod / fsp.samplingInterval;
  work.samplesPerChip = r;
  int32_t phases = 0;
  if (kRelease99Of2004) {
    phases = std::clamp(static_cast<int32_t>(kInterpolationTarget / r), 1, kLargestPhases);
    work.sourceI = gSource.i;
    work.sourceQ = gSource.q;
  } else if (r >= kDirectSourceSamplesPerChip) {
    work.sourceI = i;
    work.sourceQ = q;
  } else {
    phases = static_cast<int32_t>(kInterpolationTarget / r);
    if (static_cast<int64_t>(n) * phases > kSourceCapacity) phases = kSourceCapacity / n;
    phases = std::min(phases, kLargestPhases);
    work.sourceI = gSource.i;
    work.sourceQ = gSource.q;
  }
  double* outI = phases > 0 ? gSource.i : nullptr;
  double* outQ = phases > 0 ? gSource.q : nullptr;
  work.frequencySearch = fsp.maximumFrequencyError > 0.0;
  work.presetPhaseStep = 0.0;
  if (work.frequencySearch) {
    if (conditionSamples(i, q, n, kFspACorrection | kFspAFilter | kFspAWriteBack, phases, outI, outQ) != 0)
      return -1;
  } else {
    if (conditionSamples(i, q, n, kFspACorrection | kFspAWriteBack, 0, nullptr, nullptr) != 0) return -1;
    work.presetPhaseStep = fsp.frequencyError * fsp.samplingInterval * 2.0 * std::numbers::pi;
    derotateIQ(i, q, 0.0, work.presetPhaseStep, n, i, q);
    if (conditionSamples(i, q, n, kFspAFilter | kFspAWriteBack, phases, outI, outQ) != 0) return -1;
  }
  work.phases = std::max(phases, 1);
  gSource.samples = n;
  work.meanPower = 0.0;
  if constexpr (!kRelease99Of2004) {
    double power = 0.0;
    for (int32_t k = 0; k < n; ++k) power += i[k] * i[k] + q[k] * q[k];
    // The older builds take the mean power as it is.
    work.meanPower = kChannelForm ? power / n : std::max(power / n, kSmallestMeanPower);
  }
  return 0;
}

int32_t sourceSamples() { return gSource.samples; }

bool chipStreamFits(double t, int32_t count) {
  if (!(t >= 0.0) || count < 1) return false;
  const double last = t + (count - 1) * Work().samplesPerChip;
  return last + 1.0 < gSource.samples;
}

void resampleStream(double t, int32_t count, double* outI, double* outQ) {
  const UplinkWork& work = Work();
  resampleChips(work.sourceI, work.sourceQ, t, work.samplesPerChip, work.phases, count, outI, outQ);
}

int32_t getConstellation(double* i, double* q, double offs, double phase, double ferr, int32_t len, int32_t n) {
  const Fsp3gppUlState& record = uplinkState().record;
  const double ts = record.samplingInterval;
  if (!(ts > 0.0) || i == nullptr || q == nullptr) return -1;
  const double r = record.chipPeriod / ts;
  Work().samplesPerChip = r;
  if (!(offs >= 0.0) || !std::isfinite(r)) return -1;
  const double o = offs * r;
  const double countSamples = std::floor(len * r);
  if (!(countSamples >= 1.0) || countSamples + kWindowLead > kSourceCapacity) return -1;
  const int32_t count = static_cast<int32_t>(countSamples);
  if (!(o < n)) return -1;
  const int32_t index = std::max(0, static_cast<int32_t>(o - kWindowLead));
  if (static_cast<int64_t>(n) < static_cast<int64_t>(index) + count + 2 * kWindowLead) return -1;
  if (conditionSamples(i + index, q + index, count + kWindowLead, kFspACorrection | kFspAFilter, 1, gSource.i,
                       gSource.q) != 0)
    return -1;
  const int32_t d = static_cast<int32_t>(o - index);
  const double step = ferr * ts * 2.0 * std::numbers::pi;
  const double angle = phase - (o - index - d) * step;
  derotateIQ(gSource.i + d, gSource.q + d, angle, step, count, i + index + d, q + index + d);
  return 0;
}

}  // namespace fsp::uplink
