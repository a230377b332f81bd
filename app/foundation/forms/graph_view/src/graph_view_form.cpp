// TGraphViewForm: graph slots, event forwarding, linking and the second graph.

#include "forms/graph_view_form.h"

#include <algorithm>

#include "pyengine/variant_conversion.h"
#include "scripting/data_module_python.h"
#include "tavik/text_helpers.h"

namespace tavik {

TGraphViewForm::TGraphViewForm(ShellServices& shell, const ui::LogicalPalette* palette,
                               std::vector<GlueEvent> events, std::vector<LinkRow> links)
    : TFormView(shell, palette, std::move(events)), links_(std::move(links)) {
  // The two graphs share the border panel's height whenever it changes.
  PanelBorder->OnResize = [this, base = PanelBorder->OnResize] {
    if (base) base();
    LayoutGraphs();
  };
}

void TGraphViewForm::AdoptFirstGraph(graphs::TTavikGraph& graph) {
  slots_[0] = &graph;
  graph.SetPalette(AppPalette());
}

int32_t TGraphViewForm::GraphIndex(const graphs::TTavikGraph& sender) const {
  return slots_[1] != nullptr && &sender == slots_[1] ? 2 : 1;
}

bool TGraphViewForm::CallEvent(size_t row, const graphs::TTavikGraph& sender,
                               const std::vector<EventArgument>& arguments,
                               const std::function<void(PyObject*)>& use, bool arrays) const {
  TDataModulePython* module = Module();
  PyObject* callable = Glue().Event(row);
  if (!module || !callable || (arrays && !Glue().Zeros())) return false;
  std::vector<EventArgument> withGraph{GraphIndex(sender)};
  withGraph.insert(withGraph.end(), arguments.begin(), arguments.end());
  return CallScriptEvent(*module, callable, Glue().Zeros(), withGraph, use);
}

bool TGraphViewForm::CallPointEvent(size_t row, const graphs::TTavikGraph& sender,
                                    std::vector<EventArgument> leading, graphs::PointFetch& f,
                                    const std::function<void(PyObject*)>& use) const {
  const size_t n = size_t(std::max(0, f.pointNum));
  if (n > f.dataMin.size() || n > f.dataMax.size() || n + 1 > f.points.size()) return false;
  std::vector<int32_t> columns(f.points.begin(), f.points.begin() + n + 1);
  std::vector<int32_t> spareMask(n, 0);
  std::span<int32_t> mask = f.mask.size() >= n ? f.mask.first(n) : std::span<int32_t>(spareMask);
  leading.insert(leading.end(), {int32_t(f.pointNum), std::span<int32_t>(columns), f.dataMin.first(n),
                                 f.dataMax.first(n), mask});
  return CallEvent(row, sender, leading, use, true);
}

void TGraphViewForm::ReadPointResult(PyObject* result, int& ret, double& timeStamp) {
  try {
    pyengine::Variant v = pyengine::ToVariant(result);
    const int r = v.Item(0).AsInteger();
    const double t = v.Item(1).AsDouble();
    ret = r;
    timeStamp = t;
  } catch (const std::exception& error) {
    ShowPythonError(error.what());
  }
}

void TGraphViewForm::ReadChangeFlags(PyObject* result, std::initializer_list<bool*> flags) {
  pyengine::Variant v = pyengine::ToVariant(result);
  std::vector<bool> read;
  for (size_t i = 0; i < flags.size(); ++i) read.push_back(v.Item(i).AsInteger() != 0);
  size_t i = 0;
  for (bool* flag : flags) *flag = read[i++];
}

void TGraphViewForm::CallMinMaxEvent(size_t row, const graphs::TTavikGraph& sender,
                                     const std::vector<EventArgument>& arguments, int n0, int& nMin, int& nMax,
                                     double& min, double& max) const {
  nMin = n0;
  nMax = n0;
  min = 0;
  max = 0;
  CallEvent(row, sender, arguments, [&](PyObject* result) { ReadMinMax(result, nMin, nMax, min, max); });
}

void TGraphViewForm::ReadMinMax(PyObject* result, int& nMin, int& nMax, double& min, double& max) {
  pyengine::Variant v = pyengine::ToVariant(result);
  nMin = v.Item(0).AsInteger();
  nMax = v.Item(1).AsInteger();
  min = v.Item(2).AsDouble();
  max = v.Item(3).AsDouble();
}

void TGraphViewForm::WriteTexts(PyObject* result, std::initializer_list<std::string*> targets) {
  pyengine::Variant v = pyengine::ToVariant(result);
  size_t i = 0;
  for (std::string* target : targets) *target = v.Item(i++).AsString();
}

std::string TGraphViewForm::LinkedKey(const graphs::TTavikGraph& source, const graphs::TTavikGraph& target,
                                      const std::string& name) const {
  for (const LinkRow& row : links_)
    for (const std::string& rowName : row.names)
      if (SameText(name, rowName))
        return !row.condition || row.condition(source, target) ? row.keyPrefix + name : std::string();
  return {};
}

void TGraphViewForm::LinkSetting(graphs::TTavikGraph& sender, const std::string& name, const std::string& value) {
  if (GraphNum() <= 1) return;
  int32_t s = GraphIndex(sender);
  for (int32_t g = std::min<int32_t>(GraphNum(), 2); g >= 1; --g) {
    graphs::TTavikGraph* target = GraphSlot(g);
    if (g == s || !target) continue;
    std::string key = LinkedKey(sender, *target, name);
    if (key.empty()) continue;
    std::string current;
    target->GetMenuValue(name, current);
    if (current != value) target->SetMenuValue(key, value);
  }
}

void TGraphViewForm::SetGraphNum(int32_t count) {
  TFormView::SetGraphNum(count);
  LayoutGraphs();
  if (count == 2 && !slots_[1]) {
    graphs::TTavikGraph* second = NewGraph(PanelGraph2);
    slots_[1] = second;
    second->SetPalette(AppPalette());
    std::string border;
    slots_[0]->GetMenuValue("BorderColor", border);
    second->SetMenuValue("BorderColor", border);
  }
}

void TGraphViewForm::LayoutGraphs() {
  if (GraphNum() != 2) return;
  int height = (PanelBorder->ClientRect().height() + 15) / 2;
  PanelGraph1->SetAlign(ui::Align::Top);
  PanelGraph1->SetHeight(height);
  PanelGraph2->SetAlign(ui::Align::Bottom);
  PanelGraph2->SetHeight(height);
}

void TGraphViewForm::SetBorderColor(const std::string& colorName) {
  TFormView::SetBorderColor(colorName);
  for (int32_t g : {2, 1})
    if (GraphSlot(g)) GraphSlot(g)->SetMenuValue("BorderColor", colorName);
}

void TGraphViewForm::InvertColor(bool inverted) {
  SetColor(inverted ? ui::clWhite : ui::clBlack);
  SetFontColor(inverted ? ui::clBlack : ui::clWhite);
  for (int32_t g : {2, 1})
    if (GraphSlot(g)) GraphSlot(g)->SetMenuValue("BackgroundColor", inverted ? "White" : "Black");
  TFormView::InvertColor(inverted);
}

void TGraphViewForm::PaletteChanged() {
  TFormView::PaletteChanged();
  for (int32_t g : {2, 1})
    if (GraphSlot(g)) GraphSlot(g)->update();
}

int32_t CanvasWidth(const ui::TCanvas& canvas) { return canvas.Image() ? canvas.Image()->width() : 0; }
int32_t CanvasHeight(const ui::TCanvas& canvas) { return canvas.Image() ? canvas.Image()->height() : 0; }

}  // namespace tavik
