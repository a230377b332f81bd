#pragma once

// Module measMenu: the soft-key menu form the scripts create, place, bind
// and drive; every function but Create and Destroy works on the form in the
// data module's menu slot and is refused while the slot is empty.

#include "shell/module_rows.h"

namespace tavik {

// Fills the module's 35 functions in their table order.
void FillMeasMenuRows(ModuleRows& rows);

}  // namespace tavik
