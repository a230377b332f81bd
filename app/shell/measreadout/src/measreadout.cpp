#include "shell/measreadout.h"

#include <exception>
#include <memory>
#include <string>
#include <type_traits>

#include "readout/unit_readout.h"
#include "shell/form_lifetime.h"
#include "shell/module_conventions.h"
#include "tavik/text_helpers.h"

namespace tavik {
namespace {

using ScrollRequest = ui::TConsoleEdit::ScrollRequest;

// The scroll words of VScroll and the requests they send.
struct ScrollWord {
  const char* word;
  ScrollRequest request;
};
constexpr ScrollWord kScrollWords[] = {
    {"LINEUP", ScrollRequest::LineUp},       {"LINEDOWN", ScrollRequest::LineDown},
    {"PAGEUP", ScrollRequest::PageUp},       {"PAGEDOWN", ScrollRequest::PageDown},
    {"THUMBPOSITION", ScrollRequest::ThumbPosition}, {"THUMBTRACK", ScrollRequest::ThumbTrack},
    {"TOP", ScrollRequest::Top},             {"BOTTOM", ScrollRequest::Bottom},
    {"ENDSCROLL", ScrollRequest::EndScroll},
};

// The readout form in the slot; null with the refusal raised for an id
// outside 16 to 25 (whatever its slot holds) and for a slot without one.
TFormReadout* ReadoutFormOf(PyObject* self, int id, const char* function) {
  if (!IsReadoutId(id)) {
    Refuse(function, "object id " + std::to_string(id) + " is no readout slot");
    return nullptr;
  }
  return FormOfKind<TFormReadout>(self, id, function);
}

TTavikReadout* ReadoutOf(PyObject* self, int id, const char* function) {
  TFormReadout* form = ReadoutFormOf(self, id, function);
  return form ? form->TavikReadout1 : nullptr;
}

// Refused only outside 16 to 25; a slot without a readout is left alone.
PyObject* Unbind(PyObject* self, PyObject* args) {
  int id = 0;
  if (!PyArg_ParseTuple(args, "i:Unbind", &id)) return nullptr;
  if (!IsReadoutId(id)) return Refuse("Unbind", "object id " + std::to_string(id) + " is no readout slot");
  if (TFormReadout* form = FormOf<TFormReadout>(self, id)) form->Unbind();
  Py_RETURN_NONE;
}

// ---- Bodies of one shape, one row per function -------------------------------

// The id alone, nothing returned.
template <void (TTavikReadout::*Operation)(), const char* Name>
PyObject* Act(PyObject* self, PyObject* args) {
  int id = 0;
  const std::string format = std::string("i:") + Name;
  if (!PyArg_ParseTuple(args, format.c_str(), &id)) return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, Name);
  if (!readout) return nullptr;
  (readout->*Operation)();
  Py_RETURN_NONE;
}

// The id and one integer (Value int32_t) or flag (Value bool, any non-zero
// integer is true).
template <typename Value, void (TTavikReadout::*Operation)(Value), const char* Name>
PyObject* ActOnNumber(PyObject* self, PyObject* args) {
  int id = 0, number = 0;
  const std::string format = std::string("ii:") + Name;
  if (!PyArg_ParseTuple(args, format.c_str(), &id, &number)) return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, Name);
  if (!readout) return nullptr;
  if constexpr (std::is_same_v<Value, bool>)
    (readout->*Operation)(number != 0);
  else
    (readout->*Operation)(number);
  Py_RETURN_NONE;
}

template <int32_t (TTavikReadout::*Read)() const, const char* Name>
PyObject* ReadNumber(PyObject* self, PyObject* args) {
  int id = 0;
  const std::string format = std::string("i:") + Name;
  if (!PyArg_ParseTuple(args, format.c_str(), &id)) return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, Name);
  if (!readout) return nullptr;
  return PyLong_FromLong((readout->*Read)());
}

// The id and one text.
template <void (TTavikReadout::*Operation)(const std::string&), const char* Name>
PyObject* ActOnText(PyObject* self, PyObject* args) {
  int id = 0;
  frame::Text text;
  const std::string format = std::string("iO&:") + Name;
  if (!PyArg_ParseTuple(args, format.c_str(), &id, frame::Text::Convert, &text)) return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, Name);
  if (!readout) return nullptr;
  (readout->*Operation)(text.c_str());
  Py_RETURN_NONE;
}

// The id, an alignment word and a size.
template <void (TTavikReadout::*Operation)(const std::string&, int32_t), const char* Name>
PyObject* ActOnAlign(PyObject* self, PyObject* args) {
  int id = 0, size = 0;
  frame::Text align;
  const std::string format = std::string("iO&i:") + Name;
  if (!PyArg_ParseTuple(args, format.c_str(), &id, frame::Text::Convert, &align, &size)) return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, Name);
  if (!readout) return nullptr;
  (readout->*Operation)(align.c_str(), size);
  Py_RETURN_NONE;
}

PyObject* GetText(PyObject* self, PyObject* args) {
  int id = 0;
  if (!PyArg_ParseTuple(args, "i:GetText", &id)) return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, "GetText");
  return readout ? frame::TextResult(readout->GetText().c_str()) : nullptr;
}

// ---- Labels ------------------------------------------------------------------

PyObject* SetLabelProperty(PyObject* self, PyObject* args) {
  int id = 0, label = 0;
  frame::Text name;
  frame::Text value;
  if (!PyArg_ParseTuple(args, "iiO&O&:SetLabelProperty", &id, &label, frame::Text::Convert, &name,
                        frame::Text::Convert, &value))
    return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, "SetLabelProperty");
  if (!readout) return nullptr;
  readout->SetLabelProperty(label, name.c_str(), value.c_str());
  Py_RETURN_NONE;
}

PyObject* GetLabelProperty(PyObject* self, PyObject* args) {
  int id = 0, label = 0;
  frame::Text name;
  if (!PyArg_ParseTuple(args, "iiO&:GetLabelProperty", &id, &label, frame::Text::Convert, &name)) return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, "GetLabelProperty");
  return readout ? frame::TextResult(readout->GetLabelProperty(label, name.c_str()).c_str()) : nullptr;
}

// ---- Cells -------------------------------------------------------------------

// Runs a cell operation; a cell the grid does not hold, an operation that
// reports failure or one that throws is reported as IndexError.
template <typename Operation>
PyObject* GuardCell(TTavikReadout& readout, int col, int row, Operation operation) {
  bool done = col >= 0 && col < readout.GetColCount() && row >= 0 && row < readout.GetRowCount();
  PyObject* result = nullptr;
  if (done) {
    try {
      result = operation();
      done = result != nullptr;
    } catch (const std::exception&) {
      done = false;
    }
  }
  if (done) return result;
  PyErr_SetString(PyExc_IndexError, "cell index out of range");
  return nullptr;
}

PyObject* SetCell(PyObject* self, PyObject* args) {
  int id = 0, col = 0, row = 0;
  frame::Text text;
  if (!PyArg_ParseTuple(args, "iiiO&:SetCell", &id, &col, &row, frame::Text::Convert, &text)) return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, "SetCell");
  if (!readout) return nullptr;
  return GuardCell(*readout, col, row, [&]() -> PyObject* {
    readout->SetCell(col, row, text.c_str());
    Py_RETURN_NONE;
  });
}

PyObject* SetStringColorChange(PyObject* self, PyObject* args) {
  int id = 0, col = 0, row = 0, position = 0;
  frame::Text color;
  if (!PyArg_ParseTuple(args, "iiiiO&:SetStringColorChange", &id, &col, &row, &position, frame::Text::Convert,
                        &color))
    return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, "SetStringColorChange");
  if (!readout) return nullptr;
  return GuardCell(*readout, col, row, [&]() -> PyObject* {
    if (!readout->SetStringColorChange(col, row, position, color.c_str())) return nullptr;
    Py_RETURN_NONE;
  });
}

PyObject* GetCell(PyObject* self, PyObject* args) {
  int id = 0, col = 0, row = 0;
  if (!PyArg_ParseTuple(args, "iii:GetCell", &id, &col, &row)) return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, "GetCell");
  if (!readout) return nullptr;
  return GuardCell(*readout, col, row, [&] { return frame::TextResult(readout->GetCell(col, row).c_str()); });
}

PyObject* SetCellProperty(PyObject* self, PyObject* args) {
  int id = 0, col = 0, row = 0;
  frame::Text name;
  frame::Text value;
  if (!PyArg_ParseTuple(args, "iiiO&O&:SetCellProperty", &id, &col, &row, frame::Text::Convert, &name,
                        frame::Text::Convert, &value))
    return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, "SetCellProperty");
  if (!readout) return nullptr;
  readout->SetCellProperty(col, row, name.c_str(), value.c_str());
  Py_RETURN_NONE;
}

PyObject* GetCellProperty(PyObject* self, PyObject* args) {
  int id = 0, col = 0, row = 0;
  frame::Text name;
  if (!PyArg_ParseTuple(args, "iiiO&:GetCellProperty", &id, &col, &row, frame::Text::Convert, &name))
    return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, "GetCellProperty");
  return readout ? frame::TextResult(readout->GetCellProperty(col, row, name.c_str()).c_str()) : nullptr;
}

// ---- Console -----------------------------------------------------------------

PyObject* WriteColoredLine(PyObject* self, PyObject* args) {
  int id = 0;
  frame::Text text;
  frame::Text color;
  if (!PyArg_ParseTuple(args, "iO&O&:WriteColoredLine", &id, frame::Text::Convert, &text, frame::Text::Convert,
                        &color))
    return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, "WriteColoredLine");
  if (!readout) return nullptr;
  readout->WriteColoredLine(text.c_str(), color.c_str());
  Py_RETURN_NONE;
}

PyObject* SetConsoleProperty(PyObject* self, PyObject* args) {
  int id = 0;
  frame::Text name;
  frame::Text value;
  if (!PyArg_ParseTuple(args, "iO&O&:SetConsoleProperty", &id, frame::Text::Convert, &name, frame::Text::Convert,
                        &value))
    return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, "SetConsoleProperty");
  if (!readout) return nullptr;
  readout->SetConsoleProperty(name.c_str(), value.c_str());
  Py_RETURN_NONE;
}

PyObject* GetConsoleProperty(PyObject* self, PyObject* args) {
  int id = 0;
  frame::Text name;
  if (!PyArg_ParseTuple(args, "iO&:GetConsoleProperty", &id, frame::Text::Convert, &name)) return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, "GetConsoleProperty");
  return readout ? frame::TextResult(readout->GetConsoleProperty(name.c_str()).c_str()) : nullptr;
}

// A word outside the table sends nothing.
PyObject* VScroll(PyObject* self, PyObject* args) {
  int id = 0, position = 0;
  frame::Text word;
  if (!PyArg_ParseTuple(args, "iO&|i:VScroll", &id, frame::Text::Convert, &word, &position)) return nullptr;
  TTavikReadout* readout = ReadoutOf(self, id, "VScroll");
  if (!readout) return nullptr;
  for (const ScrollWord& row : kScrollWords)
    if (SameText(word.c_str(), row.word)) readout->Console->VerticalScroll(row.request, position);
  Py_RETURN_NONE;
}

// The names the shaped bodies refuse with.
constexpr char kSetReadOnly[] = "SetReadOnly";
constexpr char kSetRowSelect[] = "SetRowSelect";
constexpr char kSetColumnSelect[] = "SetColumnSelect";
constexpr char kSetLabelAlign[] = "SetLabelAlign";
constexpr char kSetLabelPixelAlign[] = "SetLabelPixelAlign";
constexpr char kClearLabel[] = "ClearLabel";
constexpr char kSetGridAlign[] = "SetGridAlign";
constexpr char kSetGridPixelAlign[] = "SetGridPixelAlign";
constexpr char kAdjustColWidths[] = "AdjustColWidths";
constexpr char kClearGrid[] = "ClearGrid";
constexpr char kSetColCount[] = "SetColCount";
constexpr char kGetColCount[] = "GetColCount";
constexpr char kSetFixedCols[] = "SetFixedCols";
constexpr char kGetFixedCols[] = "GetFixedCols";
constexpr char kSetCol[] = "SetCol";
constexpr char kGetCol[] = "GetCol";
constexpr char kSetRowCount[] = "SetRowCount";
constexpr char kGetRowCount[] = "GetRowCount";
constexpr char kSetFixedRows[] = "SetFixedRows";
constexpr char kGetFixedRows[] = "GetFixedRows";
constexpr char kSetRow[] = "SetRow";
constexpr char kGetRow[] = "GetRow";
constexpr char kRefreshGrid[] = "RefreshGrid";
constexpr char kGetPixelWidth[] = "GetPixelWidth";
constexpr char kGetPixelHeight[] = "GetPixelHeight";
constexpr char kClearText[] = "ClearText";
constexpr char kWrite[] = "Write";
constexpr char kWriteLine[] = "WriteLine";
constexpr char kRefreshLabel[] = "RefreshLabel";
constexpr char kSetText[] = "SetText";

using R = TTavikReadout;

// The module's functions in their table order.
const ModuleRow kRows[] = {
    {"Create", GuiFunction<CreateForm<TFormReadout>>},
    {"Destroy", GuiFunction<DestroyAnyForm>},
    {"SetBounds", GuiFunction<SetFormBounds<TFormReadout, ReadoutFormOf>>},
    {"SetBorderVisible", GuiFunction<SetFormBorderVisible<TFormReadout, ReadoutFormOf>>},
    {"Bind", GuiFunction<BindForm<TFormReadout, ReadoutFormOf>>},
    {"Unbind", GuiFunction<Unbind>},
    {kSetReadOnly, GuiFunction<ActOnNumber<bool, &R::SetReadOnly, kSetReadOnly>>},
    {kSetRowSelect, GuiFunction<ActOnNumber<bool, &R::SetRowSelect, kSetRowSelect>>},
    {kSetColumnSelect, GuiFunction<ActOnNumber<bool, &R::SetColumnSelect, kSetColumnSelect>>},
    {kSetLabelAlign, GuiFunction<ActOnAlign<&R::SetLabelAlign, kSetLabelAlign>>},
    {kSetLabelPixelAlign, GuiFunction<ActOnAlign<&R::SetLabelPixelAlign, kSetLabelPixelAlign>>},
    {"SetLabelProperty", GuiFunction<SetLabelProperty>},
    {"GetLabelProperty", GuiFunction<GetLabelProperty>},
    {kClearLabel, GuiFunction<Act<&R::ClearLabel, kClearLabel>>},
    {kSetGridAlign, GuiFunction<ActOnAlign<&R::SetGridAlign, kSetGridAlign>>},
    {kSetGridPixelAlign, GuiFunction<ActOnAlign<&R::SetGridPixelAlign, kSetGridPixelAlign>>},
    {kAdjustColWidths, GuiFunction<Act<&R::AdjustColWidths, kAdjustColWidths>>},
    {kClearGrid, GuiFunction<Act<&R::ClearGrid, kClearGrid>>},
    {kSetColCount, GuiFunction<ActOnNumber<int32_t, &R::SetColCount, kSetColCount>>},
    {kGetColCount, GuiFunction<ReadNumber<&R::GetColCount, kGetColCount>>},
    {kSetFixedCols, GuiFunction<ActOnNumber<int32_t, &R::SetFixedCols, kSetFixedCols>>},
    {kGetFixedCols, GuiFunction<ReadNumber<&R::GetFixedCols, kGetFixedCols>>},
    {kSetCol, GuiFunction<ActOnNumber<int32_t, &R::SetCol, kSetCol>>},
    {kGetCol, GuiFunction<ReadNumber<&R::GetCol, kGetCol>>},
    {kSetRowCount, GuiFunction<ActOnNumber<int32_t, &R::SetRowCount, kSetRowCount>>},
    {kGetRowCount, GuiFunction<ReadNumber<&R::GetRowCount, kGetRowCount>>},
    {kSetFixedRows, GuiFunction<ActOnNumber<int32_t, &R::SetFixedRows, kSetFixedRows>>},
    {kGetFixedRows, GuiFunction<ReadNumber<&R::GetFixedRows, kGetFixedRows>>},
    {kSetRow, GuiFunction<ActOnNumber<int32_t, &R::SetRow, kSetRow>>},
    {kGetRow, GuiFunction<ReadNumber<&R::GetRow, kGetRow>>},
    {"SetCell", GuiFunction<SetCell>},
    {"SetStringColorChange", GuiFunction<SetStringColorChange>},
    {"GetCell", GuiFunction<GetCell>},
    {kRefreshGrid, GuiFunction<Act<&R::RefreshGrid, kRefreshGrid>>},
    {kGetPixelWidth, GuiFunction<ReadNumber<&R::GetPixelWidth, kGetPixelWidth>>},
    {kGetPixelHeight, GuiFunction<ReadNumber<&R::GetPixelHeight, kGetPixelHeight>>},
    {kClearText, GuiFunction<Act<&R::ClearText, kClearText>>},
    {kWrite, GuiFunction<ActOnText<&R::Write, kWrite>>},
    {kWriteLine, GuiFunction<ActOnText<&R::WriteLine, kWriteLine>>},
    {"WriteColoredLine", GuiFunction<WriteColoredLine>},
    {kRefreshLabel, GuiFunction<Act<&R::RefreshLabel, kRefreshLabel>>},
    {"SetCellProperty", GuiFunction<SetCellProperty>},
    {"GetCellProperty", GuiFunction<GetCellProperty>},
    {"SetConsoleProperty", GuiFunction<SetConsoleProperty>},
    {"GetConsoleProperty", GuiFunction<GetConsoleProperty>},
    {kSetText, GuiFunction<ActOnText<&R::SetText, kSetText>>},
    {"GetText", GuiFunction<GetText>},
    {"VScroll", GuiFunction<VScroll>},
};

}  // namespace

void FillMeasReadoutRows(ModuleRows& rows) {
  rows.Fill(kRows);
}

}  // namespace tavik
