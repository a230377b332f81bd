/*
 * Tests the call from C++ into a script function, with the interpreter running real Python code.
 * The fixture defines small functions that fill, shrink or spoil their arrays, plus array makers
 * of the wrong kind. Each test fetches callables with Function, fires them through CallScriptEvent
 * and checks the buffers, the answer and the error text in the shell. The main rule under test is
 * that buffers change only when the whole call succeeds. The last test checks the array copy on
 * its own.
 */
#include <gtest/gtest.h>

#include <array>

#include "form_fixture.h"
#include "forms/event_call.h"
#include "forms/script_glue.h"
#include "pyengine/variant_conversion.h"

namespace tavik::testing {
namespace {

class EventCallTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // These lines also import numpy, which widezeros relies on.
    std::vector<std::string> lines = ZerosFunctionLines("View1");
    lines.insert(lines.end(), {
                                  "def fill(g, n, ints, floats):",
                                  "  ints[:] = ints * 2 + g",
                                  "  floats[:] += 0.5",
                                  "  return n * 10",
                                  "def shrink(g, ints):",
                                  "  ints.resize(3, refcheck=False)",
                                  "def spoil(g, ints):",
                                  "  ints[:] = 7",
                                  "  return 1 / 0",
                                  "def noanswer(g, text, x):",
                                  "  global seen",
                                  "  seen = (g, text, x)",
                                  "def listzeros(n, t):",
                                  "  return [0] * n",
                                  "def widezeros(n, t):",
                                  "  return numpy.zeros(n, numpy.int64)",
                              });
    Exec(lines);
  }

  // The result holds a Python reference, so a test passes it to Drop when done instead of leaving
  // the release to a scope without the lock.
  pyengine::Ref Function(const std::string& name) {
    PythonLock lock(*module);
    return module->Engine().FindFunction("__main__", name);
  }

  void Drop(pyengine::Ref& ref) {
    PythonLock lock(*module);
    ref.Release();
  }

  std::string ErrorText() { return shell.Read(shell.errorText); }
};

// Each integer becomes twice itself plus the graph number 2, so 1 gives 4, -2 stays -2 and 1000000
// gives 2000002. Each double grows by 0.5, and the answer is the count 4 times 10. The input
// values matter here: they show that the buffers are copied in before the call, not only out after
// it.
TEST_F(EventCallTest, ArraysGoInAndComeBackFilled) {
  pyengine::Ref zeros = Function("View1zeros"), fill = Function("fill");
  std::array<int32_t, 4> ints = {1, -2, 1000000, 0};
  std::array<double, 2> floats = {1.25, -3.0};
  int32_t answer = 0;
  EXPECT_TRUE(CallScriptEvent(*module, fill.Get(), zeros.Get(),
                              {int32_t(2), int32_t(4), std::span<int32_t>(ints), std::span<double>(floats)},
                              [&](PyObject* result) { answer = pyengine::ToVariant(result).AsInteger(); }));
  EXPECT_EQ(answer, 40);
  EXPECT_EQ(ints, (std::array<int32_t, 4>{4, -2, 2000002, 2}));
  EXPECT_EQ(floats, (std::array<double, 2>{1.75, -2.5}));
  EXPECT_EQ(ErrorText(), "");
  Drop(zeros);
  Drop(fill);
}

// Covers an array resized from 5 to 3, a script that writes 7 everywhere and then raises, a maker
// that returns a list, and one that returns 64-bit integers. In each case the buffer must still
// read 1 to 5, and the error text must name the cause.
TEST_F(EventCallTest, FailuresLeaveEveryBufferAsItWas) {
  pyengine::Ref zeros = Function("View1zeros");
  const struct {
    const char* function;
    const char* zeros;
    const char* errorPart;
  } kCases[] = {
      {"shrink", "View1zeros", "length 3 instead of 5"},
      {"spoil", "View1zeros", "ZeroDivisionError"},
      {"spoil", "listzeros", "numpy.ndarray"},
      {"spoil", "widezeros", "int32"},
  };
  for (const auto& c : kCases) {
    pyengine::Ref function = Function(c.function), arrays = Function(c.zeros);
    std::array<int32_t, 5> ints = {1, 2, 3, 4, 5};
    EXPECT_FALSE(CallScriptEvent(*module, function.Get(), arrays.Get(), {int32_t(1), std::span<int32_t>(ints)}))
        << c.function;
    // For spoil with the regular maker, this shows that the sevens written before the exception
    // are not copied back.
    EXPECT_EQ(ints, (std::array<int32_t, 5>{1, 2, 3, 4, 5})) << c.function;
    EXPECT_NE(ErrorText().find(c.errorPart), std::string::npos) << ErrorText();
    Drop(function);
    Drop(arrays);
  }
  Drop(zeros);
}

// Scalars need no array function, so null is accepted for it. The single byte B5 must reach Python
// as the character U+00B5, and a function without a return statement hands None to the callback. A
// null callable gives false.
TEST_F(EventCallTest, ScalarsAndNoneAndUnboundCallable) {
  pyengine::Ref function = Function("noanswer");
  bool sawNone = false;
  EXPECT_TRUE(CallScriptEvent(*module, function.Get(), nullptr, {int32_t(2), std::string("a\xB5"), 0.5},
                              [&](PyObject* result) { sawNone = result == Py_None; }));
  EXPECT_TRUE(sawNone);
  EXPECT_EQ(Eval("seen == (2, 'a\\u00b5', 0.5)"), "True");
  EXPECT_FALSE(CallScriptEvent(*module, nullptr, nullptr, {int32_t(1)}));
  Drop(function);
}

TEST_F(EventCallTest, CopyChecksContiguityAndLength) {
  // Held for the whole test, because it calls the Python API directly. The dictionary lookups
  // below return borrowed references, so nothing has to be released.
  PythonLock lock(*module);
  module->Engine().ExecStrings({"import numpy", "strided = numpy.zeros(8, numpy.int32)[::2]",
                                "readonly = numpy.zeros(4)", "readonly.flags.writeable = False",
                                "good = numpy.arange(4, dtype=numpy.float64)"});
  PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
  std::array<int32_t, 4> ints{};
  std::array<double, 4> floats{};
  // Every second element of a longer array has the right type and length but is not contiguous.
  EXPECT_THROW(CopyArrayToBuffer(PyDict_GetItemString(globals, "strided"), std::span<int32_t>(ints)),
               pyengine::ConversionError);
  // Matches in type and length, so only the cleared writeable flag can cause the refusal.
  EXPECT_THROW(CopyArrayToBuffer(PyDict_GetItemString(globals, "readonly"), std::span<double>(floats)),
               pyengine::ConversionError);
  // The same array is refused for 32-bit integers and accepted below for doubles, so the element
  // type has to match exactly.
  EXPECT_THROW(CopyArrayToBuffer(PyDict_GetItemString(globals, "good"), std::span<int32_t>(ints)),
               pyengine::ConversionError);
  CopyArrayToBuffer(PyDict_GetItemString(globals, "good"), std::span<double>(floats));
  EXPECT_EQ(floats, (std::array<double, 4>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace tavik::testing
