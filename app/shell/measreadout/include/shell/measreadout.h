#pragma once

// Module measReadout: the readout forms the scripts create, place, bind and
// fill (labels, a grid of cells, a console). Every function but Create and
// Destroy is refused for an id outside the readout slots 16 to 25 before
// the slot is looked at.

#include "shell/module_rows.h"

namespace tavik {

// Fills the module's 48 functions in their table order.
void FillMeasReadoutRows(ModuleRows& rows);

}  // namespace tavik
