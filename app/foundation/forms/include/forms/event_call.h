#pragma once

// The way a form forwards one event to its bound script object: skip when the
// event's function is not bound, enter the interpreter, build the arguments
// (whole numbers, floats, texts, and buffers as arrays made by the form's
// zeros function), call, hand the result over, copy every array back into its
// buffer, show a failure on the message line and keep the defaults, leave.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "pyengine/ref.h"
#include "widgets/canvas.h"

namespace tavik {

class TDataModulePython;

// One argument of an event: a buffer argument is copied into a new array
// before the call and copied back from it after a successful call; a canvas
// reaches the script as a handle that is registered inside the interpreter
// lock for this call only and withdrawn before the lock is given up.
using EventArgument =
    std::variant<int32_t, double, std::string, std::span<int32_t>, std::span<double>, ui::TCanvas*>;

// Calls callable(arguments...). zeros is the form's array function (needed
// only for buffer arguments). useResult sees the result (None included); a
// ConversionError or PythonError it throws counts as a failure. Returns true
// when the call and the result handling succeeded; then every buffer holds
// what the script left in its array. On a failure no buffer changes and the
// error text goes to ShowPythonError. False at once when callable is null.
bool CallScriptEvent(TDataModulePython& module, PyObject* callable, PyObject* zeros,
                     const std::vector<EventArgument>& arguments,
                     const std::function<void(PyObject* result)>& useResult = nullptr);

// Checks that the object is a writeable, C-contiguous, one-dimensional NumPy
// array of the buffer's element type (int32 or float64) and length, then
// copies it into the buffer. Throws pyengine::ConversionError naming what
// does not fit; the buffer is unchanged then. Needs the interpreter lock.
void CopyArrayToBuffer(PyObject* array, std::span<int32_t> buffer);
void CopyArrayToBuffer(PyObject* array, std::span<double> buffer);

}  // namespace tavik
