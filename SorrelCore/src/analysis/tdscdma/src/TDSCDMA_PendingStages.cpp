// Stages of the TD-SCDMA analysis that are not built yet: the SYNC-DL and
// UpPTS searches, the SYNC-DL frequency and phase, the pilot-referenced
// timeslot analysis and the pilot constellations. Each reports that it
// could not run, so that a run ends with a status (or a slot shows one) and
// never with a made-up result.

#include "sorrel/TDSCDMA_Analysis.h"

namespace Sorrel {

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

// Frequency and phase from the SYNC-DL of the first subframes.
tdsErr TDSCDMA_Analysis::EstimateSyncDlFreqPhase() { return TDS_ERR_DWPTS_NOT_FOUND; }

// Analysis of timeslot user.timeslot referenced to the downlink pilot. Once
// its chips are placed and descrambled it ends as the midamble-referenced
// analysis does: AnalyzeCodeDomainAndEvm(descrambled data, chip-rate
// timeslot, window).
tdsErr TDSCDMA_Analysis::AnalyzeTimeslotPilotRef() { return TDS_ERR_DEMOD_NOT_COMPLETED; }

}  // namespace Sorrel
