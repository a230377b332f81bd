#include <gtest/gtest.h>

#include <array>
#include <exception>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "forms/glue_binding.h"
#include "forms/event_call.h"
#include "forms/unit_view.h"
#include "pyengine/variant_conversion.h"

namespace tavik::testing {
namespace {

// A view form of the shape every graph form has: the base functions and its
// own events with array arguments, bound together.
class PointsForm : public TFormView {
 public:
  PointsForm(ShellServices& shell, const ui::LogicalPalette* palette)
      : TFormView(shell, palette, {{"GetPointsWithMask", {"Count", "Points", "Mask"}, true}, {"Draw", {}, false}}) {}

  // The points event of graph 1 or 2: the script fills points and mask and
  // answers how many points it gave; -1 when nothing answered.
  int32_t GetPoints(int32_t graph, std::span<double> points, std::span<int32_t> mask) {
    int32_t count = -1;
    CallScriptEvent(*Module(), Glue().Event(0), Glue().Zeros(), {graph, int32_t(points.size()), points, mask},
                    [&](PyObject* result) { count = pyengine::ToVariant(result).AsInteger(); });
    return count;
  }
  void Draw(int32_t graph) { CallScriptEvent(*Module(), Glue().Event(1), Glue().Zeros(), {graph}); }
  bool HasActivate() const { return Glue().Function(0) != nullptr; }
};

class GlueBindingTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    Exec({
        "import numpy",
        "class Single:",
        "  def __init__(self):",
        "    self.calls = []",
        "  def OnGetPointsWithMask(self, Count, Points, Mask):",
        "    self.calls.append((Count, Points.dtype.name, Mask.dtype.name))",
        "    Points[:] = numpy.arange(Count) * 0.5",
        "    Mask[1] = -1",
        "    return Count - 1",
        "  def OnDraw(self):",
        "    self.calls.append('draw')",
        "class Multi:",
        "  def __init__(self):",
        "    self.calls = []",
        "  def OnMgGetPointsWithMask(self, Graph, Count, Points, Mask):",
        "    self.calls.append((Graph, Count))",
        "    Points[0] = Graph",
        "  def OnMgDraw(self, Graph):",
        "    self.calls.append(('draw', Graph))",
        "single = Single()",
        "multi = Multi()",
    });
  }
};

TEST_F(GlueBindingTest, SingleGraphObjectGetsTheEventsWithoutTheGraph) {
  PointsForm form(shell, &palette);
  form.SetTag(9);
  ASSERT_EQ(form.Bind("single"), 0);
  std::array<double, 4> points{9, 9, 9, 9};
  std::array<int32_t, 4> mask{};
  EXPECT_EQ(form.GetPoints(1, points, mask), 3);
  EXPECT_EQ(points, (std::array<double, 4>{0, 0.5, 1, 1.5}));
  EXPECT_EQ(mask, (std::array<int32_t, 4>{0, -1, 0, 0}));
  form.Draw(2);
  EXPECT_EQ(Eval("single.calls"), "[(4, 'float64', 'int32'), 'draw']");
}

TEST_F(GlueBindingTest, MultiGraphObjectGetsTheGraphFirstAndNoneCountsAsZero) {
  PointsForm form(shell, &palette);
  form.SetTag(10);
  ASSERT_EQ(form.Bind("multi"), 0);
  std::array<double, 2> points{};
  std::array<int32_t, 2> mask{};
  EXPECT_EQ(form.GetPoints(2, points, mask), 0);
  EXPECT_EQ(points[0], 2.0);
  form.Draw(1);
  EXPECT_EQ(Eval("multi.calls"), "[(2, 2), ('draw', 1)]");
  EXPECT_EQ(form.Unbind(), 0);
  EXPECT_EQ(form.GetPoints(1, points, mask), -1);  // unbound: nothing called
  EXPECT_EQ(Eval("len(multi.calls)"), "2");
}

TEST_F(GlueBindingTest, LinesAreTheFormsOwnThenTheArrayFunctionThenOneBlockPerEvent) {
  GlueBinding glue(ViewBaseGlueLines, {"Activate"}, {{"A", {"X"}, false}, {"B", {}, true}});
  const std::vector<std::string> base = ViewBaseGlueLines("View2", "o");
  std::vector<std::string> lines = glue.Lines("View2", "o");
  ASSERT_EQ(lines.size(), base.size() + 3u + 7u + 7u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + base.size()), base);
  EXPECT_EQ(lines[base.size() + 1], "def View2zeros(n, typecode):");
  EXPECT_EQ(lines[base.size() + 3], "def View2A(Graph, X):");
  EXPECT_EQ(lines[base.size() + 10], "def View2B(Graph):");
  EXPECT_EQ(lines[base.size() + 16], "    return o.OnB()");
  // Without events: the form's own lines only, and no array function.
  GlueBinding plain(ViewBaseGlueLines, {"Activate"});
  EXPECT_EQ(plain.Lines("View2", "o"), base);
  EXPECT_EQ(plain.Zeros(), nullptr);
}

// Binds a form from a script worker, as a module function called on such a
// thread does.
PointsForm* workerForm = nullptr;
PyObject* BindFromWorker(PyObject*, PyObject* args) {
  const char* object = nullptr;
  if (!PyArg_ParseTuple(args, "s:bind", &object)) return nullptr;
  try {
    return PyLong_FromLong(workerForm->Bind(object));
  } catch (const std::exception& error) {
    PyErr_SetString(PyExc_RuntimeError, error.what());
    return nullptr;
  }
}
PyObject* UnbindFromWorker(PyObject*, PyObject*) { return PyLong_FromLong(workerForm->Unbind()); }

TEST_F(GlueBindingTest, AScriptWorkerBindsAndUnbindsThroughTheGuiThread) {
  PointsForm form(shell, &palette);
  form.SetTag(7);
  workerForm = &form;
  {
    PythonLock lock(*module);
    module->Engine().AddModule({"formprobe",
                                {{"bind", BindFromWorker, METH_VARARGS, "bind"},
                                 {"unbind", UnbindFromWorker, METH_NOARGS, "unbind"}},
                                {}});
  }
  Exec({"import threading, formprobe, fakeshell", "answers = []",
        "def run():", "    answers.append(formprobe.bind('single'))", "    answers.append(formprobe.unbind())",
        "    fakeshell.notify()",
        "worker = threading.Thread(target=run)", "worker.start()"});
  // A worker taking the GUI thread's interpreter state hangs here for good.
  EXPECT_TRUE(shell.PumpUntil([&] { return Eval("len(answers)") == "2"; }));
  Exec({"worker.join()"});
  EXPECT_EQ(Eval("answers"), "[0, 0]");
  EXPECT_EQ(Eval("callable(globals().get('View2GetPointsWithMask'))"), "True");
  EXPECT_FALSE(form.HasActivate());
  // The binding the worker asked for worked: bound again here, it calls.
  ASSERT_EQ(form.Bind("single"), 0);
  EXPECT_TRUE(form.HasActivate());
  workerForm = nullptr;
  Exec({"del worker, answers, run"});
}

TEST_F(GlueBindingTest, AWorkerIsToldWhenTheGuiThreadCannotTakeTheBinding) {
  PointsForm form(shell, &palette);
  form.SetTag(7);
  workerForm = &form;
  {
    PythonLock lock(*module);
    module->Engine().AddModule({"formprobe2", {{"bind", BindFromWorker, METH_VARARGS, "bind"}}, {}});
  }
  module->Gui().BeginShutdown();
  Exec({"import threading, formprobe2", "answers = []",
        "def run():",
        "    try:",
        "        formprobe2.bind('single')",
        "    except RuntimeError as error:",
        "        answers.append(str(error))",
        "worker = threading.Thread(target=run)", "worker.start()", "worker.join()"});
  EXPECT_EQ(Eval("answers"), "['the application is shutting down']");
  EXPECT_FALSE(form.HasActivate());
  workerForm = nullptr;
  Exec({"del worker, answers, run"});
}

}  // namespace
}  // namespace tavik::testing
