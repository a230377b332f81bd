// C interface of the TD-SCDMA pilot stages for the reference tests on
// generated subframes: the SYNC-UL chips, the SYNC-DL and SYNC-UL searches,
// the UpPTS decoding, the SYNC-DL frequency and phase estimate, the pilot
// constellations and the timeslot analysis with the DwPTS phase reference.

#include "../tdscdma_probe.h"
#include "TDSCDMA_CodeTables.h"

#include <cstdio>

using namespace Sorrel;

#define ORACLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

VecCplx32 Record(const double* iq, int n) {
  VecCplx32 v(n);
  for (int k = 0; k < n; ++k) v[k] = {static_cast<float>(iq[2 * k]), static_cast<float>(iq[2 * k + 1])};
  return v;
}

void Copy(const VecCplx32& v, double* out) {
  for (int k = 0; k < v.GetSize(); ++k) {
    out[2 * k] = v[k].re;
    out[2 * k + 1] = v[k].im;
  }
}

// An analysis at three samples a chip whose filtered record is iq.
struct Bench {
  TDSCDMA_Analysis analysis;
  TDSCDMA_AnalysisProbe probe{analysis};
  Bench(const double* iq, int n) {
    analysis.misc.samplesPerChip = 3;
    probe.PhyRx() = Record(iq, n);
  }
};

}  // namespace

// The 128 chips of SYNC-UL code n as (re, im) pairs; 0 when the table does
// not hold the code.
ORACLE_EXPORT int sorrel_tdscdma_sync_ul_chips(int n, double* out) {
  VecCplx32 v(tds::kSyncUlChips);
  if (!tds::GenSyncULCode(n, v)) return 0;
  Copy(v, out);
  return 1;
}

// The SYNC-DL (uplink 0) or SYNC-UL (uplink 1) search between samples first
// and last for code; returns the start sample (-1 none), code the code found.
ORACLE_EXPORT int sorrel_tdscdma_pilot_search(int uplink, const double* iq, int n, int first, int last, int* code) {
  Bench b(iq, n);
  return uplink ? b.probe.SyncUlSearch(first, last, *code) : b.probe.SyncDlSearch(first, last, *code);
}

// DecodeUpPts of the subframe from sample subframeStart with an active UpPTS.
// ints: detected flag, code, position; timingError: slot 9's timing error;
// text: slot 9's status text.
ORACLE_EXPORT void sorrel_tdscdma_decode_uppts(const double* iq, int n, int subframeStart, int autoDetect,
                                               int codeGroupNumber, int syncUl, int* ints, float* timingError,
                                               char* text, int textSize) {
  Bench b(iq, n);
  b.probe.SetSlotActive(kTdsSlotUpPts, true);
  b.analysis.SetFlagAutoDetect(autoDetect);
  b.analysis.SetSyncUL(syncUl);
  b.analysis.autoP.codeGroupNumber = codeGroupNumber;
  b.probe.DecodeUpPts(subframeStart);
  ints[0] = b.analysis.autoP.syncUlDetected;
  ints[1] = b.analysis.autoP.detectedSyncUl;
  ints[2] = b.analysis.autoP.upPtsPosition;
  *timingError = b.analysis.GetResults()->timingErrorChips[kTdsSlotUpPts];
  std::snprintf(text, textSize, "%s", b.analysis.GetResults()->statusText[kTdsSlotUpPts]);
}

// The SYNC-DL frequency and phase estimate over a record whose first SYNC-DL
// (code) starts at sample syncDlStart; corrected receives the corrected
// record. ints: quadruple type, offset, result sequence, result position;
// floats: frequency, phase, the five subframe frequencies.
ORACLE_EXPORT int sorrel_tdscdma_syncdl_estimate(const double* iq, int n, int syncDlStart, int code, int* ints,
                                                 float* floats, double* corrected) {
  Bench b(iq, n);
  TypeAutoP& a = b.analysis.autoP;
  a.detectedSyncDl = code;
  a.syncDlSpanStart = syncDlStart + 3 * b.analysis.misc.syncDlTrimStart;
  a.syncDlSpanEnd = syncDlStart + 3 * (64 - b.analysis.misc.syncDlTrimEnd - 1);
  VecCplx32& x = b.probe.PhyRx();
  const tdsErr status = b.probe.EstimateSyncDl(x);
  ints[0] = a.phaseQuadrupleType;
  ints[1] = a.phaseQuadrupleOffset;
  ints[2] = b.analysis.GetResults()->phaseQuadrupleSequence;
  ints[3] = b.analysis.GetResults()->phaseQuadruplePosition;
  floats[0] = a.estFreqOffset;
  floats[1] = a.estPhase;
  for (int k = 0; k < 5; ++k) floats[2 + k] = a.subframeFreqOffset[k];
  Copy(x, corrected);
  return status;
}

// The constellation of pilot slot 7 or 9 (active) of a record: against the
// ideal pilot (derotation 0; DwPTS phase reference) or by QPSK derotation;
// chips receives the slot's 848 chips of the results.
ORACLE_EXPORT int sorrel_tdscdma_pilot_constellation(const double* iq, int n, int slot, int derotation, int syncDlPosition,
                                                     int upPtsPosition, int syncDl, int syncUl, int quadrupleType,
                                                     double* chips) {
  Bench b(iq, n);
  TypeAutoP& a = b.analysis.autoP;
  b.analysis.SetPhaseReference(derotation ? TDS_REF_MIDAMBLE : TDS_REF_DWPTS);
  b.probe.SetSlotActive(slot, true);
  a.syncDlPosition = syncDlPosition;
  a.upPtsPosition = upPtsPosition;
  a.detectedSyncDl = syncDl;
  a.detectedSyncUl = syncUl;
  a.phaseQuadrupleType = quadrupleType;
  const tdsErr status = derotation ? b.probe.PilotConstellationDerotated(slot, b.probe.PhyRx())
                                   : b.probe.PilotConstellation(slot, b.probe.PhyRx());
  const TDSCDMA_Results& r = *b.analysis.GetResults();
  for (int k = 0; k < TDSCDMA_Results::kChips; ++k) {
    chips[2 * k] = r.chipI[slot][k];
    chips[2 * k + 1] = r.chipQ[slot][k];
  }
  return status;
}

// The DwPTS-referenced analysis of one timeslot of a record in the SYNC-DL's
// frame. ints: midamble code found, shift count; floats: dwPtsRotation
// (-1000 untouched), timing error (chips), the 16 shift gains.
ORACLE_EXPORT int sorrel_tdscdma_pilot_slot(const double* iq, int n, int subframeStart, int slot, int quadrupleType,
                                            int scramblingCode, int k, int* ints, float* floats) {
  Bench b(iq, n);
  TypeAutoP& a = b.analysis.autoP;
  b.analysis.SetPhaseReference(TDS_REF_DWPTS);
  b.analysis.SetTimeReference(TDS_REF_DWPTS);
  b.analysis.SetFlagAutoDetect(0);
  b.analysis.SetScramblingCode(scramblingCode);
  b.analysis.setK_TS_0(k);
  b.analysis.setK_TS_1to6(k);
  b.analysis.user.timeslot = slot;
  a.subframeStart = subframeStart;
  a.phaseQuadrupleType = quadrupleType;
  a.dwPtsRotation = -1000;
  const tdsErr status = b.probe.AnalyzePilotSlot();
  ints[0] = a.detectedMidambleCode;
  ints[1] = a.midambleShiftCount;
  floats[0] = a.dwPtsRotation;
  floats[1] = b.analysis.GetResults()->timingErrorChips[slot];
  for (int i = 0; i < 16; ++i) floats[2 + i] = a.midambleShiftGain[i];
  return status;
}
