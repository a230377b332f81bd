#pragma once

// The families of measexe's window rows and what their bodies share.

#include "shell/app_module.h"
#include "shell/main_window_controls.h"
#include "tavik/fpu_control.h"
#include "shell/module_rows.h"

namespace tavik::measexe {

void FillProductRows(ModuleRows& rows);
void FillFileDialogRows(ModuleRows& rows);
void FillWindowRows(ModuleRows& rows);
void FillEventRows(ModuleRows& rows);
void FillCanvasRows(ModuleRows& rows);
void FillPrinterRows(ModuleRows& rows);
void FillScreenImageRows(ModuleRows& rows);
void FillGpibRows(ModuleRows& rows);

// The main window of the module's data module; null with RuntimeError set
// when the application has none.
MainWindowControls* ControlsOf(PyObject* self);

// The function to put in a method table for a body that runs on the calling
// thread (it only uses the main window's message queue, or reaches outside
// the application) under the floating-point guard.
template <FunctionBody Body>
PyObject* QueueFunction(PyObject* self, PyObject* args) {
  FpuGuard guard;
  return Body(self, args);
}

// A flag argument: any non-zero integer is true.
inline bool Flag(int value) { return value != 0; }

}  // namespace tavik::measexe
