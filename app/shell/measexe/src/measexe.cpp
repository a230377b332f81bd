#include "shell/measexe.h"

#include "measexe_parts.h"
#include "shell/app_module.h"

namespace tavik {

namespace measexe {

MainWindowControls* ControlsOf(PyObject* self) {
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  MainWindowControls* controls = MainWindowControlsOf(*dataModule);
  if (!controls) PyErr_SetString(PyExc_RuntimeError, "the application has no main window");
  return controls;
}

}  // namespace measexe

void FillMeasexeWindowRows(ModuleRows& rows) {
  measexe::FillProductRows(rows);
  measexe::FillFileDialogRows(rows);
  measexe::FillWindowRows(rows);
  measexe::FillEventRows(rows);
  measexe::FillCanvasRows(rows);
  measexe::FillPrinterRows(rows);
  measexe::FillScreenImageRows(rows);
  measexe::FillGpibRows(rows);
}

}  // namespace tavik
