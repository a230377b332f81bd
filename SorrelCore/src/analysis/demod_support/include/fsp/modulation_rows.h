#pragma once

// The row of a modulation table and its lookup, shared by the demodulation
// engine and the general demodulation library: both tables hold the same
// columns with the same class bits; each keeps its own rows (the library
// knows more formats) and its own mark of a row with an analysis of its
// own.

#include <cstdint>
#include <cstring>

namespace fsp {

// Class bits of a row.
enum : uint32_t {
  kFspPsk = 0x1,
  kFspQam = 0x2,
  kFspMsk = 0x4,
  kFspGmsk = 0x8,
  kFspFsk = 0x80,
  kFspAsk = 0x100,
  kFspRotated = 0x200,  // the symbol phase grid turns by half a step per symbol
};

// OwnAnalysis marks a row analysed apart from the general path (the
// engine: 1 for its offset-QPSK analyzer; the library: the analysis to
// call, null for none).
template <class OwnAnalysis>
struct FspModulationRow {
  const char* name;        // matched byte for byte; null ends a table
  uint32_t classFlags;
  int32_t states;          // M: PSK phase states (the carrier search's), QAM angle count, FSK levels
  int32_t levelsPerAxis;   // L: QAM amplitude levels per axis half; ASK 2
  double phaseStep;        // radians per symbol: resolution of the last frequency search
  double burstThreshold;   // relative to the peak amplitude; 0 = no burst search
  OwnAnalysis ownAnalysis;
  int32_t spare;
};

// The first row of a table ended by a null name whose name equals `name`
// byte for byte; null when none does or name is null.
template <class Row>
const Row* fspFindRow(const Row* table, const char* name) {
  if (name == nullptr) return nullptr;
  for (const Row* row = table; row->name != nullptr; ++row)
    if (std::strcmp(row->name, name) == 0) return row;
  return nullptr;
}

}  // namespace fsp
