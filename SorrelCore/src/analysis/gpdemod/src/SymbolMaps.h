#pragma once

#include "sorrel/GPModulationType.h"

namespace Sorrel::SymbolMaps {

// A constant symbol map: map[k] is the value of constellation position k.
struct MapTable {
  const short* values;  // null: the type has no default map
  int length;
};

// The default map of a modulation type.
MapTable DefaultMap(int type);
// Constellation points M of a type (0 above 15).
int Mary(int type);
// Entries a decision or a turn of the map reads: M, 36 for 32QAM.
int MapSize(int type);

}  // namespace Sorrel::SymbolMaps
