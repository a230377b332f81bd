// Stages of the TD-SCDMA analysis that are not built yet: the RF burst
// detection, the SYNC-DL and UpPTS searches, the timing estimation, the
// midamble- and pilot-referenced timeslot analyses and the pilot
// constellations. Each reports that it could not run, so that a run ends
// with a status (or a slot shows one) and never with a made-up result.

#include "sorrel/TDSCDMA_Analysis.h"

namespace Sorrel {

tdsErr TDSCDMA_Analysis::DoRFDetection() { return TDS_ERR_BURST_ACQUIRE; }

bool TDSCDMA_Analysis::RF_IsSyncFound() const { return false; }

int TDSCDMA_Analysis::RF_GetTimeSlotStartLocation(int) const { return 0; }

int TDSCDMA_Analysis::RF_GetTimeSlotLength(int) const { return 0; }

tdsErr TDSCDMA_Analysis::DetectDwPtsBurst(int&, int&) { return TDS_ERR_BURST_ACQUIRE; }

int TDSCDMA_Analysis::FixedDNPilotSearch(int, int, int& code) {
  code = -1;
  return -1;
}

void TDSCDMA_Analysis::DecodeUpPts(int) {
  autoP.syncUlDetected = false;
  autoP.detectedSyncUl = -1000;
  autoP.upPtsPosition = -1000;
}

tdsErr TDSCDMA_Analysis::PilotConstellation(int) { return TDS_ERR_DEMOD_NOT_COMPLETED; }

tdsErr TDSCDMA_Analysis::TimingEstSpectralLine(VecCplx32&, int, int) { return TDS_ERR_TIMING_ZC; }

tdsErr TDSCDMA_Analysis::AdjustTiming(VecCplx32&) { return TDS_ERR_TIMING_ZC; }

tdsErr TDSCDMA_Analysis::EstimateSyncDlFreqPhase() { return TDS_ERR_DWPTS_NOT_FOUND; }

tdsErr TDSCDMA_Analysis::AnalyzeTimeslotMidambleRef() { return TDS_ERR_DEMOD_NOT_COMPLETED; }

tdsErr TDSCDMA_Analysis::AnalyzeTimeslotPilotRef() { return TDS_ERR_DEMOD_NOT_COMPLETED; }

tdsErr TDSCDMA_Analysis::StoreResults() { return TDS_ERR_DEMOD_NOT_COMPLETED; }

}  // namespace Sorrel
