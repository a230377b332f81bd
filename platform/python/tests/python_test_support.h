#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pyengine/engine.h"
#include "pyengine/text.h"

// Shared by the engine's tests: one interpreter per test process, held by the
// test thread throughout.
class EngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pyengine::CreatePythonEngine(); }
  pyengine::Engine& engine() { return pyengine::GetPythonEngine(); }

  // Evaluates an expression in the main module.
  static pyengine::Ref Eval(const std::string& expression) {
    PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
    pyengine::Ref result = pyengine::Ref::Steal(
        PyRun_String(expression.c_str(), Py_eval_input, globals, globals));
    if (!result) ADD_FAILURE() << "cannot evaluate " << expression << ": " << pyengine::FetchErrorText();
    return result;
  }

  // What Python itself makes of an expression: str() in Latin-1.
  static std::string EvalText(const std::string& expression) {
    pyengine::Ref value = Eval("str(" + expression + ")");
    if (!value) return "<error>";
    return pyengine::StrToLatin1(value.Get()).value_or("<not text>");
  }
};
