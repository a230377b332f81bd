#include "shell/app_module.h"

#include <chrono>
#include <string>
#include <thread>

#include "data_module_fixture.h"

namespace tavik::testing {
namespace {

// Two kinds of form for the typed lookup.
class ViewKind : public FakeForm {};
class ReadoutKind : public FakeForm {};

std::thread::id guiThread;

// Where(): "gui" when the body runs on the GUI thread.
PyObject* Where(PyObject*, PyObject*) {
  return PyUnicode_FromString(std::this_thread::get_id() == guiThread ? "gui" : "elsewhere");
}

// Fail(text): the body raises ValueError with the text.
PyObject* Fail(PyObject*, PyObject* args) {
  const char* text = nullptr;
  if (!PyArg_ParseTuple(args, "s:Fail", &text)) return nullptr;
  PyErr_SetString(PyExc_ValueError, text);
  return nullptr;
}

// Throw(): a C++ failure inside the body.
PyObject* Throw(PyObject*, PyObject*) { throw std::runtime_error("widget gone"); }

// ThrowOther(): a failure that is no std::exception.
PyObject* ThrowOther(PyObject*, PyObject*) { throw 42; }

// Kind(id): what the typed lookup finds in the slot.
PyObject* Kind(PyObject* self, PyObject* args) {
  int id = 0;
  if (!PyArg_ParseTuple(args, "i:Kind", &id)) return nullptr;
  if (FormOf<ViewKind>(self, id)) return PyUnicode_FromString("view");
  if (FormOf<ReadoutKind>(self, id)) return PyUnicode_FromString("readout");
  return PyUnicode_FromString("none");
}

class AppModuleTest : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    guiThread = std::this_thread::get_id();
    PythonLock lock(*module);
    RegisterAppModule(*module, {"measDemo",
                                {{"Where", GuiFunction<Where>, METH_VARARGS, "Where"},
                                 {"Fail", GuiFunction<Fail>, METH_VARARGS, "Fail"},
                                 {"Throw", GuiFunction<Throw>, METH_VARARGS, "Throw"},
                                 {"ThrowOther", GuiFunction<ThrowOther>, METH_VARARGS, "ThrowOther"},
                                 {"Kind", GuiFunction<Kind>, METH_VARARGS, "Kind"}},
                                {{"OID_VIEW1", 6}}});
    module->Engine().ExecStrings({"import measDemo"});
  }
  void TearDown() override {
    Exec({"import sys", "sys.modules.pop('measDemo', None)", "del measDemo"});
    DataModuleTest::TearDown();
  }
};

TEST_F(AppModuleTest, TheModuleHasItsErrorClassConstantsAndDocumentation) {
  EXPECT_EQ(Eval("measDemo.error.__name__"), "error");
  EXPECT_EQ(Eval("measDemo.error.__module__"), "measDemo");
  EXPECT_EQ(Eval("issubclass(measDemo.error, Exception)"), "True");
  EXPECT_EQ(Eval("measDemo.OID_VIEW1"), "6");
  EXPECT_EQ(Eval("measDemo.Where.__doc__"), "Where");
}

TEST_F(AppModuleTest, BodiesRunOnTheGuiThreadFromEveryThread) {
  EXPECT_EQ(Eval("measDemo.Where()"), "gui");
  EXPECT_EQ(OnWorker("measDemo.Where()"), "'gui'");
}

TEST_F(AppModuleTest, ErrorsOfTheBodyReachTheCallingThread) {
  EXPECT_EQ(OnWorker("measDemo.Fail('bad id')"), "ValueError: bad id");
  EXPECT_EQ(OnWorker("measDemo.Throw()"), "error: widget gone");
  EXPECT_EQ(Eval("measDemo.Throw()"), "<error error: widget gone>");
  EXPECT_EQ(Eval("measDemo.ThrowOther()"), "<error error: the function failed>");
  EXPECT_EQ(OnWorker("measDemo.Fail()"), "TypeError: Fail() takes exactly 1 argument (0 given)");
}

TEST_F(AppModuleTest, AWorkerIsRefusedOnceShutdownHasBegun) {
  module->Gui().BeginShutdown();
  EXPECT_EQ(OnWorker("measDemo.Where()"), "error: the application is shutting down");
  EXPECT_EQ(Eval("measDemo.Where()"), "gui");  // the GUI thread itself still runs its calls
}

TEST_F(AppModuleTest, FormsAreFoundByIdAndKind) {
  ViewKind view;
  ReadoutKind readout;
  module->Forms().SetForm(6, &view);
  module->Forms().SetForm(16, &readout);
  EXPECT_EQ(Eval("[measDemo.Kind(i) for i in (6, 16, 7, 5, 26)]"), "['view', 'readout', 'none', 'none', 'none']");
  EXPECT_EQ(OnWorker("measDemo.Kind(16)"), "'readout'");
  module->Forms().Clear();
}

}  // namespace
}  // namespace tavik::testing
