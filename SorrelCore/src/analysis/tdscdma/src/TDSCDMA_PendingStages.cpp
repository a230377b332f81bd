// Stages of the TD-SCDMA analysis that are not built yet: the RF burst
// detection, the SYNC-DL and UpPTS searches, the timing estimation, the
// midamble- and pilot-referenced timeslot analyses and the pilot
// constellations. Each reports that it could not run, so that a run ends
// with a status (or a slot shows one) and never with a made-up result.

#include "sorrel/TDSCDMA_Analysis.h"

namespace Sorrel {

// Power-envelope detection of the RF record (source record, mode = time
// reference).
tdsErr TDSCDMA_Analysis::DoRFDetection() { return TDS_ERR_BURST_ACQUIRE; }

bool TDSCDMA_Analysis::RF_IsSyncFound() const { return false; }

int TDSCDMA_Analysis::RF_GetTimeSlotStartLocation(int) const { return 0; }

int TDSCDMA_Analysis::RF_GetTimeSlotLength(int) const { return 0; }

// The RF detection at 3.84 MHz over m_PHY_rx in DwPTS mode: start and end
// (with guard) of the DwPTS burst, or the status that stopped it.
tdsErr TDSCDMA_Analysis::DetectDwPtsBurst(int&, int&) { return TDS_ERR_BURST_ACQUIRE; }

// The SYNC-DL start in m_PHY_rx between first and last with code (-1 any),
// code set to the one found; -1 and code -1 when none.
int TDSCDMA_Analysis::FixedDNPilotSearch(int, int, int& code) {
  code = -1;
  return -1;
}

// The UpPTS search and SYNC-UL decoding after the subframe start.
void TDSCDMA_Analysis::DecodeUpPts(int) {
  autoP.syncUlDetected = false;
  autoP.detectedSyncUl = -1000;
  autoP.upPtsPosition = -1000;
}

// Constellation of the DwPTS (7) or UpPTS (9) pilot after QPSK derotation.
tdsErr TDSCDMA_Analysis::PilotConstellation(int) { return TDS_ERR_DEMOD_NOT_COMPLETED; }

// Timing of the SYNC-DL span by its spectral line, and the record moved by
// it.
tdsErr TDSCDMA_Analysis::TimingEstSpectralLine(VecCplx32&, int, int) { return TDS_ERR_TIMING_ZC; }

tdsErr TDSCDMA_Analysis::AdjustTiming(VecCplx32&) { return TDS_ERR_TIMING_ZC; }

// Frequency and phase from the SYNC-DL of the first subframes.
tdsErr TDSCDMA_Analysis::EstimateSyncDlFreqPhase() { return TDS_ERR_DWPTS_NOT_FOUND; }

// Analysis of timeslot user.timeslot referenced to its midamble, or to
// the downlink pilot; then its results stored.
tdsErr TDSCDMA_Analysis::AnalyzeTimeslotMidambleRef() { return TDS_ERR_DEMOD_NOT_COMPLETED; }

tdsErr TDSCDMA_Analysis::AnalyzeTimeslotPilotRef() { return TDS_ERR_DEMOD_NOT_COMPLETED; }

tdsErr TDSCDMA_Analysis::StoreResults() { return TDS_ERR_DEMOD_NOT_COMPLETED; }

}  // namespace Sorrel
