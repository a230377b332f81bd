#pragma once

#include "fsp/modulation_rows.h"
#include "fsp/symbol_decisions.h"

namespace Sorrel {

// Class bits of a modulation row (fsp/modulation_rows.h).
inline constexpr int MOD_PSK = fsp::kFspPsk;
inline constexpr int MOD_QAM = fsp::kFspQam;
inline constexpr int MOD_MSK = fsp::kFspMsk;
inline constexpr int MOD_GMSK = fsp::kFspGmsk;
inline constexpr int MOD_FSK = fsp::kFspFsk;
inline constexpr int MOD_ASK = fsp::kFspAsk;
inline constexpr int MOD_ROTATING = fsp::kFspRotated;

// One modulation the demodulation engine knows; ownAnalysis 1 marks offset
// QPSK, analysed by its own analyzer.
using ModulationTableRow = fsp::FspModulationRow<int>;

// The rows in their fixed order, ended by a row whose name is null.
extern const ModulationTableRow kModulationTable[];

// The row of that exact name, null when there is none (or name is null).
inline const ModulationTableRow* FindModulation(const char* name) { return fsp::fspFindRow(kModulationTable, name); }

// The cross-QAM constellations (32QAM, then 128QAM, ended by a grid size
// of 0): the shared table of fsp/symbol_decisions.h.
using GridPoint = fsp::FspGridPoint;
using CrossQamDescriptor = fsp::FspCrossQam;
inline const CrossQamDescriptor* const kCrossQamDescriptors = fsp::kFspCrossQam;

}  // namespace Sorrel
