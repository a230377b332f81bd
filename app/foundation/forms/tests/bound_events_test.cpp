/*
 * Checks how graph events travel from a form to a script object and back. PointsForm adds its own
 * events to the base view binding, and the fixture defines two script objects: one with On
 * handlers, one with OnMg handlers that take the graph first. The tests bind a form to one of
 * them, fire events and compare the buffers, the answers and the calls the script recorded. The
 * last test checks the generated source lines without running them.
 */
#include <gtest/gtest.h>

#include <array>

#include "form_fixture.h"
#include "forms/bound_events.h"
#include "forms/event_call.h"
#include "forms/unit_view.h"
#include "pyengine/variant_conversion.h"

namespace tavik::testing {
namespace {

// A view form of the shape every graph form has: the base binding, then its
// own events with array arguments.
class PointsForm : public TFormView {
 public:
  using TFormView::TFormView;

  // The base binding goes first, and its refusal, for example for an unsuitable tag, leaves the
  // events unbound.
  int32_t Bind(const std::string& objectExpression) override {
    int32_t result = TFormView::Bind(objectExpression);
    if (result == 0) events_.Bind(*Module(), Prefix(), objectExpression);
    return result;
  }
  int32_t Unbind() override {
    int32_t result = TFormView::Unbind();
    if (result == 0) events_.Release();
    return result;
  }

  // The points event of graph 1 or 2: the script fills points and mask and
  // answers how many points it gave; -1 when nothing answered.
  int32_t GetPoints(int32_t graph, std::span<double> points, std::span<int32_t> mask) {
    int32_t count = -1;
    // Arrays go to the script as Python arrays made by the zeros function, and what the script
    // wrote comes back into the spans.
    CallScriptEvent(*Module(), events_.Callable(0), events_.Zeros(),
                    {graph, int32_t(points.size()), points, mask},
                    [&](PyObject* result) { count = pyengine::ToVariant(result).AsInteger(); });
    return count;
  }
  void Draw(int32_t graph) { CallScriptEvent(*Module(), events_.Callable(1), events_.Zeros(), {graph}); }

  // The order sets the indexes used above: 0 is the points event, 1 is Draw.
  BoundEvents events_{{{"GetPointsWithMask", {"Count", "Points", "Mask"}, true}, {"Draw", {}, false}}};
};

class BoundEventsTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // Single answers one less than the count and marks the second mask entry. Multi fills one
    // point and returns nothing, which lets a test see how None is read.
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

// For four points, the script writes 0, 0.5, 1 and 1.5 over the nines and answers 3. Draw is fired
// for graph 2, yet the recorded call carries no graph.
TEST_F(BoundEventsTest, SingleGraphObjectGetsTheEventsWithoutTheGraph) {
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

// The graph number arrives as the first argument and is written to the first point, giving 2.0.
// After Unbind the recorded calls stay at two.
TEST_F(BoundEventsTest, MultiGraphObjectGetsTheGraphFirstAndNoneCountsAsZero) {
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

TEST_F(BoundEventsTest, LinesAreTheArrayFunctionThenOneBlockPerEvent) {
  BoundEvents events({{"A", {"X"}, false}, {"B", {}, true}});
  std::vector<std::string> lines = events.Lines("View2", "o");
  ASSERT_EQ(lines.size(), 3u + 7u + 7u);
  EXPECT_EQ(lines[1], "def View2zeros(n, typecode):");
  EXPECT_EQ(lines[3], "def View2A(Graph, X):");
  EXPECT_EQ(lines[10], "def View2B(Graph):");
  EXPECT_EQ(lines[16], "    return o.OnB()");
}

}  // namespace
}  // namespace tavik::testing
