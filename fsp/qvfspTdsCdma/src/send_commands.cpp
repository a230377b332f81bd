// The commands of fspSend, fspSendFloat and fspSendArrayFloat2: settings of
// the analysis parameters, the handshake, the run and RF-detection actions,
// the record walk's length and offset, and the input arrays.

#include <cmath>

#include "command_table.h"
#include "conditioning/family_a.h"
#include "tds_interface.h"

namespace fsp::tdscdma {

namespace {

using Sorrel::TDSCDMA_Analysis;

constexpr int32_t kCorrectionPoints = 1024;

// A parameter setter as a row: the value handed to one member of the
// analysis object, always 0.
#define TDS_SET(cmd, statement)                                                                            \
  CommandRow<SendHandler> {                                                                                \
    cmd, [](TdsInterface& tds, int32_t value) {                                                            \
      return WithAnalysis(tds, [value](TDSCDMA_Analysis& a) {                                              \
        statement;                                                                                         \
        return kOk;                                                                                        \
      });                                                                                                  \
    }                                                                                                      \
  }

int32_t Handshake(TdsInterface&, int32_t value) {
  if (value == kAnalysisVersion) return kOk;
  Say("Version mismatch!, TDS client version %d, analysis version %d !!", value, kAnalysisVersion);
  return kFailed;
}

int32_t SelectTimeslot(TdsInterface& tds, int32_t value) {
  if (value < 0 || value >= kSlotCount) return kFailed;
  tds.state.currentTimeslot = value;
  return kOk;
}

int32_t SetDebug(TdsInterface& tds, int32_t value) {
  return WithAnalysis(tds, [&](TDSCDMA_Analysis& a) {
    a.SetDebug(value);
    tds.state.getTrace = (value & (1 << 0)) != 0;
    tds.state.testPattern = (value & (1 << 3)) != 0;
    tds.state.runTrace = (value & (1 << 10)) != 0;
    return kOk;
  });
}

int32_t SetPhaseReference(TdsInterface& tds, int32_t value) {
  return WithAnalysis(tds, [&](TDSCDMA_Analysis& a) {
    int32_t code = 0;
    const bool known = LookUpCode(kPhaseReferenceCodes, value, code);
    a.SetPhaseReference(static_cast<Sorrel::tds_RefType>(code));
    tds.state.phaseReferenceCode = code;
    return known ? kOk : kUnknownCode;
  });
}

int32_t SetTimeReference(TdsInterface& tds, int32_t value) {
  return WithAnalysis(tds, [&](TDSCDMA_Analysis& a) {
    int32_t code = 0;
    const bool known = LookUpCode(kTimeReferenceCodes, value, code);
    if (known) tds.state.timeReferenceCode = code;
    a.SetTimeReference(static_cast<Sorrel::tds_RefType>(tds.state.timeReferenceCode));
    return known ? kOk : kFailed;
  });
}

int32_t SetDemodFilter(TdsInterface& tds, int32_t value) {
  return WithAnalysis(tds, [&](TDSCDMA_Analysis& a) {
    int32_t code = 0;
    const bool known = LookUpCode(kDemodFilterCodes, value, code);
    a.SetDemodFilter(static_cast<Sorrel::tds_DemodFilterType>(code));
    return known ? kOk : kUnknownCode;
  });
}

int32_t SetRecordLength(TdsInterface& tds, int32_t value) {
  tds.state.recordLength = value;
  tds.state.position = -1;
  return kOk;
}

// One analysis run over the samples of command 56, from the analysis offset
// on; its result is kept for the subframe summary.
void RunAnalysis(TdsInterface& tds, TDSCDMA_Analysis& a) {
  if (tds.state.runTrace) Say("entered DoAnalysis()\n");
  a.SetAnalysisStartingSamplePosition(tds.state.analysisOffset + kGuardSamples);
  const int32_t result = a.DoAnalysis();
  tds.state.lastRunResult = result;
  if (tds.state.runTrace && result != 0) Say("********** tds->DoAnalysis() returned %d\n", result);
}

// Every request counts; only the first after a position step analyses.
int32_t Act(TdsInterface& tds, int32_t value) {
  ++tds.state.runCount;
  int32_t action = 0;
  if (!LookUpCode(kRunActions, value, action)) return kUnknownAction;
  if (action == kRunAnalysis && tds.state.runCount != 1) return kOk;
  return WithAnalysis(tds, [&](TDSCDMA_Analysis& a) {
    if (action == kRunAnalysis)
      RunAnalysis(tds, a);
    else
      a.DoRFDetection();
    return kOk;
  });
}

constexpr CommandRow<SendHandler> kSend[] = {
    {0, Handshake},
    {2, [](TdsInterface&, int32_t value) { return value == kSubVersionA ? kOk : kFailed; }},
    {3, [](TdsInterface&, int32_t value) { return value == kSubVersionB ? kOk : kFailed; }},
    {4, SelectTimeslot},
    TDS_SET(40, a.SetFlagIncludeIQOffsetInEVM(value > 0)),
    TDS_SET(41, a.SetFlagAnalyzeAllTimeslots(value > 0)),
    TDS_SET(42, a.SetSyncDL(value)),
    TDS_SET(43, a.SetSyncUL(value)),
    TDS_SET(44, a.setCodeGroup(value)),
    TDS_SET(45, a.SetScramblingCode(value)),
    TDS_SET(46, a.setBasicMidambleCode(value)),
    {47,
     [](TdsInterface& tds, int32_t value) {
       return WithAnalysis(tds, [&](TDSCDMA_Analysis& a) {
         a.setSwitchingPoint(value);
         tds.state.switchingPoint = value;
         return kOk;
       });
     }},
    TDS_SET(48, a.setK_TS_1to6(value)),
    TDS_SET(49, a.setK_TS_0(value)),
    TDS_SET(51, a.SetAnalysisTimeslot(value)),
    {52, SetDebug},
    {53, SetPhaseReference},
    {58,
     [](TdsInterface& tds, int32_t value) {
       tds.state.symbolWindowMode = value;
       return kOk;
     }},
    {60, SetTimeReference},
    TDS_SET(61, a.SetIncludeGuardBits(value != 0)),
    {63,
     [](TdsInterface& tds, int32_t value) {
       tds.state.analysisOffset = value;
       return kOk;
     }},
    {64, SetRecordLength},
    TDS_SET(65, a.setTriggerPos(value)),
    TDS_SET(67, a.SetFlagAutoDetect(value > 0)),
    {68, SetDemodFilter},
    TDS_SET(69, a.SetUplinkTimeslotPattern(value)),
    {70, Act},
};

#undef TDS_SET

// The input rate: the analysis resamples from it; the interface keeps the
// samples in 5 ms and the ratio to 3.84 MHz for the record walk.
int32_t SetSamplingRate(TdsInterface& tds, float rate) {
  return WithAnalysis(tds, [&](TDSCDMA_Analysis& a) {
    a.SetSamplingRate(rate);
    tds.state.samplesPerSubframe = static_cast<int32_t>(static_cast<double>(rate) * 0.005);
    struct RatioRow {
      float rate, ratio;
    };
    static constexpr RatioRow kRatios[] = {{3.2e6f, 0.8333333f}, {12.8e6f, 3.3333333f}, {25.6e6f, 6.6666665f}};
    tds.state.rateRatio = 1.6666666f;  // 6.4 MHz, and any rate not listed
    for (const RatioRow& row : kRatios)
      if (std::fabs(rate - row.rate) <= 1.0f) tds.state.rateRatio = row.ratio;
    return kOk;
  });
}

constexpr CommandRow<SendFloatHandler> kSendFloat[] = {
    {50, [](TdsInterface& tds, float v) { return WithAnalysis(tds, [v](TDSCDMA_Analysis& a) { a.setFreqOffset(v); return kOk; }); }},
    {54, SetSamplingRate},
    {59, [](TdsInterface& tds, float v) { return WithAnalysis(tds, [v](TDSCDMA_Analysis& a) { a.SetAnalysisThreshold(v); return kOk; }); }},
    {66, [](TdsInterface& tds, float v) { return WithAnalysis(tds, [v](TDSCDMA_Analysis& a) { a.SetActiveTimeslotThreshold(v); return kOk; }); }},
};

int32_t SetRfRecord(TdsInterface& tds, int32_t n, double* i, double* q) {
  if (i == nullptr || q == nullptr || n < 0) return kFailed;
  return WithAnalysis(tds, [&](TDSCDMA_Analysis& a) {
    a.SetSourceIQDataRF(i, q, n, 0);
    return kOk;
  });
}

// The analysis input: the arrays are corrected in place, then the part
// after the first and before the last 256 samples is analysed.
int32_t SetFilteredRecord(TdsInterface& tds, int32_t n, double* i, double* q) {
  if (n != tds.state.analysisLength || n < 2 * kGuardSamples) return kWrongRecordLength;
  if (i == nullptr || q == nullptr) return kFailed;
  return WithAnalysis(tds, [&](TDSCDMA_Analysis& a) {
    fspFilterBlocks(i, q, kFspACorrection | kFspAWriteBack, 0, n, nullptr, nullptr);
    a.SetSourceIQData(i + kGuardSamples, q + kGuardSamples, n - 2 * kGuardSamples, 0);
    return kOk;
  });
}

// The correction table: 1024 gains (dB) and phases (degrees) in FFT bin order.
int32_t SetCorrectionTable(TdsInterface&, int32_t, double* gainDb, double* phaseDeg) {
  if (gainDb == nullptr || phaseDeg == nullptr) return kFailed;
  fspBuildCorrectionTable(gainDb, phaseDeg, kCorrectionPoints);
  return kOk;
}

constexpr CommandRow<SendArraysHandler> kSendArrays[] = {
    {55, SetRfRecord},
    {56, SetFilteredRecord},
    {57, SetRfRecord},
    {62, SetCorrectionTable},
};

}  // namespace

std::span<const CommandRow<SendHandler>> SendCommands() { return kSend; }
std::span<const CommandRow<SendFloatHandler>> SendFloatCommands() { return kSendFloat; }
std::span<const CommandRow<SendArraysHandler>> SendArraysCommands() { return kSendArrays; }

}  // namespace fsp::tdscdma
