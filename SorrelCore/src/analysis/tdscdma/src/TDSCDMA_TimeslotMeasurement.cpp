// The measurement of a timeslot once its chips are placed and descrambled:
// the channel table from the spreading-factor detection, its code-domain
// powers in the results, and the EVM and error measures.

#include "sorrel/MGraph.h"
#include "sorrel/TDSCDMA_Analysis.h"

#include <cstdio>

namespace Sorrel {

tdsErr TDSCDMA_Analysis::AnalyzeCodeDomainAndEvm(VecCplx32& descrambledData, VecCplx32& timeslotChips,
                                                 VecCplx32& window) {
  tdsErr status = AutoSFDetect(descrambledData, user.timeslot);
  if (status != TDS_OK) return status;
  if (MGraph* graph = plotDebug ? mp_debugGraph.get() : nullptr) {
    plotCDP(codeDomain().channels, -60, 65);
    char command[80];
    std::snprintf(command, sizeof command, "title('Relative Code Domain Power, Timeslot = %d')", user.timeslot);
    graph->Say(command);
    graph->Say("xlabel('OVSF Code Number at Maximum Spreading Factor (SF=16)')");
    graph->Say("ylabel('Code Domain Power (dB)')");
  }
  CreateResultsCDP();
  ComputeEVM(timeslotChips, window);
  return TDS_OK;
}

}  // namespace Sorrel
