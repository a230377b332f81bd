#include "shell/module_conventions.h"

#include <string>
#include <vector>

#include "data_module_fixture.h"

namespace tavik::testing {
namespace {

// A view form with one or two graphs that records which graphs were acted on.
class DemoView : public FakeForm {
 public:
  int shownCount = 1;
  bool secondExists = false;
  std::vector<int> acted;
};
class DemoReadout : public FakeForm {};

// Draw(id, graph=0): acts on the addressed graphs of a view.
PyObject* Draw(PyObject* self, PyObject* args) {
  int id = 0, graph = 0;
  if (!PyArg_ParseTuple(args, "i|i:Draw", &id, &graph)) return nullptr;
  DemoView* view = FormOfKind<DemoView>(self, id, "Draw");
  if (!view || !GraphNumber::Check(graph, view->secondExists, "Draw")) return nullptr;
  for (int index : GraphNumber::ToActOn(graph, view->shownCount, view->secondExists)) view->acted.push_back(index);
  Py_RETURN_NONE;
}

// GetGraph(id, graph=0): the graph a getter reads.
PyObject* GetGraph(PyObject* self, PyObject* args) {
  int id = 0, graph = 0;
  if (!PyArg_ParseTuple(args, "i|i:GetGraph", &id, &graph)) return nullptr;
  DemoView* view = FormOfKind<DemoView>(self, id, "GetGraph");
  if (!view || !GraphNumber::Check(graph, view->secondExists, "GetGraph")) return nullptr;
  return PyLong_FromLong(GraphNumber::ToRead(graph));
}

// SetBorderVisible(id, flag): readouts only, and only in 16 to 25.
PyObject* SetBorderVisible(PyObject* self, PyObject* args) {
  int id = 0, flag = 0;
  if (!PyArg_ParseTuple(args, "ii:SetBorderVisible", &id, &flag)) return nullptr;
  if (!IsReadoutId(id)) return Refuse("SetBorderVisible", "object id " + std::to_string(id) + " is no readout id");
  if (!FormOfKind<DemoReadout>(self, id, "SetBorderVisible")) return nullptr;
  Py_RETURN_NONE;
}

class ModuleConventions : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    PythonLock lock(*module);
    RegisterAppModule(*module, {"measConv",
                                {{"Draw", GuiFunction<Draw>, METH_VARARGS, "Draw"},
                                 {"GetGraph", GuiFunction<GetGraph>, METH_VARARGS, "GetGraph"},
                                 {"SetBorderVisible", GuiFunction<SetBorderVisible>, METH_VARARGS,
                                  "SetBorderVisible"}},
                                {}});
    module->Engine().ExecStrings({"import measConv"});
    module->Forms().SetForm(6, &view);
    module->Forms().SetForm(15, &strayReadout);
    module->Forms().SetForm(16, &readout);
  }
  void TearDown() override {
    module->Forms().Clear();
    Exec({"import sys", "sys.modules.pop('measConv', None)", "del measConv"});
    DataModuleTest::TearDown();
  }

  // The exception a call raises, as "Type: text", or "ok".
  std::string Outcome(const std::string& call) {
    Exec({"try:", "    " + call, "    outcome = 'ok'",
          "except Exception as error:", "    outcome = type(error).__name__ + ': ' + str(error)"});
    return Eval("outcome");
  }

  DemoView view;
  DemoReadout strayReadout;
  DemoReadout readout;
};

TEST_F(ModuleConventions, AnotherKindInTheSlotIsRefusedWithSystemError) {
  EXPECT_EQ(Outcome("measConv.Draw(16)"), "SystemError: Draw: object id 16 holds no form of this kind");
  EXPECT_EQ(Outcome("measConv.Draw(7)"), "SystemError: Draw: object id 7 holds no form of this kind");
  EXPECT_EQ(Outcome("measConv.Draw(99)"), "SystemError: Draw: object id 99 holds no form of this kind");
  EXPECT_TRUE(view.acted.empty());
  // A readout outside 16 to 25 is refused even though the slot holds one.
  EXPECT_EQ(Outcome("measConv.SetBorderVisible(15, 1)"),
            "SystemError: SetBorderVisible: object id 15 is no readout id");
  EXPECT_EQ(Outcome("measConv.SetBorderVisible(16, 1)"), "ok");
}

TEST_F(ModuleConventions, GraphTwoIsAcceptedOnlyOnceTheSecondGraphExists) {
  EXPECT_EQ(Outcome("measConv.Draw(6, 2)"), "SystemError: Draw: the second graph does not exist");
  EXPECT_EQ(Outcome("measConv.Draw(6, 3)"), "SystemError: Draw: graph number 3 is not 0, 1 or 2");
  EXPECT_EQ(Outcome("measConv.Draw(6, -1)"), "SystemError: Draw: graph number -1 is not 0, 1 or 2");
  EXPECT_TRUE(view.acted.empty());
  EXPECT_EQ(Eval("[measConv.GetGraph(6, n) for n in (0, 1)]"), "[1, 1]");
  view.secondExists = true;
  EXPECT_EQ(Eval("measConv.GetGraph(6, 2)"), "2");
}

TEST_F(ModuleConventions, ActingCallsWalkFromTheShownCountDownToOne) {
  view.secondExists = true;
  view.shownCount = 2;
  Exec({"measConv.Draw(6)"});
  EXPECT_EQ(view.acted, (std::vector<int>{2, 1}));
  view.acted.clear();
  Exec({"measConv.Draw(6, 1)"});
  EXPECT_EQ(view.acted, (std::vector<int>{1}));
  // Named but not shown: accepted, nothing acted on.
  view.acted.clear();
  view.shownCount = 1;
  EXPECT_EQ(Outcome("measConv.Draw(6, 2)"), "ok");
  EXPECT_TRUE(view.acted.empty());
}

TEST_F(ModuleConventions, AShortTupleRaisesTheInterpretersTypeErrorNamingTheFunction) {
  EXPECT_EQ(Outcome("measConv.SetBorderVisible(16)"),
            "TypeError: SetBorderVisible() takes exactly 2 arguments (1 given)");
}

}  // namespace
}  // namespace tavik::testing
