// The four channel conditioners of a WLAN library and their filter shapes.

#include "fsp/shared/wlan/channel_conditioner.h"

#include "conditioning/fft_radix2.h"

namespace fsp::wlan {

namespace {

// Keeps a fixed set of conditioner records and runs sample blocks through their correction
// spectrum and filter. A caller gets an index from s11ConditionerCreate, sets rates, correction
// table and filter on it, and then calls s11ConditionerProcess. The filter depends on the ratio of
// symbol period to sampling interval, so processing refreshes it first. The records are shared by
// all callers, and nothing here locks them.
constexpr double kDefaultSamplingInterval = 1.953125e-08;  // 51.2 MHz
constexpr double kDefaultSymbolPeriod = 5e-08;             // 20 MHz

// The library's records: zero at load.
WlanChannelConditioner records[kConditionerCount];

// The Gaussian shape with BT <= 0 taken as 1e-10, so such a filter is built
// (as a near-impulse in frequency) rather than refused.
void ShapeGauss(double f, double bt, double* outRe, double* outIm) { fspShapeGauss(f, bt > 0 ? bt : 1e-10, outRe, outIm); }

// The framework's block loop and tables run on the library's double-precision slots.
void UseSlotTransforms() {
  // The choice of transform belongs to the framework and not to a record, so the entry points that
  // build or process make it again each time.
  fspUseTransform(fspFftSlotInPlace, fspFftSlotCopy);
  fspUseTransformSteps(fspFftSlotOrder, fspFftSlotOrderedInPlace);
}

// The defaults give 5e-08 / 1.953125e-08 = 2.56.
double SamplesPerSymbol(const WlanChannelConditioner& c) { return c.symbolPeriod / c.samplingInterval; }

int32_t SetRate(int32_t index, double seconds, double WlanChannelConditioner::*rate) {
  // Written as a negation so that NaN is refused along with zero and negative values.
  if (!(seconds > 0)) return -1;
  if (index < 0) {
    // A negative index sets free records too; since s11ConditionerCreate keeps positive rates, the
    // value also holds for conditioners created later.
    for (WlanChannelConditioner& c : records) c.*rate = seconds;
    return 0;
  }
  WlanChannelConditioner* c = s11ConditionerFind(index);
  if (c == nullptr) return -1;
  c->*rate = seconds;
  return 0;
}

}  // namespace

const FspFilterShapeEntry kWlanFilterShapes[] = {
    {"root nyquist", fspShapeRootNyquist, fspParameterIsNumber},
    {"nyquist", fspShapeNyquist, fspParameterIsNumber},
    {"gauss", ShapeGauss, fspParameterIsNumber},
    {nullptr, nullptr, nullptr},
};

void s11ConditionerResetAll() {
  UseSlotTransforms();
  // Only the flags are cleared, which frees the records; rates set earlier stay in place.
  for (WlanChannelConditioner& c : records) c.flags = 0;
}

int32_t s11ConditionerCreate() {
  UseSlotTransforms();
  for (int32_t i = 0; i < kConditionerCount; ++i) {
    WlanChannelConditioner& c = records[i];
    if (c.flags != 0) continue;
    // Plain assignment also drops a correction flag left by an earlier user. The lowest free index
    // is taken, and -1 means that none is free.
    c.flags = kConditionerInUse;
    c.ramp.length = 0;
    if (!(c.samplingInterval > 0)) c.samplingInterval = kDefaultSamplingInterval;
    if (!(c.symbolPeriod > 0)) c.symbolPeriod = kDefaultSymbolPeriod;
    return i;
  }
  return -1;
}

WlanChannelConditioner* s11ConditionerFind(int32_t index) {
  if (index < 0 || index >= kConditionerCount) return nullptr;
  WlanChannelConditioner& c = records[index];
  // A record that is not in use counts as not found, so the other entry points refuse its index.
  return (c.flags & kConditionerInUse) != 0 ? &c : nullptr;
}

int32_t s11ConditionerSetSamplingInterval(int32_t index, double seconds) {
  return SetRate(index, seconds, &WlanChannelConditioner::samplingInterval);
}

int32_t s11ConditionerSetSymbolPeriod(int32_t index, double seconds) {
  return SetRate(index, seconds, &WlanChannelConditioner::symbolPeriod);
}

int32_t s11ConditionerSetCorrectionTable(int32_t index, const double* amplitudeDb, const double* phaseDeg, int32_t n) {
  WlanChannelConditioner* c = s11ConditionerFind(index);
  if (c == nullptr) return -1;
  UseSlotTransforms();
  const int32_t built = WlanBuildCorrectionSpectrum(amplitudeDb, phaseDeg, n, c->ramp, c->correctionRe, c->correctionIm);
  if (built < 0) return -1;
  // A positive result turns the correction off and still counts as success; zero turns it on. A
  // failure leaves the flag as it was.
  if (built > 0) {
    c->flags &= ~kConditionerCorrectionEnabled;
    return 0;
  }
  c->flags |= kConditionerCorrectionEnabled;
  return 0;
}

int32_t s11ConditionerSetFilter(int32_t index, const char* name, double parameter) {
  WlanChannelConditioner* c = s11ConditionerFind(index);
  if (c == nullptr) return -1;
  UseSlotTransforms();
  const int32_t built =
      fspBuildFilterResponse(kWlanFilterShapes, name ? name : "", parameter, SamplesPerSymbol(*c), &c->filter);
  return built < 0 ? -1 : 0;
}

int32_t s11ConditionerProcess(int32_t index, double* re, double* im, int32_t flags, int32_t P, int32_t n,
                              double* outRe, double* outIm) {
  WlanChannelConditioner* c = s11ConditionerFind(index);
  if (c == nullptr) return -1;
  // Without write-back and with P below 1 there is nothing to do, which is not an error.
  if ((flags & kConditionWriteBack) == 0 && P < 1) return 0;
  UseSlotTransforms();
  // The rates may have changed since the filter was set, so its response is brought to the current
  // ratio before use.
  if (c->filter.shape != nullptr &&
      fspBuildFilterResponse(kWlanFilterShapes, nullptr, 0.0, SamplesPerSymbol(*c), &c->filter) < 0)
    return -1;
  const FspCorrectionSpectrum correction{c->correctionRe, c->correctionIm,
                                         (c->flags & kConditionerCorrectionEnabled) != 0};
  const FspFilterState* filter = (flags & kConditionFilter) != 0 ? &c->filter : nullptr;
  // Only the correction and write-back bits are passed on; the filter choice travels as the
  // pointer, null when not asked for.
  return fspOverlapProcessBlocks(re, im, flags & (kConditionCorrection | kConditionWriteBack), P, correction, filter,
                                 n, outRe, outIm);
}

}  // namespace fsp::wlan
