#pragma once

// TGraphViewForm: what every view form of graphs does the same way. It keeps
// the two graph slots, forwards a graph's event to the bound script object
// with the graph's number put first, keeps the two graphs of the view in step
// by a table of linking rows, and makes, lays out and colours the second
// graph. A derived form makes its graphs, binds their events and names its
// linking rows.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "forms/event_call.h"
#include "forms/unit_view.h"
#include "graphs/graph_base.h"
#include "graphs/point_fetch.h"
#include "tavik/text_helpers.h"

namespace tavik {

// One row of a linking table: a change of one of names (any case) on one
// graph is copied to the other graph under keyPrefix + name when condition
// holds for the two graphs (source, target); an empty condition always holds.
struct LinkRow {
  using Condition = std::function<bool(const graphs::TTavikGraph& source, const graphs::TTavikGraph& target)>;
  std::vector<std::string> names;
  Condition condition;
  std::string keyPrefix;
};

// A condition over two graphs of the derived form's own kind:
// same(source, target) with both as Graph.
template <class Graph, class Same>
LinkRow::Condition Between(Same same) {
  return [same](const graphs::TTavikGraph& source, const graphs::TTavikGraph& target) {
    return same(static_cast<const Graph&>(source), static_cast<const Graph&>(target));
  };
}

// A row for the start, centre or stop of an axis (name): linked only when
// the axis's base setting (baseKey) is base (any case) on both graphs and
// same(source, target) holds.
template <class Graph, class Same>
LinkRow FixedEdgeRow(const char* name, const char* baseKey, const char* base, Same same) {
  auto fixedOnBoth = [baseKey, base, same](const Graph& a, const Graph& b) {
    return SameText(a.Settings().Value(baseKey), base) && SameText(b.Settings().Value(baseKey), base) && same(a, b);
  };
  return {{name}, Between<Graph>(fixedOnBoth), ""};
}

class TGraphViewForm : public TFormView {
 public:
  // Above 2 the count is kept, but only the two slots take part.
  void SetGraphNum(int32_t count) override;
  void SetBorderColor(const std::string& colorName) override;
  void InvertColor(bool inverted) override;
  // The notes as the base form draws them, then both graphs are drawn
  // again, slot 2 first.
  void PaletteChanged() override;

  // 2 for the graph in slot 2, else 1.
  int32_t GraphIndex(const graphs::TTavikGraph& sender) const;
  // The graph in slot 1 or 2 (null while slot 2 is empty).
  graphs::TTavikGraph* GraphSlot(int32_t index) const { return slots_[index == 2 ? 1 : 0]; }

  // The key under which a change of name on source is copied to target;
  // empty when it is not linked. The first row naming it decides.
  std::string LinkedKey(const graphs::TTavikGraph& source, const graphs::TTavikGraph& target,
                        const std::string& name) const;

 protected:
  TGraphViewForm(ShellServices& shell, const ui::LogicalPalette* palette, std::vector<GlueEvent> events,
                 std::vector<LinkRow> links);

  // Puts the derived form's first graph (already bound) into slot 1 and
  // hands it the application palette.
  void AdoptFirstGraph(graphs::TTavikGraph& graph);
  // A new graph of the form's kind on parent, aligned to the client area,
  // with its events bound.
  virtual graphs::TTavikGraph* NewGraph(ui::TPanel* parent) = 0;

  // Forwards event row of the sender's graph to its kept callable, the
  // graph's number first; false when it is not bound, when arrays are
  // passed without the array function, or when the call failed.
  bool CallEvent(size_t row, const graphs::TTavikGraph& sender, const std::vector<EventArgument>& arguments,
                 const std::function<void(PyObject* result)>& use = nullptr, bool arrays = false) const;
  // A point event: the leading arguments, then PointNum, the Points table
  // (PointNum + 1 entries) and DataMin, DataMax and Mask (PointNum each) as
  // arrays; after a normal return DataMin, DataMax and Mask are copied back
  // (a missing mask buffer takes a spare one). Nothing when the buffers are
  // shorter than PointNum says.
  bool CallPointEvent(size_t row, const graphs::TTavikGraph& sender, std::vector<EventArgument> leading,
                      graphs::PointFetch& fetch, const std::function<void(PyObject* result)>& use) const;
  // Ret and TimeStamp from a point event's result (Ret, TimeStamp); a
  // result that does not convert is shown and leaves both as they are.
  static void ReadPointResult(PyObject* result, int& ret, double& timeStamp);
  // The flags of a ChangeHeader result (item i not 0), written once every
  // item was read.
  static void ReadChangeFlags(PyObject* result, std::initializer_list<bool*> flags);
  static void ReadChangeFlags(PyObject* result, bool& changeX, bool& changeY, bool& changeZ) {
    ReadChangeFlags(result, {&changeX, &changeY, &changeZ});
  }
  // nMin, nMax, Min and Max from a GetMinMax result, item by item.
  static void ReadMinMax(PyObject* result, int& nMin, int& nMax, double& min, double& max);
  // A GetMinMax event: nMin = nMax = n0 and Min = Max = 0 first; then, when
  // the script answers, nMin, nMax, Min and Max from its result, item by item.
  void CallMinMaxEvent(size_t row, const graphs::TTavikGraph& sender, const std::vector<EventArgument>& arguments,
                       int n0, int& nMin, int& nMax, double& min, double& max) const;
  // Writes the texts of a sequence result one by one into the targets.
  static void WriteTexts(PyObject* result, std::initializer_list<std::string*> targets);
  // Copies a change reported by sender to the other graph, as the linking
  // rows say; nothing while the view shows one graph.
  void LinkSetting(graphs::TTavikGraph& sender, const std::string& name, const std::string& value);

 private:
  void LayoutGraphs();

  std::vector<LinkRow> links_;
  std::array<graphs::TTavikGraph*, 2> slots_{};
};

// A view form of one graph kind: the graph of a slot as its own class, and
// new graphs of the kind made on a panel, aligned to the client area, with
// their events bound by the derived form.
template <class GraphKind>
class TGraphViewFormOf : public TGraphViewForm {
 public:
  // The graph in slot 1 or 2 (null while slot 2 is empty).
  GraphKind* Graph(int32_t index) const { return static_cast<GraphKind*>(GraphSlot(index)); }

 protected:
  TGraphViewFormOf(ShellServices& shell, const ui::LogicalPalette* palette, std::vector<GlueEvent> events,
                   std::vector<LinkRow> links, const char* caption)
      : TGraphViewForm(shell, palette, std::move(events), std::move(links)) {
    setWindowTitle(caption);
  }
  // The first graph, on PanelGraph1 in slot 1; called by the derived
  // constructor, whose BindEvents is ready by then.
  GraphKind* MakeFirstGraph() {
    auto* graph = static_cast<GraphKind*>(NewGraph(PanelGraph1));
    AdoptFirstGraph(*graph);
    return graph;
  }
  virtual void BindEvents(GraphKind& graph) = 0;

 private:
  graphs::TTavikGraph* NewGraph(ui::TPanel* parent) override {
    auto* graph = new GraphKind(parent);
    graph->SetAlign(ui::Align::Client);
    // A child made after its form was shown stays hidden, and so undocked,
    // unless shown itself.
    graph->SetVisible(true);
    BindEvents(*graph);
    return graph;
  }
};

// Width and height of a canvas's picture, 0 without one.
int32_t CanvasWidth(const ui::TCanvas& canvas);
int32_t CanvasHeight(const ui::TCanvas& canvas);

}  // namespace tavik
