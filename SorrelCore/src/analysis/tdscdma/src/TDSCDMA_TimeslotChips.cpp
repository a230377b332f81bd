// The steps that every phase reference shares once the timeslot's chips are
// in its frame: the window around the timeslot found by its midamble, and
// the chip-rate timeslot's powers, data fields, descrambling, code-domain
// power and EVM.

#include "sorrel/MGraph.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "sorrel/TDSCDMA_Frame.h"

#include <cstdio>

namespace Sorrel {
namespace {

using tds::kMidambleFirstChip;
constexpr int kWindowChips = tds::kTimeslotChips + 2;  // the timeslot with a chip before and a chip after

}  // namespace

tdsErr TDSCDMA_Analysis::ExtractTimeslotWindow(VecCplx32& window) {
  const int spc = misc.samplesPerChip;
  const long start = autoP.midambleStart - spc - long(kMidambleFirstChip) * spc;
  const long end = start + long(kWindowChips) * spc - 1;
  if (start < 0 || end >= m_PHY_rx.GetSize()) return TDS_ERR_INSUFFICENT_SAMPLES;
  extract(m_PHY_rx, static_cast<int>(start), kWindowChips * spc, 1, window);
  return TDS_OK;
}

tdsErr TDSCDMA_Analysis::AnalyzeTimeslotChips(VecCplx32& chips, VecCplx32& window, const char* reference) {
  if (MGraph* graph = plotDebug ? mp_debugGraph.get() : nullptr) {
    char title[80];
    std::snprintf(title, sizeof title, "Timeslot %d, %s phase ref, chip rate\n", user.timeslot, reference);
    graph->Plot(chips, 35, title, "I Channel", "Q Channel", "m.");
  }
  AddTimeslotToSubframeSummary(user.timeslot, chips);
  CalcTimeslotPowerRMS(chips);
  VecCplx32 data(2 * frame.dataFieldChips);
  extractDataBursts(data, chips, user.timeslot);
  SendDebug("cTSNoMid", data);
  VecCplx32 descrambledData, descrambledSlot;
  const tdsErr status = DescrambleTimeslot(descrambledData, descrambledSlot, data);
  if (status != TDS_OK) return status;
  SendDebug("cTSNoMid_DeScr", descrambledData);
  SendDebug("cTS4Analysis_DeScr", descrambledSlot);
  return AnalyzeCodeDomainAndEvm(descrambledData, chips, window);
}

}  // namespace Sorrel
