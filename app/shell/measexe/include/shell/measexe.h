#pragma once

// The functions of module measexe, filled into its fixed-order rows by
// family; each family is one source file.

#include "shell/module_rows.h"

namespace tavik {

// Product, optional behaviours, progress bars, titles and entry line,
// file dialogs, windows by id, messages, events and the panel lock.
void FillMeasexeWindowRows(ModuleRows& rows);

}  // namespace tavik
