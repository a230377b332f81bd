// The exports of qvfspRFID.so: each runs through the guarded entry and
// forwards to the settings record, the filter front, the analysis driver or
// the result store.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "conditioning/conditioning.h"
#include "qvfspRFID/rfid_interface.h"
#include "rfid_driver.h"
#include "rfid_primitives.h"
#include "rfid_results.h"
#include "rfid_settings.h"
#include "tavik/c_export.h"

TAVIK_DECLARE_C_EXPORTS(QVFSPRFID_INTERFACE)

using namespace fsp::rfid;

namespace {


RfidSettings& Settings() { return rfidSettings(); }

template <typename... Pointers>
bool Given(Pointers*... pointers) {
  return ((pointers != nullptr) && ...);
}

// A name setter: the table's code (or -1) into the field; -1 for a name
// outside the table.
int32_t StoreCode(int32_t& field, const RfidNameRow* table, const char* name) {
  field = rfidFindCode(table, name);
  return field >= 0 ? 0 : -1;
}

// Copies at most n of count values into out, each times scale; the stored
// count, or 0 for n < 1.
template <typename T>
int32_t CopyResult(const T* values, int32_t count, T* out, int32_t n, T scale = T{1}) {
  if (n < 1) return 0;
  if (out != nullptr) {
    const int32_t copied = std::clamp(count, 0, n);
    for (int32_t k = 0; k < copied; ++k) out[k] = values[k] * scale;
  }
  return count;
}

// The symbol-centre and burst I/Q getters: iref and qref are not written.
int32_t CopyIQ(const double* i, const double* q, int32_t count, double* idata, double* qdata, int32_t n) {
  CopyResult(i, count, idata, n);
  return CopyResult(q, count, qdata, n);
}

bool LevelsUnscaled() {
  const RfidSettings& s = Settings();
  return s.standard == kStd18000_7 || (s.standard == kStdManual && s.modulation == kModFsk);
}

}  // namespace

// --- Analysis ---

TAVIK_C_EXPORT int32_t fspRFIDAnalyze(double* idata, double* qdata, double* iref, double* qref, int32_t n) {
  return tavik::GuardedStatus([&] { return rfidAnalyze(Settings(), idata, qdata, iref, qref, n); });
}

TAVIK_C_EXPORT int32_t fspSetCancelButton() {
  return tavik::GuardedStatus([&] {
    RfidSettings& s = Settings();
    s.cancel.store(1);
    s.overlapOffset.store(0);
    s.overlapStatus.store(0);
    return 0;
  });
}

// --- Setters ---

TAVIK_C_EXPORT int32_t fspSetModulationType(const char* name) {
  return tavik::GuardedStatus([&] { return StoreCode(Settings().modulation, kRfidModulations, name); });
}

TAVIK_C_EXPORT int32_t fspSetStandardLink(const char* standard, const char* link) {
  return tavik::GuardedStatus([&] {
    if (StoreCode(Settings().standard, kRfidStandards, standard) != 0) return -1;
    return StoreCode(Settings().link, kRfidLinks, link);
  });
}

TAVIK_C_EXPORT int32_t fspSetDecodingFormat(const char* name) {
  return tavik::GuardedStatus([&] {
    RfidSettings& s = Settings();
    s.millerM = 0;
    if (StoreCode(s.format, kRfidFormats, name) != 0) return -1;
    s.millerM = rfidMillerOfFormat(s.format);
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetRiseFallThresh(double low, double high) {
  return tavik::GuardedStatus([&] { return rfidSetThresholds(Settings(), low, high); });
}

TAVIK_C_EXPORT int32_t fspSetEnvelopeRiseFallThresh(double low, double mid, double high) {
  return tavik::GuardedStatus([&] { return rfidSetEnvelopeThresholds(Settings(), low, mid, high); });
}

TAVIK_C_EXPORT int32_t fspSetSamplingInterval(double interval) {
  return tavik::GuardedStatus([&] {
    if (!(interval > 0.0) || !std::isfinite(interval)) return -1;
    fsp::fspStoreSamplingInterval(interval);
    Settings().samplingInterval = interval;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetSymbolRate(double rate) {
  return tavik::GuardedStatus([&] {
    if (!(rate > 0.0) || !std::isfinite(rate)) return -1;
    fsp::fspStoreSymbolRate(rate);
    Settings().symbolPeriod = 1.0 / rate;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetTariTime(double tari) {
  return tavik::GuardedStatus([&] {
    if (!(tari > 0.0) || !std::isfinite(tari)) return -1;
    fsp::fspStoreSymbolRate(2.0 / tari);
    Settings().tari = tari;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetAnalysisWindow(int32_t start, int32_t length) {
  return tavik::GuardedStatus([&] {
    const int64_t end = int64_t{start} + length - 1;
    Settings().windowStart = start;
    Settings().windowEnd = static_cast<int32_t>(std::clamp<int64_t>(end, INT32_MIN, INT32_MAX));
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetCorrectionTable(const double* amplitudeDb, const double* phaseDeg, int32_t n) {
  return tavik::GuardedStatus([&] { return fsp::fspBuildFlatnessTable(amplitudeDb, phaseDeg, n); });
}

TAVIK_C_EXPORT int32_t fspSetMeasurementFilter(const char* name, double parameter) {
  return tavik::GuardedStatus([&] {
    if (rfidStoreFilterName(Settings().measurementFilter, name) != 0) return -1;
    Settings().filterParameter = parameter;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetReferenceFilter(const char* name, double parameter) {
  return tavik::GuardedStatus([&] {
    if (rfidStoreFilterName(Settings().referenceFilter, name) != 0) return -1;
    Settings().filterParameter = parameter;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetMaximumFrequencyError(double error) {
  return tavik::GuardedStatus([&] {
    Settings().maximumFrequencyError = error >= 0.0 ? error : 0.0;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetFrequencyError(double error) {
  return tavik::GuardedStatus([&] {
    Settings().frequencyError = 2.0 * std::numbers::pi * Settings().samplingInterval * error;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetOverSampleRatio(int32_t ratio) {
  return tavik::GuardedStatus([&] { return rfidSetOverSampleRatio(Settings(), ratio); });
}

TAVIK_C_EXPORT int32_t fspSetSettlingErrorWidth(double width) {
  return tavik::GuardedStatus([&] {
    Settings().settlingErrorWidth = width;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspSetAutoSymbolRate(const char* name) {
  return tavik::GuardedStatus([&] { return StoreCode(Settings().autoSymbolRate, kRfidOnOff, name); });
}

TAVIK_C_EXPORT int32_t fspSetAutoTariTime(const char* name) {
  return tavik::GuardedStatus([&] { return StoreCode(Settings().autoSymbolRate, kRfidOnOff, name); });
}

TAVIK_C_EXPORT int32_t fspSetPreamble(const char* name) {
  return tavik::GuardedStatus([&] { return StoreCode(Settings().preamble, kRfidPreamble, name); });
}

TAVIK_C_EXPORT int32_t fspSetSideBand(const char* name) {
  return tavik::GuardedStatus([&] { return StoreCode(Settings().sideBand, kRfidSideBands, name); });
}

// --- Burst getters ---

TAVIK_C_EXPORT int32_t fspGetBurstNum(int32_t* num) {
  return tavik::GuardedStatus([&] {
    if (!Given(num)) return -1;
    *num = Settings().burstCount;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetBurstWindow(int32_t index, double* offs, int32_t* start, int32_t* len) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !Given(offs, start, len)) return -1;
    *offs = Settings().samplingInterval * b->startOffset;
    *start = b->windowStart;
    *len = b->windowLength;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetEnvelopeNum(int32_t index, int32_t* num) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !Given(num)) return -1;
    *num = b->envelopeCount;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetEnvelopeWindow(int32_t bindex, int32_t eindex, int32_t* start, int32_t* len) {
  return tavik::GuardedStatus([&] {
    const RfidEnvelopeResult* e = rfidStoredEnvelope(bindex, eindex);
    if (e == nullptr || !Given(start, len)) return -1;
    *start = e->start;
    *len = e->length;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetEnvelopeRiseFallLevel(int32_t index, double* low, double* mid, double* high,
                                                   double* levela, double* levelb) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !Given(low, mid, high, levela, levelb)) return -1;
    double* outs[] = {low, mid, high, levela, levelb};
    for (int k = 0; k < 5; ++k) *outs[k] = LevelsUnscaled() ? b->levels[k] : rfidEnvelopeLevelScale(b->levels[k]);
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetEnvelopeRiseFallTime(int32_t bindex, int32_t eindex, int32_t pindex, int32_t* flag,
                                                  double* time) {
  return tavik::GuardedStatus([&] {
    const RfidEnvelopeResult* e = rfidStoredEnvelope(bindex, eindex);
    if (e == nullptr || pindex < 0 || pindex > 3 || !Given(flag, time)) return -1;
    *flag = e->rising[pindex];
    *time = e->riseFallTime[pindex];
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetEnvelopePauseTime(int32_t bindex, int32_t eindex, int32_t tindex, double* time) {
  return tavik::GuardedStatus([&] {
    const RfidEnvelopeResult* e = rfidStoredEnvelope(bindex, eindex);
    if (e == nullptr || tindex < 0 || tindex > 3 || !Given(time)) return -1;
    *time = e->pause[tindex];
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetEnvelopePulseWidth(int32_t bindex, int32_t eindex, double* onw, double* offw,
                                                double* duty) {
  return tavik::GuardedStatus([&] {
    const RfidEnvelopeResult* e = rfidStoredEnvelope(bindex, eindex);
    if (e == nullptr || !Given(onw, offw, duty)) return -1;
    *onw = e->onWidth;
    *offw = e->offWidth;
    *duty = e->duty;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetEnvelopeRipple(int32_t bindex, int32_t eindex, double* onr, double* offr) {
  return tavik::GuardedStatus([&] {
    const RfidEnvelopeResult* e = rfidStoredEnvelope(bindex, eindex);
    if (e == nullptr || !Given(onr, offr)) return -1;
    *onr = e->onRipple;
    *offr = e->offRipple;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetModulationDepth(int32_t index, double* depth, double* modIndex) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !Given(depth, modIndex)) return -1;
    *depth = b->modulationDepth;
    *modIndex = b->modulationIndex;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetFSKDevLinkType(int32_t index, double* dFreqDev, int32_t* nLinkType) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !Given(dFreqDev, nLinkType)) return -1;
    *dFreqDev = b->modulationDepth;
    *nLinkType = static_cast<int32_t>(b->modulationIndex);
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetDataLength(int32_t index) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !(b->samplesPerSymbol > 0.0)) return -1;
    return b->symbolCount;
  });
}

TAVIK_C_EXPORT int32_t fspGetSymbolIQ(int32_t index, double* idata, double* qdata, double*, double*, int32_t n) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr) return -1;
    return CopyIQ(b->symbolI, b->symbolQ, std::min(b->symbolCount, kMaxSymbols), idata, qdata, n);
  });
}

TAVIK_C_EXPORT int32_t fspGetDecodedBitLength(int32_t index) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !(b->samplesPerSymbol > 0.0)) return -1;
    return b->decodedBitCount;
  });
}

TAVIK_C_EXPORT int32_t fspGetDecodedBitTable(int32_t index, int32_t* bits, int32_t n) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr) return -1;
    return CopyResult(b->decodedBits, std::min(b->decodedBitCount, kMaxSymbols), bits, n);
  });
}

TAVIK_C_EXPORT int32_t fspGetPIEMarkerPosition(int32_t index, double* mip, int32_t n) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr) return -1;
    return CopyResult(b->markerPositions, std::min(b->decodedBitCount, kMaxSymbols), mip, n);
  });
}

TAVIK_C_EXPORT int32_t fspGetBurstDataIQLength(int32_t index) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || b->burstSampleCount <= 0) return -1;
    return b->burstSampleCount;
  });
}

TAVIK_C_EXPORT int32_t fspGetBurstDataIQ(int32_t index, double* idata, double* qdata, double*, double*, int32_t n) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr) return -1;
    return CopyIQ(b->burstI, b->burstQ, std::min(b->burstSampleCount, kMaxSamples), idata, qdata, n);
  });
}

TAVIK_C_EXPORT int32_t fspGetSubCarrierDataLength(int32_t index) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !(b->samplesPerSymbol > 0.0)) return -1;
    return b->subcarrierSymbolCount;
  });
}

TAVIK_C_EXPORT int32_t fspGetSubCarrierSymbolIQ(int32_t index, double* idata, double* qdata, double*, double*,
                                                int32_t n) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr) return -1;
    return CopyIQ(b->subcarrierSymbolI, b->subcarrierSymbolQ, std::min(b->subcarrierSymbolCount, kMaxSymbols), idata,
                  qdata, n);
  });
}

TAVIK_C_EXPORT int32_t fspGetSubCarrierBurstDataIQLength(int32_t index) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || b->subcarrierSampleCount <= 0) return -1;
    return b->subcarrierSampleCount;
  });
}

TAVIK_C_EXPORT int32_t fspGetSubCarrierBurstDataIQ(int32_t index, double* idata, double* qdata, double*, double*,
                                                   int32_t n) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr) return -1;
    return CopyIQ(b->subcarrierBurstI, b->subcarrierBurstQ, std::min(b->subcarrierSampleCount, kMaxSamples), idata,
                  qdata, n);
  });
}

TAVIK_C_EXPORT int32_t fspGetSymbolAmplitude(int32_t index, double* ret) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !Given(ret)) return -1;
    *ret = b->symbolAmplitude;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetFrequencyError(int32_t index, double* ret) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    const double ts = Settings().samplingInterval;
    if (b == nullptr || !Given(ret) || !(ts > 0.0)) return -1;
    *ret = -b->phaseStep / (2.0 * std::numbers::pi * ts);
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetFrequencyOffset(int32_t index, double* ret) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !Given(ret) || !(b->measuredSymbolPeriod > 0.0)) return -1;
    *ret = Settings().subcarrierCount * 0.5 / b->measuredSymbolPeriod;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetSubcarrierEVM(int32_t index, double* ret) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !Given(ret) || Settings().modulation != kModSubcarrierBpsk) return -1;
    *ret = b->subcarrierEvm;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetSymbolOffset(int32_t index, double* ret) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !Given(ret) || !(b->samplesPerSymbol > 0.0)) return -1;
    *ret = b->startOffset / b->samplesPerSymbol;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetOriginOffset(int32_t index, double* ioff, double* qoff) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !Given(ioff, qoff)) return -1;
    *ioff = b->originOffsetI;
    *qoff = b->originOffsetQ;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetPreambleWindow(int32_t index, int32_t* start, int32_t* len) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !Given(start, len)) return -1;
    *start = b->preambleStart;
    *len = b->preambleLength;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetAutoSymbolRate(int32_t index, double* rate) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !Given(rate) || !(b->measuredSymbolPeriod > 0.0)) return -1;
    *rate = 1.0 / b->measuredSymbolPeriod;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetAutoTariTime(int32_t index, double* data0, double* data1) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !Given(data0, data1) || !(b->autoData0 > 0.0 && b->autoData1 > 0.0)) return -1;
    *data0 = b->autoData0;
    *data1 = b->autoData1;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetSymbolJitterRMS(int32_t index, double* ret) {
  return tavik::GuardedStatus([&] {
    const RfidBurstResult* b = rfidStoredBurst(index);
    if (b == nullptr || !Given(ret) || !(b->samplesPerSymbol > 0.0)) return -1;
    *ret = b->symbolJitterRms;
    return 0;
  });
}

// --- Rise/fall getters ---

namespace {

// A rise/fall record that the last analysis counted.
const RfidRiseFallResult* CountedRiseFall(int32_t index) {
  return index < Settings().riseFallCount ? rfidStoredRiseFall(index) : nullptr;
}

}  // namespace

TAVIK_C_EXPORT int32_t fspGetRiseFallNum(int32_t* num) {
  return tavik::GuardedStatus([&] {
    if (!Given(num)) return -1;
    *num = Settings().riseFallCount;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetRiseFallTime(int32_t index, int32_t* flag, double* time) {
  return tavik::GuardedStatus([&] {
    const RfidRiseFallResult* r = CountedRiseFall(index);
    if (r == nullptr || !Given(flag, time)) return -1;
    *flag = r->rising;
    *time = r->time;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetOverShoot(int32_t index, double* overshoot) {
  return tavik::GuardedStatus([&] {
    const RfidRiseFallResult* r = CountedRiseFall(index);
    if (r == nullptr || !Given(overshoot)) return -1;
    *overshoot = r->overshoot;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetUnderShoot(int32_t index, double* undershoot) {
  return tavik::GuardedStatus([&] {
    const RfidRiseFallResult* r = CountedRiseFall(index);
    if (r == nullptr || !Given(undershoot)) return -1;
    *undershoot = r->undershoot;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetSignalLevelWhenOff(int32_t index, double* offlevel) {
  return tavik::GuardedStatus([&] {
    const RfidRiseFallResult* r = CountedRiseFall(index);
    if (r == nullptr || !Given(offlevel)) return -1;
    *offlevel = r->levelWhenOff;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetRiseFallWindow(int32_t index, double* offs, int32_t* start, int32_t* len) {
  return tavik::GuardedStatus([&] {
    const RfidRiseFallResult* r = rfidStoredRiseFall(index);
    if (r == nullptr || !Given(offs, start, len)) return -1;
    *offs = Settings().samplingInterval * r->offset;
    *start = r->windowStart;
    *len = r->windowLength;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetRiseFallLevel(int32_t index, double* low, double* high, double* on) {
  return tavik::GuardedStatus([&] {
    const RfidRiseFallResult* r = rfidStoredRiseFall(index);
    if (r == nullptr || !Given(low, high, on)) return -1;
    *low = rfidPercentScale(r->lowLevel);
    *high = rfidPercentScale(r->highLevel);
    *on = rfidPercentScale(r->onLevel);
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetSettlingTime(int32_t index, double* time) {
  return tavik::GuardedStatus([&] {
    const RfidRiseFallResult* r = rfidStoredRiseFall(index);
    if (r == nullptr || !Given(time)) return -1;
    *time = r->settlingTime;
    return 0;
  });
}

TAVIK_C_EXPORT int32_t fspGetRiseFallDataPowerLength(int32_t index) {
  return tavik::GuardedStatus([&] {
    const RfidRiseFallResult* r = rfidStoredRiseFall(index);
    if (r == nullptr || r->powerCount <= 0) return -1;
    return r->powerCount;
  });
}

TAVIK_C_EXPORT int32_t fspGetRiseFallDataPower(int32_t index, double* mip, int32_t n) {
  return tavik::GuardedStatus([&] {
    const RfidRiseFallResult* r = rfidStoredRiseFall(index);
    if (r == nullptr) return -1;
    if (n < 1) return 0;
    if (r->powerCount < 1) return r->powerCount;
    return CopyResult(r->power, std::min(r->powerCount, kMaxPowerPoints), mip, n, rfidPercentScale(1.0));
  });
}

TAVIK_C_EXPORT int32_t fspGetOverlapOffset(int32_t* status, int32_t* offs) {
  return tavik::GuardedStatus([&] {
    if (!Given(status, offs)) return -1;
    *status = Settings().overlapStatus.load();
    *offs = Settings().overlapOffset.load();
    return 0;
  });
}

TAVIK_CHECK_C_EXPORTS(QVFSPRFID_INTERFACE)
