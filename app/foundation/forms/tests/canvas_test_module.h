/*
 * Gives test scripts a small Python module that draws on a canvas through its integer handle and
 * reads back its state. Each function parses its arguments and looks the handle up in the canvas
 * registry at the time of the call, so a script that kept a handle too long gets an error or, from
 * IsLive, False.
 */
#pragma once

#include "pyengine/engine.h"
#include "widgets/canvas.h"
#include "widgets/canvas_registry.h"

namespace tavik::testing {

// What a script's drawing functions do with a canvas handle: draw when it is
// live, raise ValueError otherwise ("canvastest" module).
namespace canvastest {

// On null the Python error is already set, so the caller only has to return null itself.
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
  // An unknown colour name falls back to black instead of raising.
  canvas->brush.color = ui::ColorFromName(colour).value_or(ui::clBlack);
  // The right and bottom arguments are exclusive: 2, 3, 10, 8 fills 8 by 5 pixels.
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
  // Clears the brush style too, a change that State reports as 1 in its last item.
  canvas->brush.style = ui::BrushStyle::Clear;
  Py_RETURN_NONE;
}

inline PyObject* State(PyObject*, PyObject* args) {
  int handle;
  if (!PyArg_ParseTuple(args, "i", &handle)) return nullptr;
  ui::TCanvas* canvas = Lookup(handle);
  if (!canvas) return nullptr;
  // The names are temporaries that live until the end of this statement, by which time
  // Py_BuildValue has copied them.
  return Py_BuildValue("(ssi)", ui::ColorToName(canvas->pen.color).c_str(),
                       ui::ColorToName(canvas->brush.color).c_str(), int(canvas->brush.style == ui::BrushStyle::Clear));
}

inline PyObject* IsLive(PyObject*, PyObject* args) {
  int handle;
  if (!PyArg_ParseTuple(args, "i", &handle)) return nullptr;
  return PyBool_FromLong(ui::CanvasRegistry::Instance().Find(handle) != nullptr);
}

}  // namespace canvastest

// Defines the "canvastest" module once per process. Needs the interpreter lock.
inline void AddCanvasTestModule(pyengine::Engine& engine) {
  // The static of an inline function is shared by all source files of the program, so the flag
  // holds for the whole process.
  static bool added = false;
  if (added) return;
  engine.AddModule({"canvastest",
                    {{"FillRect", canvastest::FillRect, METH_VARARGS, nullptr},
                     {"SetPenColor", canvastest::SetPenColor, METH_VARARGS, nullptr},
                     {"IsLive", canvastest::IsLive, METH_VARARGS, nullptr},
                     {"State", canvastest::State, METH_VARARGS, nullptr}},
                    {}});
  // Set last, so an exception from AddModule leaves the next call free to try again.
  added = true;
}

}  // namespace tavik::testing
