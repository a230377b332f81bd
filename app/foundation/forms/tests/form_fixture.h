#pragma once

#include <QApplication>

#include <memory>
#include <string>

#include "data_module_fixture.h"
#include "widgets/app_palette.h"
#include "widgets/canvas.h"
#include "widgets/canvas_registry.h"

namespace tavik::testing {

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "forms_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// A shell whose main window can be moved.
class PlacedShell : public FakeShell {
 public:
  MainWindowOrigin MainWindowPlacement() const override { return origin; }
  MainWindowOrigin origin;
};

// What a script's drawing functions do with a canvas handle: draw when it is
// live, raise ValueError otherwise ("canvastest" module).
namespace canvastest {

inline ui::TCanvas* Lookup(int handle) {
  ui::TCanvas* canvas = ui::CanvasRegistry::Instance().Find(handle);
  if (!canvas) PyErr_SetString(PyExc_ValueError, "Unknown canvas handle");
  return canvas;
}

inline PyObject* FillRect(PyObject*, PyObject* args) {
  int handle, left, top, right, bottom;
  const char* colour;
  if (!PyArg_ParseTuple(args, "iiiiis", &handle, &left, &top, &right, &bottom, &colour)) return nullptr;
  ui::TCanvas* canvas = Lookup(handle);
  if (!canvas) return nullptr;
  canvas->brush.color = ui::ColorFromName(colour).value_or(ui::clBlack);
  canvas->FillRect(QRect(left, top, right - left, bottom - top));
  Py_RETURN_NONE;
}

inline PyObject* SetPenColor(PyObject*, PyObject* args) {
  int handle;
  const char* colour;
  if (!PyArg_ParseTuple(args, "is", &handle, &colour)) return nullptr;
  ui::TCanvas* canvas = Lookup(handle);
  if (!canvas) return nullptr;
  canvas->pen.color = ui::ColorFromName(colour).value_or(ui::clBlack);
  canvas->brush.style = ui::BrushStyle::Clear;
  Py_RETURN_NONE;
}

inline PyObject* IsLive(PyObject*, PyObject* args) {
  int handle;
  if (!PyArg_ParseTuple(args, "i", &handle)) return nullptr;
  return PyBool_FromLong(ui::CanvasRegistry::Instance().Find(handle) != nullptr);
}

}  // namespace canvastest

// A data module with the test scripts, an application object and the
// "canvastest" module.
class FormTest : public DataModuleTest {
 protected:
  void SetUp() override {
    TestApp();
    DataModuleTest::SetUp();
    PythonLock lock(*module);
    static bool added = false;
    if (!added) {
      module->Engine().AddModule({"canvastest",
                                  {{"FillRect", canvastest::FillRect, METH_VARARGS, nullptr},
                                   {"SetPenColor", canvastest::SetPenColor, METH_VARARGS, nullptr},
                                   {"IsLive", canvastest::IsLive, METH_VARARGS, nullptr}},
                                  {}});
      added = true;
    }
    module->Engine().ExecStrings({"import canvastest"});
  }

  // Generated functions of one test never reach the next.
  void TearDown() override {
    Exec({"for name in [n for n in globals() if n.startswith('View')]:", "  del globals()[name]"});
    DataModuleTest::TearDown();
  }

  ui::LogicalPalette palette = ui::CreateAppPalette();
};

}  // namespace tavik::testing
