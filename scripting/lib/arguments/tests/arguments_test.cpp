#include "frame/arguments.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

class Arguments : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Py_IsInitialized()) Py_InitializeEx(0);
  }
  // The value of a Python expression.
  static PyObject* Value(const char* expression) {
    PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
    return PyRun_String(expression, Py_eval_input, globals, globals);
  }
  // The name of the pending exception type (clearing it), "" when none.
  static std::string Raised() {
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    std::string name = type ? reinterpret_cast<PyTypeObject*>(type)->tp_name : "";
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    return name;
  }
};

TEST_F(Arguments, TextsAreLatin1WithoutZeroBytes) {
  const struct {
    const char* expression;
    const char* bytes;  // null: refused with the error below
    const char* error;
  } kCases[] = {
      {"'Span'", "Span", ""},
      {"'10 \\xb5s'", "10 \xb5s", ""},
      {"b'raw'", "raw", ""},
      {"''", "", ""},
      {"'\\u20ac'", nullptr, "UnicodeEncodeError"},
      {"'a\\x00b'", nullptr, "ValueError"},
      {"12", nullptr, "TypeError"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expression);
    PyObject* object = Value(c.expression);
    ASSERT_NE(object, nullptr);
    frame::Text text;
    EXPECT_EQ(frame::Text::Convert(object, &text), c.bytes ? 1 : 0);
    EXPECT_EQ(Raised(), c.error);
    if (c.bytes) {
      EXPECT_STREQ(text.c_str(), c.bytes);
    }
    Py_DECREF(object);
  }
}

TEST_F(Arguments, WordsAndDoubleWordsAreCheckedForTheirRange) {
  const struct {
    const char* expression;
    frame::Converter convert;
    uint32_t value;  // expected when accepted
    const char* error;
  } kCases[] = {
      {"0", frame::ConvertWord, 0, ""},
      {"65535", frame::ConvertWord, 65535, ""},
      {"65536", frame::ConvertWord, 0, "OverflowError"},
      {"-1", frame::ConvertWord, 0, "OverflowError"},
      {"1.5", frame::ConvertWord, 0, "TypeError"},
      {"-2147483648", frame::ConvertDword, 0x80000000u, ""},
      {"4294967295", frame::ConvertDword, 0xFFFFFFFFu, ""},
      {"-1", frame::ConvertDword, 0xFFFFFFFFu, ""},
      {"4294967296", frame::ConvertDword, 0, "OverflowError"},
      {"-2147483649", frame::ConvertDword, 0, "OverflowError"},
      {"'7'", frame::ConvertDword, 0, "TypeError"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expression);
    PyObject* object = Value(c.expression);
    ASSERT_NE(object, nullptr);
    uint32_t dword = 0;
    uint16_t word = 0;
    const bool isWord = c.convert == frame::ConvertWord;
    const int accepted = c.convert(object, isWord ? static_cast<void*>(&word) : static_cast<void*>(&dword));
    EXPECT_EQ(accepted, *c.error ? 0 : 1);
    EXPECT_EQ(Raised(), c.error);
    if (accepted) {
      EXPECT_EQ(isWord ? word : dword, c.value);
    }
    Py_DECREF(object);
  }
}

}  // namespace
