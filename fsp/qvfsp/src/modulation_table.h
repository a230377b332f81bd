#pragma once

// The modulation table: one row per format name, read by one lookup
// (fsp/modulation_rows.h, the demodulation engine's too).

#include <cstdint>

#include "fsp/modulation_rows.h"

namespace fsp {

// An analysis of its own for a row (I, Q, reference I, reference Q, n):
// replaces the whole analysis; it reads and writes the state through the
// services of demod_services.h. Its result is the analysis's result.
using FspRowAnalysis = int32_t (*)(double* i, double* q, double* referenceI, double* referenceQ, int32_t n);

// Added to the row's class flags by the analysis: the reference filter is
// "nyquist".
constexpr uint32_t kFspNyquistReference = 0x1000;

// ownAnalysis: null for the general analysis.
using FspModulationEntry = FspModulationRow<FspRowAnalysis>;

// The rows in table order, ended by a row whose name is null.
extern const FspModulationEntry kFspModulationTable[];

// The first row whose name equals `name` byte for byte, or null (also for a
// null name).
inline const FspModulationEntry* fspFindModulation(const char* name) {
  return fspFindRow(kFspModulationTable, name);
}

}  // namespace fsp
