#include "shell/meastext.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "shell/form_lifetime.h"
#include "shell/module_conventions.h"
#include "text/unit_text.h"
#include "widgets/colors.h"

namespace tavik {
namespace {

// The marker-line prefixes a marker text may already carry.
constexpr std::string_view kMarkerPrefix = " Marker: ";
constexpr std::string_view kDeltaPrefix = " Delta: ";

// The text view in the slot; null with the refusal raised otherwise.
TFormText* TextViewOf(PyObject* self, int id, const char* function) {
  return FormOfKind<TFormText>(self, id, function);
}

// The text view in the slot when the graph number suits it.
TFormText* TextViewOf(PyObject* self, int id, int graph, const char* function) {
  TFormText* form = TextViewOf(self, id, function);
  if (!form || !GraphNumber::Check(graph, form->TavikText2 != nullptr, function)) return nullptr;
  return form;
}

// The loop family: acts on graph 2 and then graph 1 (for 0) or on the named
// graph, among the graphs the form shows whose text component exists.
template <typename Action>
PyObject* ForEachGraph(PyObject* self, int id, int graph, const char* function, Action action) {
  TFormText* form = TextViewOf(self, id, graph, function);
  if (!form) return nullptr;
  for (int shown : GraphNumber::ToActOn(graph, form->GraphNum(), form->TavikText2 != nullptr))
    action(*form, *form->TextGraph(shown), shown);
  Py_RETURN_NONE;
}

PyObject* SetGraphNum(PyObject* self, PyObject* args) {
  int id = 0, count = 0;
  if (!PyArg_ParseTuple(args, "ii:SetGraphNum", &id, &count)) return nullptr;
  TFormText* form = TextViewOf(self, id, "SetGraphNum");
  if (!form) return nullptr;
  form->SetGraphNum(count);
  Py_RETURN_NONE;
}

PyObject* SetBorderColor(PyObject* self, PyObject* args) {
  int id = 0;
  frame::Text name;
  if (!PyArg_ParseTuple(args, "iO&:SetBorderColor", &id, frame::Text::Convert, &name)) return nullptr;
  TFormText* form = TextViewOf(self, id, "SetBorderColor");
  if (!form) return nullptr;
  form->SetBorderColor(name.c_str());
  Py_RETURN_NONE;
}

// Refused only outside the form slots; anything but a text view is left alone.
PyObject* Unbind(PyObject* self, PyObject* args) {
  int id = 0;
  if (!PyArg_ParseTuple(args, "i:Unbind", &id)) return nullptr;
  if (!IsFormSlotId(id)) return Refuse("Unbind", "object id " + std::to_string(id) + " is no form slot");
  if (TFormText* form = FormOf<TFormText>(self, id)) form->Unbind();
  Py_RETURN_NONE;
}

// ---- Graph 1 for 0: the getters ---------------------------------------------

PyObject* ColorNameResult(ui::TColor color) { return frame::TextResult(ui::ColorToName(color).c_str()); }

PyObject* GetProperty(PyObject* self, PyObject* args) {
  int id = 0, graph = 0;
  if (!PyArg_ParseTuple(args, "i|i:GetProperty", &id, &graph)) return nullptr;
  TFormText* form = TextViewOf(self, id, graph, "GetProperty");
  if (!form) return nullptr;
  const TTavikText& text = *form->TextGraph(GraphNumber::ToRead(graph));
  const int left = text.GetTextRectLeft() + 1;
  const int top = text.GetTextRectTop() + 1;
  const int right = text.GetTextRectRight() - 1;
  const int bottom = text.GetTextRectBottom() - 1;
  return Py_BuildValue("{s:N,s:i,s:i,s:i,s:i,s:i,s:i,s:i}", "BackgroundColor", ColorNameResult(form->Color()),
                       "CharWidth", 9, "Left", left, "Right", right, "Top", top, "Bottom", bottom, "Width",
                       right - left, "Height", bottom - top);
}

// The graph number is checked; the colour belongs to the form.
PyObject* GetFontColor(PyObject* self, PyObject* args) {
  int id = 0, graph = 0;
  if (!PyArg_ParseTuple(args, "i|i:GetFontColor", &id, &graph)) return nullptr;
  TFormText* form = TextViewOf(self, id, graph, "GetFontColor");
  return form ? ColorNameResult(form->Font().color) : nullptr;
}

PyObject* GetBackgroundColor(PyObject* self, PyObject* args) {
  int id = 0, graph = 0;
  if (!PyArg_ParseTuple(args, "i|i:GetBackgroundColor", &id, &graph)) return nullptr;
  TFormText* form = TextViewOf(self, id, graph, "GetBackgroundColor");
  return form ? ColorNameResult(form->Color()) : nullptr;
}

// ---- The loop family --------------------------------------------------------

PyObject* SetNotesPixelAlign(PyObject* self, PyObject* args) {
  int id = 0, pixels = 0, graph = 0;
  frame::Text align;
  if (!PyArg_ParseTuple(args, "iO&i|i:SetNotesPixelAlign", &id, frame::Text::Convert, &align, &pixels, &graph))
    return nullptr;
  return ForEachGraph(self, id, graph, "SetNotesPixelAlign",
                      [&](TFormText& form, TTavikText&, int shown) { form.SetNotesPixelAlign(shown, align.c_str(), pixels); });
}

PyObject* DrawNotes(PyObject* self, PyObject* args) {
  int id = 0, graph = 0;
  if (!PyArg_ParseTuple(args, "i|i:DrawNotes", &id, &graph)) return nullptr;
  return ForEachGraph(self, id, graph, "DrawNotes",
                      [](TFormText& form, TTavikText&, int shown) { form.DrawNotes(shown); });
}

// One text handed to each visited text component.
template <void (TTavikText::*Operation)(const std::string&), const char* Name>
PyObject* ActOnText(PyObject* self, PyObject* args) {
  int id = 0, graph = 0;
  frame::Text text;
  const std::string format = std::string("iO&|i:") + Name;
  if (!PyArg_ParseTuple(args, format.c_str(), &id, frame::Text::Convert, &text, &graph)) return nullptr;
  return ForEachGraph(self, id, graph, Name,
                      [&](TFormText&, TTavikText& component, int) { (component.*Operation)(text.c_str()); });
}

// The text of the last graph visited (graph 1 for 0); "" when none was.
PyObject* GetText(PyObject* self, PyObject* args) {
  int id = 0, graph = 0;
  if (!PyArg_ParseTuple(args, "i|i:GetText", &id, &graph)) return nullptr;
  std::string text;
  PyObject* visited = ForEachGraph(self, id, graph, "GetText",
                                   [&](TFormText&, TTavikText& component, int) { text = component.GetText(); });
  if (!visited) return nullptr;
  Py_DECREF(visited);
  return frame::TextResult(text.c_str());
}

// A marker text that already starts with the marker or delta prefix loses
// it, and the reference text loses as many characters.
PyObject* SetMarkerText(PyObject* self, PyObject* args) {
  int id = 0, graph = 0;
  frame::Text markerArg;
  frame::Text referenceArg;
  if (!PyArg_ParseTuple(args, "iO&O&|i:SetMarkerText", &id, frame::Text::Convert, &markerArg,
                        frame::Text::Convert, &referenceArg, &graph))
    return nullptr;
  std::string marker = markerArg.c_str();
  std::string reference = referenceArg.c_str();
  size_t dropped = 0;
  if (marker.starts_with(kMarkerPrefix))
    dropped = kMarkerPrefix.size();
  else if (marker.starts_with(kDeltaPrefix))
    dropped = kDeltaPrefix.size();
  marker.erase(0, dropped);
  reference.erase(0, std::min(dropped, reference.size()));
  return ForEachGraph(self, id, graph, "SetMarkerText",
                      [&](TFormText&, TTavikText& component, int) { component.SetMarkerText(marker, reference); });
}

PyObject* SetSelPosition(PyObject* self, PyObject* args) {
  int id = 0, start = 0, length = 0, graph = 0;
  if (!PyArg_ParseTuple(args, "iii|i:SetSelPosition", &id, &start, &length, &graph)) return nullptr;
  return ForEachGraph(self, id, graph, "SetSelPosition",
                      [&](TFormText&, TTavikText& component, int) { component.SetSelPosition(start, length); });
}

PyObject* SetAttribute(PyObject* self, PyObject* args) {
  int id = 0, start = 0, length = 0, graph = 0;
  frame::Text color;
  frame::Text style;
  if (!PyArg_ParseTuple(args, "iiiO&O&|i:SetAttribute", &id, &start, &length, frame::Text::Convert, &color,
                        frame::Text::Convert, &style, &graph))
    return nullptr;
  return ForEachGraph(self, id, graph, "SetAttribute", [&](TFormText&, TTavikText& component, int) {
    component.SetAttribute(start, length, color.c_str(), style.c_str());
  });
}

PyObject* ScrollCaret(PyObject* self, PyObject* args) {
  int id = 0, graph = 0;
  if (!PyArg_ParseTuple(args, "i|i:ScrollCaret", &id, &graph)) return nullptr;
  return ForEachGraph(self, id, graph, "ScrollCaret",
                      [](TFormText&, TTavikText& component, int) { component.ScrollCaret(); });
}

PyObject* SetReadOnly(PyObject* self, PyObject* args) {
  int id = 0, flag = 0, graph = 0;
  if (!PyArg_ParseTuple(args, "ii|i:SetReadOnly", &id, &flag, &graph)) return nullptr;
  return ForEachGraph(self, id, graph, "SetReadOnly",
                      [&](TFormText&, TTavikText& component, int) { component.SetReadOnly(flag != 0); });
}

constexpr char kSetRTF[] = "SetRTF";
constexpr char kSetText[] = "SetText";
constexpr char kSetMarkerTextColor[] = "SetMarkerTextColor";

// The module's functions in their table order.
const ModuleRow kRows[] = {
    {"Create", GuiFunction<CreateForm<TFormText>>},
    {"Destroy", GuiFunction<DestroyAnyForm>},
    {"SetBounds", GuiFunction<SetFormBounds<TFormText, TextViewOf>>},
    {"SetGraphNum", GuiFunction<SetGraphNum>},
    {"SetBorderVisible", GuiFunction<SetFormBorderVisible<TFormText, TextViewOf>>},
    {"SetBorderColor", GuiFunction<SetBorderColor>},
    {"Bind", GuiFunction<BindForm<TFormText, TextViewOf>>},
    {"Unbind", GuiFunction<Unbind>},
    {"GetProperty", GuiFunction<GetProperty>},
    {"GetFontColor", GuiFunction<GetFontColor>},
    {"GetBackgroundColor", GuiFunction<GetBackgroundColor>},
    {"SetNotesPixelAlign", GuiFunction<SetNotesPixelAlign>},
    {"DrawNotes", GuiFunction<DrawNotes>},
    {kSetRTF, GuiFunction<ActOnText<&TTavikText::SetRTF, kSetRTF>>},
    {kSetText, GuiFunction<ActOnText<&TTavikText::SetText, kSetText>>},
    {"GetText", GuiFunction<GetText>},
    {"SetMarkerText", GuiFunction<SetMarkerText>},
    {kSetMarkerTextColor, GuiFunction<ActOnText<&TTavikText::SetMarkerTextColor, kSetMarkerTextColor>>},
    {"SetSelPosition", GuiFunction<SetSelPosition>},
    {"SetAttribute", GuiFunction<SetAttribute>},
    {"ScrollCaret", GuiFunction<ScrollCaret>},
    {"SetReadOnly", GuiFunction<SetReadOnly>},
};

}  // namespace

void FillMeasTextRows(ModuleRows& rows) {
  rows.Fill(kRows);
}

}  // namespace tavik
