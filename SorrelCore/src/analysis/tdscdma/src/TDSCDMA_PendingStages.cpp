// Stages of the TD-SCDMA analysis that are not built yet: the SYNC-DL and
// UpPTS searches, the SYNC-DL frequency and phase, the pilot-referenced
// timeslot analysis, the code-domain and EVM stages of a timeslot and the
// pilot constellations. Each reports that it could not run, so that a run
// ends with a status (or a slot shows one) and never with a made-up result.

#include "sorrel/TDSCDMA_Analysis.h"

namespace Sorrel {

// Constellation of the DwPTS (7) or UpPTS (9) pilot after QPSK derotation.
tdsErr TDSCDMA_Analysis::PilotConstellation(int) { return TDS_ERR_DEMOD_NOT_COMPLETED; }

// Frequency and phase from the SYNC-DL of the first subframes.
tdsErr TDSCDMA_Analysis::EstimateSyncDlFreqPhase() { return TDS_ERR_DWPTS_NOT_FOUND; }

// Analysis of timeslot user.timeslot referenced to the downlink pilot.
tdsErr TDSCDMA_Analysis::AnalyzeTimeslotPilotRef() { return TDS_ERR_DEMOD_NOT_COMPLETED; }

// AutoSFDetect on the descrambled data chips (the channel table),
// CreateResultsCDP, and ComputeEVM of the chip-rate timeslot against the
// window it came from.
tdsErr TDSCDMA_Analysis::AnalyzeCodeDomainAndEvm(VecCplx32&, VecCplx32&, VecCplx32&) {
  return TDS_ERR_DEMOD_NOT_COMPLETED;
}

}  // namespace Sorrel
