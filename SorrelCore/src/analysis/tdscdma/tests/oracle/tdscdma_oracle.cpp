// C interface of the TD-SCDMA resampling and receive-filter taps for the
// SciPy and liquid-dsp reference tests.

#include "../tdscdma_probe.h"
#include "TDSCDMA_CodeTables.h"
#include "TDSCDMA_SelfTestCases.h"

#include <cstdio>

using namespace Sorrel;

#define ORACLE_EXPORT extern "C" __attribute__((visibility("default")))

// iq holds n (re, im) pairs; out receives at most capacity pairs. Returns
// the resampled length, or minus the status when the rate is refused.
ORACLE_EXPORT int sorrel_tdscdma_resample(float rate, const double* iq, int n, double* out, int capacity) {
  TDSCDMA_Analysis analysis;
  analysis.SetSamplingRate(rate);
  TDSCDMA_AnalysisProbe probe(analysis);
  VecCplx32 in(n), resampled;
  for (int k = 0; k < n; ++k) in[k] = {static_cast<float>(iq[2 * k]), static_cast<float>(iq[2 * k + 1])};
  const tdsErr status = probe.Resample(in, resampled);
  if (status != TDS_OK) return -static_cast<int>(status);
  for (int k = 0; k < resampled.GetSize() && k < capacity; ++k) {
    out[2 * k] = resampled[k].re;
    out[2 * k + 1] = resampled[k].im;
  }
  return resampled.GetSize();
}

// The receive-filter taps of the given type (1 raised cosine, 2 root raised
// cosine) at three samples a chip; returns their number.
ORACLE_EXPORT int sorrel_tdscdma_raise_cosine(int type, int count, double* taps) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  VecReal32 v;
  probe.RaiseCosine(type, count, v);
  for (int k = 0; k < v.GetSize(); ++k) taps[k] = v[k];
  return v.GetSize();
}

namespace {

VecCplx32 Record(const double* iq, int n) {
  VecCplx32 v(n);
  for (int k = 0; k < n; ++k) v[k] = {static_cast<float>(iq[2 * k]), static_cast<float>(iq[2 * k + 1])};
  return v;
}

}  // namespace

// The RF detection of a record through DoRFDetection: the status, and per
// slot the start and length (0 for a slot not found); sync gets the flag.
ORACLE_EXPORT int sorrel_tdscdma_rf_detect(float rate, const double* iq, int n, int mode, float thresholdDb,
                                           int pattern, int* starts, int* lengths, int* sync) {
  TDSCDMA_Analysis analysis;
  analysis.SetSamplingRate(rate);
  analysis.SetSourceIQData(Record(iq, n), 0);
  analysis.SetTimeReference(static_cast<tds_RefType>(mode));
  analysis.SetActiveTimeslotThreshold(thresholdDb);
  analysis.SetUplinkTimeslotPattern(pattern);
  const tdsErr status = analysis.DoRFDetection();
  for (int s = 0; s < TDSCDMA_RFDetection::kSlots; ++s) {
    starts[s] = analysis.RF_GetTimeSlotStartLocation(s);
    lengths[s] = analysis.RF_GetTimeSlotLength(s);
  }
  *sync = analysis.RF_IsSyncFound();
  return status;
}

// The spectral-line delay of x[start .. start + count - 1] at three samples
// a chip; delay keeps its value when the estimate fails.
ORACLE_EXPORT int sorrel_tdscdma_timing(const double* iq, int n, int start, int count, float* delay) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  analysis.misc.samplesPerChip = 3;
  analysis.autoP.timingDelay = *delay;
  VecCplx32 x = Record(iq, n);
  const int status = probe.TimingEst(x, start, count);
  *delay = analysis.autoP.timingDelay;
  return status;
}

// The midamble-referenced analysis of one timeslot of a record at three
// samples a chip. ints: code found, shift count, 16 shift offsets; floats:
// timing error (chips), frequency (Hz), phase (rad), timing delay, 16 gains.
ORACLE_EXPORT int sorrel_tdscdma_midamble_slot(const double* iq, int n, int subframeStart, int slot, int timeReference,
                                               int autoDetect, int syncDl, int scramblingCode, int k, int* ints,
                                               float* floats) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  analysis.misc.samplesPerChip = 3;
  probe.PhyRx() = Record(iq, n);
  analysis.autoP.subframeStart = subframeStart;
  analysis.autoP.detectedSyncDl = syncDl;
  analysis.user.timeslot = slot;
  analysis.user.timeReference = static_cast<tds_RefType>(timeReference);
  analysis.SetFlagAutoDetect(autoDetect);
  analysis.SetScramblingCode(scramblingCode);
  analysis.setK_TS_0(k);
  analysis.setK_TS_1to6(k);
  const tdsErr status = probe.AnalyzeMidambleSlot();
  ints[0] = analysis.autoP.detectedMidambleCode;
  ints[1] = analysis.autoP.midambleShiftCount;
  for (int i = 0; i < 16; ++i) ints[2 + i] = analysis.autoP.midambleShiftOffset[i];
  floats[0] = analysis.GetResults()->timingErrorChips[slot];
  floats[1] = analysis.autoP.estFreqOffset;
  floats[2] = analysis.autoP.estPhase;
  floats[3] = analysis.autoP.timingDelay;
  for (int i = 0; i < 16; ++i) floats[4 + i] = analysis.autoP.midambleShiftGain[i];
  return status;
}

namespace {

// Settings of a whole run (slot -1: every timeslot).
struct RunSettings {
  int timeReference, phaseReference, triggerPos, scramblingCode, slot, k, autoDetect, syncDl, syncUl;
  int includeIqOffset;
  float activeThresholdDb;
};

// What a run gives, per slot where the result record keeps it per slot.
struct RunResult {
  int status;
  char text[10][TDSCDMA_Results::kTextSize];
  float evmRms[10], midambleEvmRms[10], freqErrorHz[10], iqOffsetDb[10], iqGainImbalanceDb[10];
  float timingErrorChips[10];
  int channelCount[10], activeChannelCount[10];
  int sf[10][16], code[10][16], active[10][16];
  float powerDb[10][16];
  int subframeSummary[8];
  int phaseQuadrupleSequence, phaseQuadruplePosition;
};

void RunAnalysis(TDSCDMA_Analysis& analysis, float rate, const double* iq, int n, const RunSettings& s) {
  tds::SelfTestCase c{};
  c.samplingRate = rate;
  c.activeThresholdDb = s.activeThresholdDb;
  c.analysisThresholdDb = -27.0f;
  c.phaseReference = static_cast<tds_RefType>(s.phaseReference);
  c.timeReference = static_cast<tds_RefType>(s.timeReference);
  c.kTs0 = c.kTs1to6 = s.k;
  c.slot = s.slot;
  c.scramblingCode = s.scramblingCode;
  c.triggerPos = s.triggerPos;
  tds::ApplySettings(analysis, c);
  analysis.SetSourceIQData(Record(iq, n), 0);
  analysis.SetFlagAutoDetect(s.autoDetect);
  analysis.SetSyncDL(s.syncDl);
  analysis.SetSyncUL(s.syncUl);
  analysis.SetFlagIncludeIQOffsetInEVM(s.includeIqOffset);
}

}  // namespace

// A whole run over a record at rate.
ORACLE_EXPORT void sorrel_tdscdma_run(float rate, const double* iq, int n, const RunSettings* settings,
                                      RunResult* out) {
  TDSCDMA_Analysis analysis;
  RunAnalysis(analysis, rate, iq, n, *settings);
  out->status = analysis.DoAnalysis();
  const TDSCDMA_Results& r = *analysis.GetResults();
  for (int s = 0; s < 10; ++s) {
    std::snprintf(out->text[s], sizeof out->text[s], "%s", r.statusText[s]);
    out->evmRms[s] = r.evmRms[s];
    out->midambleEvmRms[s] = r.midambleEvmRms[s];
    out->freqErrorHz[s] = r.freqErrorHz[s];
    out->iqOffsetDb[s] = r.iqOffsetDb[s];
    out->iqGainImbalanceDb[s] = r.iqGainImbalanceDb[s];
    out->timingErrorChips[s] = r.timingErrorChips[s];
    out->channelCount[s] = r.channelCount[s];
    out->activeChannelCount[s] = r.activeChannelCount[s];
    for (int c = 0; c < 16; ++c) {
      out->sf[s][c] = r.channelSpreadingFactor[s][c];
      out->code[s][c] = r.channelCode[s][c];
      out->active[s][c] = r.channelActive[s][c];
      out->powerDb[s][c] = r.channelPowerDb[s][c];
    }
  }
  for (int k = 0; k < 8; ++k) out->subframeSummary[k] = r.subframeSummary[k];
  out->phaseQuadrupleSequence = r.phaseQuadrupleSequence;
  out->phaseQuadruplePosition = r.phaseQuadruplePosition;
}

ORACLE_EXPORT const char* sorrel_tdscdma_status_text(int status) { return tdsErrUserText(status); }

// Chips of the code tables: SYNC-DL code n (64) or the periodic basic
// midamble n (264), as (re, im) pairs.
ORACLE_EXPORT int sorrel_tdscdma_code_chips(int table, int n, double* out) {
  VecCplx32 v(tds::kPeriodicMidambleChips);
  if (table == 0)
    tds::GenSyncDLCode(n, v);
  else
    tds::GenPeriodicBasicMidamble(n, v);
  const int count = table == 0 ? tds::kSyncDlChips : tds::kPeriodicMidambleChips;
  for (int k = 0; k < count; ++k) {
    out[2 * k] = v[k].re;
    out[2 * k + 1] = v[k].im;
  }
  return count;
}

// The 16 chips of scrambling code n.
ORACLE_EXPORT void sorrel_tdscdma_scrambling_chips(int n, double* out) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  VecCplx32 v;
  probe.Code(n, v);
  for (int k = 0; k < 16; ++k) {
    out[2 * k] = v[k].re;
    out[2 * k + 1] = v[k].im;
  }
}

// The channelisation-code multiplier w(Q, k) into out (re, im).
ORACLE_EXPORT void sorrel_tdscdma_multiplier(int Q, int k, double* out) {
  const Cplx32 w = tds::ChannelisationMultiplier(Q, k);
  out[0] = w.re;
  out[1] = w.im;
}

// The channel table that the spreading-factor detection builds from 704
// descrambled data chips: ints = channel count, active count, then 16
// spreading factors, 16 code numbers and 16 active channel indices;
// rel = the 16 relative powers.
ORACLE_EXPORT int sorrel_tdscdma_channel_table(const double* iq, float thresholdDb, int* ints, float* rel) {
  TDSCDMA_Analysis analysis;
  analysis.SetAnalysisThreshold(thresholdDb);
  TDSCDMA_AnalysisProbe probe(analysis);
  VecCplx32 chips = Record(iq, 704);
  const tdsErr status = probe.AutoSFDetect(chips);
  const StructCDP& t = probe.CodeDomain().channels;
  ints[0] = t.channelCount;
  ints[1] = t.activeChannelCount;
  for (int c = 0; c < 16; ++c) {
    ints[2 + c] = t.spreadingFactor[c];
    ints[18 + c] = t.codeNumber[c];
    ints[34 + c] = t.activeChannels[c];
    rel[c] = t.relPower[c];
  }
  return status;
}

// The ideal timeslot that ConstructReference builds from a channel table
// the caller fills: count channels of spreading factor sf[c] and code
// code[c], all active, with their symbols (704 / sf[c] (re, im) pairs from
// symbols + 2 * 704 * c); the midamble reference (144 pairs) and the
// scrambling code. ref receives 848 pairs.
ORACLE_EXPORT int sorrel_tdscdma_reference(int count, const int* sf, const int* code, const double* symbols,
                                           const double* midamble, int scramblingCode, double* ref) {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe(analysis);
  analysis.SetPhaseReference(TDS_REF_MIDAMBLE);
  probe.SetScramblingCode(scramblingCode);
  *probe.Auto().midambleReference = Record(midamble, 144);
  StructCDP& t = probe.CodeDomain().channels;
  t.Clear();
  t.channelCount = t.activeChannelCount = count;
  for (int c = 0; c < count; ++c) {
    const int n = 704 / sf[c];
    t.spreadingFactor[c] = sf[c];
    t.codeNumber[c] = code[c];
    t.activeChannels[c] = c;
    t.modulation[c] = 4;
    t.symbolCount[c] = n;
    double power = 0;
    for (int s = 0; s < n; ++s) {
      t.re[c][s] = static_cast<float>(symbols[2 * (704 * c + s)]);
      t.im[c][s] = static_cast<float>(symbols[2 * (704 * c + s) + 1]);
      power += double(t.re[c][s]) * t.re[c][s] + double(t.im[c][s]) * t.im[c][s];
    }
    // The despreading's weighted mean symbol power.
    t.absPower[c] = static_cast<float>(16.0 / sf[c] * power / n);
  }
  VecCplx32 out(848), measured(848);
  MatReal32 iRef(16, 704), qRef(16, 704);
  const tdsErr status = probe.ConstructReference(out, iRef, qRef, measured);
  for (int k = 0; k < 848; ++k) {
    ref[2 * k] = out[k].re;
    ref[2 * k + 1] = out[k].im;
  }
  return status;
}
