// Stages of the TD-SCDMA analysis that are not built yet: the code-domain
// and EVM stages of a timeslot. It reports that it could not run, so that a
// run ends with a status (or a slot shows one) and never with a made-up
// result.

#include "sorrel/TDSCDMA_Analysis.h"

namespace Sorrel {

// AutoSFDetect on the descrambled data chips (the channel table),
// CreateResultsCDP, and ComputeEVM of the chip-rate timeslot against the
// window it came from.
tdsErr TDSCDMA_Analysis::AnalyzeCodeDomainAndEvm(VecCplx32&, VecCplx32&, VecCplx32&) {
  return TDS_ERR_DEMOD_NOT_COMPLETED;
}

}  // namespace Sorrel
