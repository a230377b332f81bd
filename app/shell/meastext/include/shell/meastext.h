#pragma once

// Module measText: the text views the scripts create in the view slots (or,
// without script glue, in the readout slots), place, bind and fill. The
// functions that take a graph number act on graph 2 and then graph 1 for
// 0, read graph 1 for 0, and refuse 2 while the second text component does
// not exist.

#include "shell/module_rows.h"

namespace tavik {

// Fills the module's 22 functions in their table order.
void FillMeasTextRows(ModuleRows& rows);

}  // namespace tavik
