#pragma once

// Module measFile: the one file form the scripts create, place and drive
// (folder tree and file list). Every function but Create and Destroy works
// on the form in the data module's file slot and is refused while the slot
// is empty; the functions without arguments ignore any that are passed.

#include "shell/module_rows.h"

namespace tavik {

// Fills the module's 23 functions in their table order.
void FillMeasFileRows(ModuleRows& rows);

}  // namespace tavik
