#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <gtest/gtest.h>

namespace {

class EmbeddedPython : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Py_InitializeEx(0); }
  static void TearDownTestSuite() { Py_FinalizeEx(); }
};

TEST_F(EmbeddedPython, RunsLineAndCallsFunction) {
  ASSERT_EQ(PyRun_SimpleString("import numpy\n"
                               "def scaled(n, k):\n"
                               "    return float(numpy.arange(n, dtype=numpy.int32).sum() * k)\n"),
            0);
  PyObject* main = PyImport_AddModule("__main__");  // borrowed
  PyObject* function = PyObject_GetAttrString(main, "scaled");
  ASSERT_NE(function, nullptr);
  ASSERT_TRUE(PyCallable_Check(function));
  PyObject* result = PyObject_CallFunction(function, "id", 5, 0.5);
  ASSERT_NE(result, nullptr);
  EXPECT_DOUBLE_EQ(PyFloat_AsDouble(result), (0 + 1 + 2 + 3 + 4) * 0.5);
  Py_DECREF(result);
  Py_DECREF(function);
}

TEST_F(EmbeddedPython, ScriptErrorIsReported) {
  PyObject* main = PyImport_AddModule("__main__");
  PyObject* globals = PyModule_GetDict(main);
  PyObject* result = PyRun_String("1/0", Py_eval_input, globals, globals);
  EXPECT_EQ(result, nullptr);
  ASSERT_TRUE(PyErr_ExceptionMatches(PyExc_ZeroDivisionError));
  PyErr_Clear();
}

}  // namespace
