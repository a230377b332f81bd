#pragma once

// The nine modules the application offers the scripts. Each has one row
// table that the items implementing its functions fill before the modules
// are registered; measexe's rows have a fixed order because several items
// fill them.

#include <array>
#include <vector>

#include "shell/module_rows.h"

namespace tavik {

class TDataModulePython;

// measexe's 72 functions in the order of its method table.
const std::vector<const char*>& MeasexeFunctionOrder();

struct ApplicationModules {
  ModuleRows measexe{"measexe", MeasexeFunctionOrder()};
  ModuleRows measMenu{"measMenu"};
  ModuleRows measReadout{"measReadout"};
  ModuleRows measText{"measText"};
  ModuleRows measColor{"measColor"};
  ModuleRows measTime{"measTime"};
  ModuleRows measWave{"measWave"};
  ModuleRows measFile{"measFile"};
  ModuleRows measXyTime{"measXyTime"};

  // The nine in the order they are registered.
  std::array<const ModuleRows*, 9> InOrder() const {
    return {&measexe, &measMenu, &measReadout, &measText, &measColor, &measTime, &measWave, &measFile, &measXyTime};
  }
};

// Registers the nine modules on the data module, each with its filled rows,
// its constants (measexe's families, the redraw reasons of the three view
// modules that have them, measXyTime's), its error class and its data
// module. GUI thread, interpreter held; throws pyengine::EngineError.
void RegisterApplicationModules(TDataModulePython& dataModule, const ApplicationModules& modules);

}  // namespace tavik
