#include <algorithm>

#include "python_test_support.h"

namespace {

using pyengine::EngineError;
using pyengine::PythonError;
using pyengine::Ref;
using pyengine::Variant;

using Engine = EngineTest;

TEST_F(Engine, RunsLinesAsOneScriptInTheMainModuleWithNumpy) {
  engine().ExecStrings({"import numpy", "def total(n):", "    return int(numpy.arange(n, dtype=numpy.int32).sum())",
                        "answer = total(5)"});
  EXPECT_EQ(EvalText("answer"), "10");
  EXPECT_EQ(EvalText("__name__"), "__main__");
}

TEST_F(Engine, ScriptErrorTextIsTypeAndValueAsPythonFormatsThem) {
  struct Case {
    const char* line;
    const char* expected;  // empty: Python itself gives the text
  };
  const Case cases[] = {
      {"1/0", "ZeroDivisionError: division by zero"},
      {"raise KeyError", "KeyError"},
      {"raise ValueError('caf\xe9')", "ValueError: caf\xe9"},
      {"import no_such_module_here", "ModuleNotFoundError: No module named 'no_such_module_here'"},
      {"import sys; sys.exit(3)", "SystemExit: 3"},
      {"x = (", ""},
      {"undefined_name + 1", ""},
  };
  for (const Case& c : cases) {
    std::string expected = c.expected;
    if (expected.empty()) {
      // CPython's own formatting of the same failure.
      engine().ExecStrings({"try:", "    exec(compile(" + std::string("'") + c.line + "'" + ", '<string>', 'exec'))",
                            "except BaseException as e:",
                            "    expected = type(e).__name__ + ': ' + str(e)"});
      expected = EvalText("expected");
    }
    try {
      engine().ExecStrings({c.line});
      ADD_FAILURE() << c.line << " raised nothing";
    } catch (const PythonError& error) {
      EXPECT_EQ(error.what(), expected) << c.line;
    }
    EXPECT_EQ(PyErr_Occurred(), nullptr) << c.line;
  }
}

TEST_F(Engine, FindsOnlyCallablesOfLoadedModules) {
  engine().ExecStrings({"import types, sys", "m = types.ModuleType('finder_probe')", "m.VALUE = 3",
                        "m.function = lambda: 1", "sys.modules['finder_probe'] = m"});
  struct Case {
    const char* module;
    const char* name;
    bool found;
  };
  const Case cases[] = {
      {"finder_probe", "function", true},  {"finder_probe", "VALUE", false},
      {"finder_probe", "missing", false},  {"not_loaded_module", "function", false},
      {"__main__", "Eval_never", false},
  };
  for (const Case& c : cases) {
    Ref function = engine().FindFunction(c.module, c.name);
    EXPECT_EQ(bool(function), c.found) << c.module << "." << c.name;
    EXPECT_EQ(PyErr_Occurred(), nullptr);
  }
}

TEST_F(Engine, CallsWithTupleAndConvertsResult) {
  engine().ExecStrings({"def join(a, b):", "    return a + b", "def fail():", "    raise RuntimeError('no')"});
  Ref join = engine().FindFunction("__main__", "join");
  ASSERT_TRUE(join);
  EXPECT_EQ(engine().CallVariant(join.Get(), {Variant(2), Variant(40)}), Variant(42));
  EXPECT_EQ(engine().CallVariant(join.Get(), {Variant("\xb5"), Variant("s")}), Variant("\xb5s"));
  Ref fail = engine().FindFunction("__main__", "fail");
  EXPECT_THROW(engine().CallVariant(fail.Get(), {}), PythonError);
  EXPECT_THROW(engine().CallVariant(join.Get(), {Variant(1)}), PythonError);  // missing argument
  EXPECT_EQ(PyErr_Occurred(), nullptr);
}

TEST_F(Engine, ModulePathPutsFoldersBeforeTheInterpretersOwnEntries) {
  std::vector<std::string> standard = engine().ModulePath();
  engine().SetModulePath({"/first/folder", "/second/folder"});
  engine().SetModulePath({"/only/folder"});
  std::vector<std::string> path = engine().ModulePath();
  ASSERT_EQ(path.size(), standard.size() + 1);
  EXPECT_EQ(path[0], "/only/folder");
  EXPECT_TRUE(std::equal(standard.begin(), standard.end(), path.begin() + 1));
  // The standard library and NumPy stay importable in a fresh import.
  engine().ExecStrings({"import sys", "sys.modules.pop('json', None)", "import json, numpy.linalg"});
}

PyObject* Double(PyObject*, PyObject* args) {
  int value = 0;
  if (!PyArg_ParseTuple(args, "i:Double", &value)) return nullptr;
  return PyLong_FromLong(2 * value);
}

TEST_F(Engine, DefinesModulesWithFunctionsAndConstants) {
  engine().AddModule({"defined_probe",
                      {{"Double", Double, METH_VARARGS, "Double"}},
                      {{"FIRST", 1}, {"SAME", 5}, {"SAME", 5}, {"LAST", -800}}});
  engine().ExecStrings({"import defined_probe",
                        "result = (defined_probe.Double(21), defined_probe.FIRST, defined_probe.LAST,"
                        " defined_probe.Double.__doc__)"});
  EXPECT_EQ(EvalText("result"), "(42, 1, -800, 'Double')");
  try {
    engine().ExecStrings({"defined_probe.Double()"});
    FAIL();
  } catch (const PythonError& error) {
    EXPECT_STREQ(error.what(), "TypeError: Double() takes exactly 1 argument (0 given)");
  }
}

}  // namespace
