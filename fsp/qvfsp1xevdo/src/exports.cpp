// The 28 exports of qvfsp1xevdo: each writes its call line to the trace
// log (and its result line where it has one) and forwards to the
// conditioning layer or the analysis state, through the guarded entry.

#include <cstdint>

#include "evdo_analysis.h"
#include "fsp/shared/cdma/conditioning.h"
#include "fsp/shared/cdma/trace_log.h"
#include "links.h"
#include "qvfsp1xevdo/evdo_interface.h"
#include "tavik/c_export.h"

namespace {

using qvfsp1xevdo::ChannelGetter;
using qvfsp1xevdo::ChannelOutputs;
using qvfsp1xevdo::EvDoAnalysis;
using tavik::Guarded;

constexpr int32_t kFailed = -1;

// Read when the library is loaded: the trace's line count.
const fsp::cdma::TraceLog trace("qvfsp1xevdo");
EvDoAnalysis analysis;

// Writes "return(%d)" after a call and gives its result.
int32_t Returned(int32_t result) {
  trace.Line("return(%d)", result);
  return result;
}

int32_t Channel(ChannelGetter getter, int32_t halfSlotNo, int32_t type, int32_t ch, const ChannelOutputs& out) {
  const qvfsp1xevdo::HalfSlotRecord* record = analysis.ChannelRecord(getter, halfSlotNo, type, ch);
  if (record == nullptr) return kFailed;
  return qvfsp1xevdo::ChannelResult(analysis.link(), getter, *record, analysis.Record(halfSlotNo + 1),
                                    analysis.scrambling(), type, ch, analysis.settings().activeChannelThreshold, out);
}

}  // namespace

// --- Conditioning setters ---

TAVIK_C_EXPORT int32_t fspSetSamplingInterval(double interval) {
  return Guarded(kFailed, [&] { return fsp::cdma::SetSamplingInterval(interval); });
}

TAVIK_C_EXPORT int32_t fspSetSymbolRate(double rate) {
  return Guarded(kFailed, [&] { return fsp::cdma::SetSymbolRate(rate); });
}

// Accepted; the analysis finds the frequency error itself.
TAVIK_C_EXPORT int32_t fspSetFrequencyError(double) {
  return Guarded(kFailed, [] { return 0; });
}

TAVIK_C_EXPORT int32_t fspSetMaximumFrequencyError(double) {
  return Guarded(kFailed, [] { return 0; });
}

TAVIK_C_EXPORT int32_t fspSetCorrectionTable(const double* gainTable, const double* phaseTable, int32_t n) {
  return Guarded(kFailed, [&] { return fsp::cdma::fspBuildCorrectionTable(gainTable, phaseTable, n); });
}

TAVIK_C_EXPORT int32_t fspSetMeasurementFilter(const char* filterName, double param) {
  return Guarded(kFailed, [&] { return fsp::cdma::SetMeasurementFilter(filterName, param); });
}

// --- 1xEV-DO settings ---

TAVIK_C_EXPORT int32_t evDoSetLongCodeMask(uint32_t ui1, uint32_t ui2, uint32_t uq1, uint32_t uq2) {
  return Guarded(kFailed, [&] {
    trace.Line("SetLongCodeMask(ui1:%3x,ui2:%8x,uq1:%3x,uq2:%8x)", ui1, ui2, uq1, uq2);
    return analysis.SetLongCodeMask(ui1, ui2, uq1, uq2);
  });
}

TAVIK_C_EXPORT int32_t evDoSetDeviceMode(int32_t mode) {
  return Guarded(kFailed, [&] {
    trace.Line("SetDeviceMode(mode:%d)", mode);
    return analysis.SetDeviceMode(mode);
  });
}

TAVIK_C_EXPORT int32_t evDoSetIQSwap(int32_t n) {
  return Guarded(kFailed, [&] {
    trace.Line("SetIQSwap(n:%d)", n);
    return analysis.SetIQSwap(n);
  });
}

TAVIK_C_EXPORT int32_t evDoSetPNOffset(int32_t n) {
  return Guarded(kFailed, [&] {
    trace.Line("SetPNOffset(pnOffset:%d)", n);
    return analysis.SetPNOffset(n);
  });
}

TAVIK_C_EXPORT int32_t evDoSetActiveChannelThreshold(double threshold) {
  return Guarded(kFailed, [&] {
    trace.Line("SetActiveChannelThreshold(threshold:%f)", threshold);
    return analysis.SetActiveChannelThreshold(threshold);
  });
}

// --- Analysis ---

TAVIK_C_EXPORT int32_t evDoAnalyze(double* iData, double* qData, int32_t nData, int32_t firstPos, int32_t triggerPos,
                                   double timeStamp) {
  return Guarded(kFailed, [&] {
    trace.Line("Analyze(nData:%d,firstPos:%d,triggerPos:%d,timeStamp:%f)", nData, firstPos, triggerPos, timeStamp);
    return Returned(analysis.Analyze(iData, qData, nData, firstPos, triggerPos, timeStamp, trace));
  });
}

// --- Scalar getters ---

TAVIK_C_EXPORT int32_t evDoGetChipOffset(int32_t halfSlotNo, double* chipOffset) {
  return Guarded(kFailed, [&] {
    trace.Line("GetChipOffset(slotNo:%d)", halfSlotNo);
    const int32_t result = analysis.ChipOffset(halfSlotNo, chipOffset);
    if (result == 0) trace.Line("chipOffset=%f", *chipOffset);
    return result;
  });
}

TAVIK_C_EXPORT int32_t evDoGetFrequencyError(int32_t halfSlotNo, double* freqError) {
  return Guarded(kFailed, [&] {
    trace.Line("GetFrequencyError(slotNo:%d)", halfSlotNo);
    return analysis.FrequencyError(halfSlotNo, freqError);
  });
}

TAVIK_C_EXPORT int32_t evDoGetPhaseOffset(int32_t halfSlotNo, double* phaseOffset) {
  return Guarded(kFailed, [&] {
    trace.Line("GetPhaseOffset(slotNo:%d)", halfSlotNo);
    return analysis.PhaseOffset(halfSlotNo, phaseOffset);
  });
}

TAVIK_C_EXPORT int32_t evDoGetChipAmplitude(int32_t halfSlotNo, double* amp) {
  return Guarded(kFailed, [&] {
    trace.Line("GetChipAmplitude(slotNo:%d)", halfSlotNo);
    return analysis.ChipAmplitude(halfSlotNo, amp);
  });
}

TAVIK_C_EXPORT int32_t evDoGetTau(int32_t halfSlotNo, double* tau) {
  return Guarded(kFailed, [&] {
    trace.Line("GetTau(slotNo:%d)", halfSlotNo);
    const int32_t result = analysis.Tau(halfSlotNo, fsp::cdma::DelayCorrectionNs(), tau);
    if (result == 0) trace.Line("Tau=%fns", *tau);
    return result;
  });
}

TAVIK_C_EXPORT int32_t evDoGetSlotInfo(int32_t halfSlotNo, int32_t* buf) {
  return Guarded(kFailed, [&] {
    trace.Line("GetSlotInfo(slotNo:%d)", halfSlotNo);
    const qvfsp1xevdo::HalfSlotRecord* record = analysis.Record(halfSlotNo);
    return record && buf ? qvfsp1xevdo::SlotInfoResult(analysis.link(), *record, analysis.settings(), analysis.last(), buf) : kFailed;
  });
}

TAVIK_C_EXPORT int32_t evDoGetRPCInfo(int32_t halfSlotNo, int32_t* index, int32_t* value) {
  return Guarded(kFailed, [&] {
    trace.Line("GetRPCInfo(slotNo:%d)", halfSlotNo);
    const qvfsp1xevdo::HalfSlotRecord* record = analysis.Record(halfSlotNo);
    if (record == nullptr || analysis.link() != qvfsp1xevdo::Link::Forward) return kFailed;
    return qvfsp1xevdo::RpcResult(*record, index, value);
  });
}

// --- Channel getters ---

TAVIK_C_EXPORT int32_t evDoGetActiveChannel(int32_t halfSlotNo, int32_t type, int32_t* ch) {
  return Guarded(kFailed, [&] {
    trace.Line("GetActiveChannel(slotNo:%d,type:%d)", halfSlotNo, type);
    return Returned(Channel(ChannelGetter::ActiveChannel, halfSlotNo, type, 0, {{}, {ch, nullptr}, nullptr}));
  });
}

TAVIK_C_EXPORT int32_t evDoGetCodePower(int32_t halfSlotNo, int32_t type, double* totalPower, double* iCdp,
                                        double* qCdp, double* totalActivePower, double* maxActivePower,
                                        double* avgActivePower, double* maxInactivePower) {
  return Guarded(kFailed, [&] {
    trace.Line("GetCodePower(slotNo:%d,type:%d)", halfSlotNo, type);
    const ChannelOutputs out{
        {totalPower, iCdp, qCdp, totalActivePower, maxActivePower, avgActivePower, maxInactivePower}, {}, nullptr};
    return Returned(Channel(ChannelGetter::CodePower, halfSlotNo, type, 0, out));
  });
}

TAVIK_C_EXPORT int32_t evDoGetChipPower(int32_t halfSlotNo, int32_t type, double* totalPower, double* iPower,
                                        double* qPower) {
  return Guarded(kFailed, [&] {
    trace.Line("GetChipPower(slotNo:%d,type:%d)", halfSlotNo, type);
    return Channel(ChannelGetter::ChipPower, halfSlotNo, type, 0, {{totalPower, iPower, qPower}, {}, nullptr});
  });
}

TAVIK_C_EXPORT int32_t evDoGetSymbolPower(int32_t halfSlotNo, int32_t type, int32_t ch, double* totalPower,
                                          double* iPower, double* qPower) {
  return Guarded(kFailed, [&] {
    trace.Line("GetSymbolPower(slotNo:%d,type:%d,ch:%d)", halfSlotNo, type, ch);
    return Channel(ChannelGetter::SymbolPower, halfSlotNo, type, ch, {{totalPower, iPower, qPower}, {}, nullptr});
  });
}

TAVIK_C_EXPORT int32_t evDoGetChannelCode(int32_t halfSlotNo, int32_t type, int32_t ch, char* buf) {
  return Guarded(kFailed, [&] {
    trace.Line("GetChannelCode(slotNo:%d,type:%d,ch:%d)", halfSlotNo, type, ch);
    return Returned(Channel(ChannelGetter::ChannelCode, halfSlotNo, type, ch, {{}, {}, buf}));
  });
}

TAVIK_C_EXPORT int32_t evDoGetSymbolIQ(int32_t halfSlotNo, int32_t type, int32_t ch, double* iMeas, double* qMeas,
                                       double* iRef, double* qRef) {
  return Guarded(kFailed, [&] {
    trace.Line("GetSymbolIQ(slotNo:%d,type:%d,ch:%d)", halfSlotNo, type, ch);
    return Returned(Channel(ChannelGetter::SymbolIQ, halfSlotNo, type, ch, {{iMeas, qMeas, iRef, qRef}, {}, nullptr}));
  });
}

TAVIK_C_EXPORT int32_t evDoGetPilotToCode(int32_t halfSlotNo, int32_t type, int32_t ch, double* timeRef,
                                          double* phaseRef) {
  return Guarded(kFailed, [&] {
    trace.Line("GetPilotToCode(slotNo:%d,type:%d,ch:%d)", halfSlotNo, type, ch);
    return Returned(analysis.PilotToCode(halfSlotNo, type, ch, timeRef, phaseRef));
  });
}

TAVIK_C_EXPORT int32_t evDoGetModAccuracy(int32_t halfSlotNo, int32_t type, int32_t ch, double* rho1, double* rho2,
                                          double* originOffset, double* evm, double* magError, double* phaseError) {
  return Guarded(kFailed, [&] {
    trace.Line("GetModAccuracy(slotNo:%d,type:%d,ch:%d)", halfSlotNo, type, ch);
    const ChannelOutputs out{{rho1, rho2, originOffset, evm, magError, phaseError}, {}, nullptr};
    return Returned(Channel(ChannelGetter::ModAccuracy, halfSlotNo, type, ch, out));
  });
}

TAVIK_C_EXPORT int32_t evDoGetCodeDomainError(int32_t halfSlotNo, int32_t type, double* iCde, double* qCde,
                                              double* pcde, int32_t* pch, int32_t* phase) {
  return Guarded(kFailed, [&] {
    trace.Line("GetCodeDomainError(slotNo:%d,type:%d)", halfSlotNo, type);
    return Returned(Channel(ChannelGetter::CodeDomainError, halfSlotNo, type, 0, {{iCde, qCde, pcde}, {pch, phase}, nullptr}));
  });
}

TAVIK_CHECK_C_EXPORTS(QVFSP1XEVDO_INTERFACE)
