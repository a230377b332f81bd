// The 24 exports of qvfspc2k: each writes its call line to the trace log
// (and its result line where it has one) and forwards to the conditioning
// layer, the analysis state or the channel results, through the guarded
// entry.

#include <cstdint>

#include "c2k_analysis.h"
#include "channel_results.h"
#include "pilot_to_code.h"
#include "fsp/shared/cdma/conditioning.h"
#include "fsp/shared/cdma/trace_log.h"
#include "qvfspc2k/c2k_interface.h"
#include "tavik/c_export.h"

namespace {

using qvfspc2k::C2kAnalysis;
using qvfspc2k::PcgRecord;
using tavik::Guarded;

constexpr int32_t kFailed = -1;

// Read when the library is loaded: the trace's line count.
const fsp::cdma::TraceLog trace("qvfspc2k");
C2kAnalysis analysis;

// Writes "return(%d)" after a call and gives its result.
int32_t Returned(int32_t result) {
  trace.Line("return(%d)", result);
  return result;
}

bool ChannelMode() { return analysis.settings().deviceMode != int32_t(qvfspc2k::DeviceMode::ChipLevel); }

}  // namespace

// --- Conditioning setters ---

TAVIK_C_EXPORT int32_t fspSetSamplingInterval(double interval) {
  return Guarded(kFailed, [&] { return fsp::cdma::SetSamplingInterval(interval); });
}

TAVIK_C_EXPORT int32_t fspSetSymbolRate(double rate) {
  return Guarded(kFailed, [&] { return fsp::cdma::SetSymbolRate(rate); });
}

TAVIK_C_EXPORT int32_t fspSetCorrectionTable(const double* gainTable, const double* phaseTable, int32_t n) {
  return Guarded(kFailed, [&] { return fsp::cdma::fspBuildCorrectionTable(gainTable, phaseTable, n); });
}

TAVIK_C_EXPORT int32_t fspSetMeasurementFilter(const char* filterName, double param) {
  return Guarded(kFailed, [&] {
    trace.Line("SetMeasurementFilter(fname:%s,param:%f)", filterName ? filterName : "", param);
    return fsp::cdma::SetMeasurementFilter(filterName, param);
  });
}

// --- cdma2000 settings ---

TAVIK_C_EXPORT int32_t c2kSetDeviceMode(int32_t mode) {
  return Guarded(kFailed, [&] {
    trace.Line("SetDeviceMode(mode:%d)", mode);
    return analysis.SetDeviceMode(mode);
  });
}

TAVIK_C_EXPORT int32_t c2kSetIQSwap(int32_t n) {
  return Guarded(kFailed, [&] {
    trace.Line("SetIQSwap(n:%d)", n);
    return analysis.SetIQSwap(n);
  });
}

TAVIK_C_EXPORT int32_t c2kSetPNOffset(int32_t pnOffset) {
  return Guarded(kFailed, [&] {
    trace.Line("SetPNOffset(pnOffset:%d)", pnOffset);
    return analysis.SetPNOffset(pnOffset);
  });
}

TAVIK_C_EXPORT int32_t c2kSetActiveChannelThreshold(double threshold) {
  return Guarded(kFailed, [&] {
    trace.Line("SetActiveChannelThreshold(threshold:%f)", threshold);
    return analysis.SetActiveChannelThreshold(threshold);
  });
}

// --- Analysis ---

TAVIK_C_EXPORT int32_t c2kAnalyze(double* iData, double* qData, int32_t nData, int32_t firstPos, int32_t triggerPos,
                                  double timeStamp) {
  return Guarded(kFailed, [&] {
    trace.Line("Analyze(nData:%d,firstPos:%d,triggerPos:%d,timeStamp:%f)", nData, firstPos, triggerPos, timeStamp);
    return Returned(analysis.Analyze(iData, qData, nData, firstPos, triggerPos, timeStamp, trace));
  });
}

// --- Scalar getters ---

TAVIK_C_EXPORT int32_t c2kGetChipOffset(int32_t slotNo, double* chipOffset) {
  return Guarded(kFailed, [&] {
    trace.Line("GetChipOffset(slotNo:%d)", slotNo);
    const int32_t result = analysis.ChipOffset(slotNo, chipOffset);
    if (result == 0) trace.Line("chipOffset=%f", *chipOffset);
    return result;
  });
}

TAVIK_C_EXPORT int32_t c2kGetFrequencyError(int32_t slotNo, double* freqError) {
  return Guarded(kFailed, [&] {
    trace.Line("GetFrequencyError(slotNo:%d)", slotNo);
    return analysis.FrequencyError(slotNo, freqError);
  });
}

TAVIK_C_EXPORT int32_t c2kGetPhaseOffset(int32_t slotNo, double* phaseOffset) {
  return Guarded(kFailed, [&] {
    trace.Line("GetPhaseOffset(slotNo:%d)", slotNo);
    return analysis.PhaseOffset(slotNo, phaseOffset);
  });
}

TAVIK_C_EXPORT int32_t c2kGetChipAmplitude(int32_t slotNo, double* amp) {
  return Guarded(kFailed, [&] {
    trace.Line("GetChipAmplitude(slotNo:%d)", slotNo);
    return analysis.ChipAmplitude(slotNo, amp);
  });
}

TAVIK_C_EXPORT int32_t c2kGetTau(int32_t slotNo, double* tau) {
  return Guarded(kFailed, [&] {
    trace.Line("GetTau(slotNo:%d)", slotNo);
    const int32_t result = analysis.Tau(slotNo, fsp::cdma::DelayCorrectionNs(), tau);
    if (result == 0) trace.Line("Tau=%fns", *tau);
    return result;
  });
}

TAVIK_C_EXPORT int32_t c2kGetSlotInfo(int32_t slotNo, int32_t* info) {
  return Guarded(kFailed, [&] {
    trace.Line("GetSlotInfo(slotNo:%d)", slotNo);
    return analysis.SlotInfo(slotNo, info);
  });
}

// --- Channel getters ---

TAVIK_C_EXPORT int32_t c2kGetActiveChannel(int32_t slotNo, int32_t type, int32_t* length, int32_t* code,
                                           int32_t* flags) {
  return Guarded(kFailed, [&] {
    trace.Line("GetActiveChannel(slotNo:%d)", slotNo);
    const PcgRecord* record = analysis.Record(slotNo);
    return record ? qvfspc2k::ActiveChannels(*record, analysis.settings(), type, length, code, flags) : kFailed;
  });
}

TAVIK_C_EXPORT int32_t c2kGetCodePower(int32_t slotNo, int32_t type, double* totalPower, double* iCdp, double* qCdp,
                                       double* totalActivePower, double* maxActivePower, double* avgActivePower,
                                       double* maxInactivePower) {
  return Guarded(kFailed, [&] {
    trace.Line("GetCodePower(slotNo:%d,type:%d)", slotNo, type);
    const PcgRecord* record = analysis.Record(slotNo);
    if (record == nullptr || !ChannelMode()) return Returned(kFailed);
    const qvfspc2k::CodePowerOutputs out{totalPower,     iCdp,           qCdp,
                                         totalActivePower, maxActivePower, avgActivePower,
                                         maxInactivePower};
    return Returned(qvfspc2k::CodePowers(*record, analysis.settings(), type, out));
  });
}

TAVIK_C_EXPORT int32_t c2kGetChipPower(int32_t slotNo, double* totalPower, double* iPower, double* qPower) {
  return Guarded(kFailed, [&] {
    trace.Line("GetChipPower(slotNo:%d)", slotNo);
    const PcgRecord* record = analysis.Record(slotNo);
    return Returned(record ? qvfspc2k::ChipPowers(*record, totalPower, iPower, qPower) : kFailed);
  });
}

TAVIK_C_EXPORT int32_t c2kGetSymbolPower(int32_t slotNo, int32_t type, int32_t ch, double* totalPower,
                                         double* iPower, double* qPower) {
  return Guarded(kFailed, [&] {
    trace.Line("GetSymbolPower(slotNo:%d,type:%d,ch:%d)", slotNo, type, ch);
    const PcgRecord* record = analysis.Record(slotNo);
    return Returned(
        record ? qvfspc2k::SymbolPowers(*record, analysis.settings(), type, ch, totalPower, iPower, qPower) : kFailed);
  });
}

TAVIK_C_EXPORT int32_t c2kGetChannelCode(int32_t slotNo, int32_t type, int32_t ch, char* buf) {
  return Guarded(kFailed, [&] {
    trace.Line("GetChannelCode(slotNo:%d,type:%d,ch:%d)", slotNo, type, ch);
    const PcgRecord* record = analysis.Record(slotNo);
    return Returned(record ? qvfspc2k::ChannelCode(*record, analysis.settings(), type, ch, buf) : kFailed);
  });
}

TAVIK_C_EXPORT int32_t c2kGetSymbolIQ(int32_t slotNo, int32_t type, int32_t ch, double* iMeas, double* qMeas,
                                      double* iRef, double* qRef) {
  return Guarded(kFailed, [&] {
    trace.Line("GetSymbolIQ(slotNo:%d,type:%d,ch:%d)", slotNo, type, ch);
    const PcgRecord* record = analysis.Record(slotNo);
    return Returned(record ? qvfspc2k::SymbolIQ(*record, analysis.settings(), type, ch, iMeas, qMeas, iRef, qRef)
                           : kFailed);
  });
}

TAVIK_C_EXPORT int32_t c2kGetPilotToCode(int32_t slotNo, int32_t ch, double* timeRef, double* phaseRef) {
  return Guarded(kFailed, [&] {
    trace.Line("GetPilotToCode(slotNo:%d,ch:%d)", slotNo, ch);
    const PcgRecord* record = analysis.Record(slotNo);
    const bool chipLevel = analysis.settings().deviceMode == int32_t(qvfspc2k::DeviceMode::ChipLevel);
    if (record == nullptr || chipLevel) return Returned(kFailed);
    return Returned(qvfspc2k::PilotToCode(*record, analysis.settings(), analysis.last(), analysis.interpolated(), ch,
                                          timeRef, phaseRef));
  });
}

TAVIK_C_EXPORT int32_t c2kGetModAccuracy(int32_t slotNo, int32_t type, int32_t ch, double* rho, double* originOffset,
                                         double* evm, double* magError, double* phaseError) {
  return Guarded(kFailed, [&] {
    trace.Line("GetModAccuracy(slotNo:%d,type:%d,ch:%d)", slotNo, type, ch);
    const PcgRecord* record = analysis.Record(slotNo);
    return Returned(record ? qvfspc2k::ModAccuracy(*record, analysis.settings(), type, ch, rho, originOffset, evm,
                                                   magError, phaseError)
                           : kFailed);
  });
}

TAVIK_C_EXPORT int32_t c2kGetCodeDomainError(int32_t slotNo, int32_t type, double* iCde, double* qCde, double* pcde,
                                             int32_t* pch, int32_t* pbranch) {
  return Guarded(kFailed, [&] {
    trace.Line("GetCodeDomainError(slotNo:%d,type:%d)", slotNo, type);
    const PcgRecord* record = analysis.Record(slotNo);
    return Returned(
        record ? qvfspc2k::CodeDomainError(*record, analysis.settings(), type, iCde, qCde, pcde, pch, pbranch)
               : kFailed);
  });
}

TAVIK_CHECK_C_EXPORTS(QVFSPC2K_INTERFACE)
