// The exports of qvfsps11n, each forwarding to the library's one
// WlanLibrary through the guarded entry. A failure that escapes gives -1.

#include <cstdint>

#include "qvfsps11n/qvfsps11n_interface.h"
#include "tavik/c_export.h"
#include "wlan_library.h"

namespace {

using fsp::s11n::WlanLibrary;

WlanLibrary& Library() {
  static WlanLibrary library;
  return library;
}

}  // namespace

#include "fsp/shared/wlan/s11_common_exports.inc"

// --- Settings of the analysis ---

TAVIK_C_EXPORT int32_t fspSetSamplingInterval(double interval) {
  return Guarded(kFailed, [&] { return Library().SetSamplingInterval(interval); });
}

TAVIK_C_EXPORT int32_t fspSetSymbolRate(double rate) {
  return Guarded(kFailed, [&] { return Library().SetSymbolRate(rate); });
}

// This build analyses 802.11n only: the standard type and the segment
// sizes (the four alias names below) have no effect.
TAVIK_C_EXPORT int32_t s11SetStandardType(int32_t) {
  return Guarded(kFailed, [] { return 0; });
}
TAVIK_C_EXPORT int32_t s11SetDSSSSegmentSize(int32_t) __attribute__((alias("s11SetStandardType")));
TAVIK_C_EXPORT int32_t s11SetCCKSegmentSize(int32_t) __attribute__((alias("s11SetStandardType")));
TAVIK_C_EXPORT int32_t s11SetPBCCSegmentSize(int32_t) __attribute__((alias("s11SetStandardType")));
TAVIK_C_EXPORT int32_t s11SetOFDMSegmentSize(int32_t) __attribute__((alias("s11SetStandardType")));

// --- Analysis ---

TAVIK_C_EXPORT int32_t s11Analyze(double* idata, double* qdata, int32_t n, int32_t partial) {
  return Guarded(kFailed, [&] { return Library().Analyze(&idata, &qdata, n, 1, 1, partial); });
}

TAVIK_C_EXPORT int32_t s11MimoAnalyze(double** ipp, double** qpp, int32_t len, int32_t txn, int32_t rxn) {
  return Guarded(kFailed, [&] { return Library().Analyze(ipp, qpp, len, txn, rxn, 0); });
}

TAVIK_C_EXPORT int32_t s11AnalyzeMimo(double** ipp, double** qpp, int32_t len, int32_t txn, int32_t rxn,
                                      int32_t partial) {
  return Guarded(kFailed, [&] { return Library().Analyze(ipp, qpp, len, txn, rxn, partial); });
}

// --- Getters of the analysis's settings ---

TAVIK_C_EXPORT int32_t s11GetStandardType() { return Get(&fsp::s11n::WlanSettings::standardType); }
TAVIK_C_EXPORT int32_t s11GetDefaultModulationType() {
  return Get(&fsp::s11n::WlanSettings::defaultModulationType);
}
TAVIK_C_EXPORT int32_t s11GetAutoDetect() { return Get(&fsp::s11n::WlanSettings::autoDetect); }
TAVIK_C_EXPORT int32_t s11GetOFDMLTSFlatness() { return Get(&fsp::s11n::WlanSettings::ofdmLtsFlatness); }
TAVIK_C_EXPORT int32_t s11GetOFDMLTSSync() { return Get(&fsp::s11n::WlanSettings::ofdmLtsSync); }
TAVIK_C_EXPORT int32_t s11GetOFDMFFTPosition() { return Get(&fsp::s11n::WlanSettings::ofdmFftPosition); }

TAVIK_C_EXPORT int32_t s11GetSegmentCount() { return Get(&fsp::s11n::WlanSettings::segmentCount); }
TAVIK_C_EXPORT int32_t s11GetPacketCount() { return Get(&fsp::s11n::WlanSettings::packetCount); }
TAVIK_C_EXPORT int32_t s11GetSymbolCount() { return 0; }
TAVIK_C_EXPORT int32_t s11MimoGetNumberOfTxAntenna() { return Get(&fsp::s11n::WlanSettings::txStreams); }
TAVIK_C_EXPORT int32_t s11MimoGetNumberOfRxAntenna() { return Get(&fsp::s11n::WlanSettings::rxChannels); }

// --- Measurement selection ---

TAVIK_C_EXPORT int32_t s11SetMeasurementPacketNumber(int32_t pnum) {
  return Guarded(kFailed, [&] { return Library().SetMeasurementPacketNumber(pnum), 0; });
}

TAVIK_C_EXPORT int32_t s11SetMeasurementMode(const int32_t* modep) {
  return Guarded(kFailed, [&] { return Library().SetMeasurementMode(modep); });
}

TAVIK_C_EXPORT int32_t s11SetMeasurementGILength(const int32_t* gilp) {
  return Guarded(kFailed, [&] { return Library().SetMeasurementGuardInterval(gilp); });
}

TAVIK_C_EXPORT int32_t s11SetMeasurementPacketFormat(const int32_t* pfp) {
  return Guarded(kFailed, [&] { return Library().SetMeasurementPacketFormat(pfp); });
}

TAVIK_C_EXPORT int32_t s11SetMeasurementSpatialMapping(const int32_t* smp) {
  return Guarded(kFailed, [&] { return Library().SetMeasurementSpatialMapping(smp); });
}

TAVIK_C_EXPORT int32_t s11SetMeasurementCarrierAttribute(int32_t data, int32_t pilot) {
  return Guarded(kFailed, [&] { return Library().SetMeasurementCarrierAttribute(data, pilot), 0; });
}

TAVIK_C_EXPORT int32_t s11SetDelayProfileResolution(int32_t res) {
  return Guarded(kFailed, [&] { return Library().SetDelayProfileResolution(res); });
}

TAVIK_C_EXPORT int32_t s11MimoSelectTxAntenna(int32_t ano) {
  return Guarded(kFailed, [&] { return Library().SelectTxAntenna(ano); });
}

TAVIK_C_EXPORT int32_t s11MimoSelectRxAntenna(int32_t ano) {
  return Guarded(kFailed, [&] { return Library().SelectRxAntenna(ano); });
}

TAVIK_C_EXPORT int32_t s11MimoSetCorrectionTable(const double* const* app, const double* const* ppp, int32_t len,
                                                 int32_t n) {
  return Guarded(kFailed, [&] { return Library().SetMimoCorrectionTables(app, ppp, len, n); });
}

TAVIK_C_EXPORT int32_t s11MimoSetMaximumTriggerDifference(int32_t d) {
  return Guarded(kFailed, [&] { return Library().SetMaximumTriggerDifference(d); });
}

// --- Results over the measurement list ---

TAVIK_C_EXPORT int32_t s11TimeToPacketNumber(double t) {
  return Guarded(kFailed, [&] { return Library().TimeToPacketNumber(t); });
}

TAVIK_C_EXPORT int32_t s11PacketNumberToTime(int32_t num, double* tp) {
  return Guarded(kFailed, [&] { return tp ? Library().PacketNumberToTime(num, tp) : kFailed; });
}

TAVIK_C_EXPORT int32_t s11PacketNumberToSegmentNumber(int32_t pnum) {
  return Guarded(kFailed, [&] { return Library().PacketNumberToSegmentNumber(pnum); });
}

TAVIK_C_EXPORT int32_t s11SegmentNumberToPacketNumber(int32_t snum) {
  return Guarded(kFailed, [&] { return Library().SegmentNumberToPacketNumber(snum); });
}

TAVIK_C_EXPORT int32_t s11GetSegmentCountInPacket(int32_t pnum) {
  return Guarded(kFailed, [&] { return Library().SegmentCountInPacket(pnum); });
}

TAVIK_C_EXPORT int32_t s11GetPacketMode(int32_t pnum) {
  return Guarded(kFailed, [&] { return Library().PacketMode(pnum); });
}

TAVIK_C_EXPORT int32_t s11GetPacketGILength(int32_t pnum) {
  return Guarded(kFailed, [&] { return Library().PacketGuardInterval(pnum); });
}

TAVIK_C_EXPORT int32_t s11GetPacketFormat(int32_t pnum) {
  return Guarded(kFailed, [&] { return Library().PacketField(pnum, &fsp::wlan::WlanSegment::packetFormat); });
}

TAVIK_C_EXPORT int32_t s11GetPacketMCSIndex(int32_t pnum) {
  return Guarded(kFailed, [&] { return Library().PacketField(pnum, &fsp::wlan::WlanSegment::mcs); });
}

TAVIK_C_EXPORT int32_t s11GetPacketSpatialMapping(int32_t pnum) {
  return Guarded(kFailed, [&] { return Library().PacketField(pnum, &fsp::wlan::WlanSegment::spatialMapping); });
}

TAVIK_C_EXPORT int32_t s11GetOFDMSubcarrierInformation(int32_t snum, int32_t* infp) {
  return Guarded(kFailed, [&] { return Library().OfdmSubcarrierInformation(snum, infp); });
}

TAVIK_C_EXPORT int32_t s11GetMeasurementPacketCount() {
  return Guarded(kFailed, [] { return Library().MeasurementPacketCount(); });
}

WLAN_VALUE_GETTER(s11GetOriginOffset, fsp::wlan::kKindOriginOffset)
WLAN_VALUE_GETTER(s11GetTransferEfficiency, fsp::wlan::kKindTransferEfficiency)

// --- OFDM measurements ---

TAVIK_C_EXPORT int32_t s11GetOFDMCarrierFlatness(int32_t wid, int32_t pos, double* cnp, double* cfp) {
  return Guarded(kFailed, [&] { return Library().OfdmCarrierFlatness(wid, pos, cnp, cfp); });
}

TAVIK_C_EXPORT int32_t s11GetTransferFunction(int32_t pnum, double* cnp, double* p1, double* p2, int32_t flag) {
  return Guarded(kFailed, [&] { return Library().TransferFunction(pnum, cnp, p1, p2, flag); });
}

TAVIK_C_EXPORT int32_t s11GetDelayProfile(int32_t pnum, double* tp, double* p1, double* p2, int32_t flag) {
  return Guarded(kFailed, [&] { return Library().DelayProfile(pnum, tp, p1, p2, flag); });
}

TAVIK_CHECK_C_EXPORTS(QVFSPS11N_INTERFACE)
