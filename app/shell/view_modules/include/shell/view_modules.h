#pragma once

// The functions of the graph-view modules, filled into their row tables.

#include "shell/module_rows.h"

namespace tavik {

// measWave's 49 functions on TFormWave views, in table order.
void FillMeasWaveRows(ModuleRows& rows);
// measColor's 44 functions on TFormColor views, in table order.
void FillMeasColorRows(ModuleRows& rows);
// measTime's 34 functions on TFormTime views, in table order.
void FillMeasTimeRows(ModuleRows& rows);
// measXyTime's 34 functions on TFormXyTime views, in table order.
void FillMeasXyTimeRows(ModuleRows& rows);

}  // namespace tavik
