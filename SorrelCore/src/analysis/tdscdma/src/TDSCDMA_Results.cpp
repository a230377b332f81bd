// Reset values of the TD-SCDMA result record.

#include "sorrel/TDSCDMA_Results.h"

#include "sorrel/TDSCDMA_Frame.h"

#include <algorithm>
#include <type_traits>
#include <cstdlib>
#include <cstring>

namespace Sorrel {
namespace {

using tds::kNotMeasured;

// Every element of a table of any rank.
template <typename Table, typename T>
void Fill(Table& table, T value) {
  using Element = std::remove_all_extents_t<Table>;
  // Views the table as one flat run of elements, so a 10 by 16 table is filled as 160. The
  // argument must be a true array; for a pointer, sizeof would cover only the pointer.
  Element* first = reinterpret_cast<Element*>(&table);
  std::fill(first, first + sizeof(Table) / sizeof(Element), static_cast<Element>(value));
}

}  // namespace

void TDSCDMA_Results::Reset() {
  for (int s = 0; s < kSlots; ++s)
    for (int c = 0; c < kCodes; ++c) {
      // Gives a whole number from -60 to -51, shared by both tables. It draws on the global rand
      // sequence, so resets differ from one another and advance that sequence for other users.
      const float start = static_cast<float>(std::rand() % 10 - 60);
      channelPowerDb[s][c] = start;
      codePowerDb[s][c] = start;
    }
  Fill(channelSpreadingFactor, 1);
  Fill(channelActive, 0);
  Fill(activeChannelCount, 0);
  Fill(channelCode, 0);
  Fill(channelCount, 0);
  // The list holds plain pointers that carry no length, so each array named here must have at
  // least kSlots elements.
  for (float* perSlot : {evmRms, evmPeak, phaseErrorRms, phaseErrorPeak, magErrorRms, magErrorPeak, midambleEvmRms,
                         midambleEvmPeak, rho, iqOffsetDb, iqGainImbalanceDb, timingErrorChips, dataPower1Db,
                         dataPower2Db, midamblePowerDb, unwrittenList1, unwrittenList2, freqErrorHz, slotPowerDb,
                         cdePeakAllDb, pcdeDb})
    std::fill(perSlot, perSlot + kSlots, kNotMeasured);
  Fill(chipI, 0);
  Fill(chipQ, 0);
  Fill(symbolI, 0);
  Fill(symbolQ, 0);
  Fill(symbolINorm, 0);
  Fill(symbolQNorm, 0);
  Fill(symbolEvm, 0);
  Fill(symbolMagError, 0);
  Fill(symbolPhaseError, 0);
  Fill(symbolBits, 0);
  Fill(symbolStart, 0);
  Fill(symbolCount, 0);
  // Zero is a valid code index, so -1000 marks that no code has been determined.
  Fill(cdePeakCodeAll, -1000);
  Fill(pcdeCode, -1000);
  Fill(subframePowerDb, 0);
  subframeStartPos = 0;
  Fill(codeDomainErrorDb, kNotMeasured);
  Fill(unwrittenSymbolTable, -1000);
  totalPowerDb = 0;
  Fill(subframeSummary, -1000);
  Fill(channelAmplitude, 1.0f);
  std::memset(statusText, 0, sizeof statusText);
  std::memset(kText, 0, sizeof kText);
  phaseQuadrupleSequence = -1000;
  phaseQuadruplePosition = -1000;
}

}  // namespace Sorrel
