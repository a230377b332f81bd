// measexe: the product, the main window's optional behaviours, the progress
// bars, the titles and the places of the main window and the entry line.

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <string>

#include "forms/unit_input.h"
#include "measexe_parts.h"
#include "scripting/product_name.h"
#include "shell/app_module.h"
#include "tavik/color_names.h"
#include "tavik/text_helpers.h"
#include "widgets/colors.h"

namespace tavik::measexe {
namespace {

constexpr const char* kFrontPanelHint = "Click the logo of Norvale to display a front panel overlay.";
// The folder start-up makes current.
constexpr const char* kPersonalPath = "C:\\My Documents\\";
// Up to this screen height the main window takes the height it is given too.
constexpr int kSmallScreenHeight = 600;

QRect ScreenGeometry() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

// A body that hands one flag to the main window.
template <void (MainWindowControls::*Set)(bool)>
PyObject* SetFlag(PyObject* self, PyObject* args, const char* format) {
  int flag = 0;
  if (!PyArg_ParseTuple(args, format, &flag)) return nullptr;
  MainWindowControls* controls = ControlsOf(self);
  if (!controls) return nullptr;
  (controls->*Set)(Flag(flag));
  Py_RETURN_NONE;
}

PyObject* SetProduct(PyObject* self, PyObject* args) {
  frame::Text product;
  if (!PyArg_ParseTuple(args, "O&:SetProduct", frame::Text::Convert, &product)) return nullptr;
  MainWindowControls* controls = ControlsOf(self);
  if (!controls) return nullptr;
  std::string rest = product.c_str();
  std::string title;
  SplitFirst(rest, ",", title);
  controls->SetProductTexts(title, SpaceProductName(title));
  Py_RETURN_NONE;
}

PyObject* UseLUX(PyObject* self, PyObject* args) {
  return SetFlag<&MainWindowControls::SetLuxMode>(self, args, "i:UseLUX");
}

PyObject* UseLUXFrontPanel(PyObject* self, PyObject* args) {
  return SetFlag<&MainWindowControls::SetLuxFrontPanel>(self, args, "i:UseLUXFrontPanel");
}

PyObject* UseKeyboardEvent(PyObject* self, PyObject* args) {
  return SetFlag<&MainWindowControls::SetKeyboardEventMode>(self, args, "i:UseKeyboardEvent");
}

PyObject* SetThermometryEnable(PyObject* self, PyObject* args) {
  return SetFlag<&MainWindowControls::SetThermometry>(self, args, "i:SetThermometryEnable");
}

PyObject* SetHWVersion(PyObject* self, PyObject* args) {
  frame::Text version;
  if (!PyArg_ParseTuple(args, "O&:SetHWVersion", frame::Text::Convert, &version)) return nullptr;
  MainWindowControls* controls = ControlsOf(self);
  if (!controls) return nullptr;
  if (std::string(version.c_str()) == "0.0" && !controls->InstrumentMode()) {
    DataModuleOf(self)->ShowNormalMessage(kFrontPanelHint);
  } else {
    QCursor::setPos(ScreenGeometry().width() - 1, 0);
  }
  Py_RETURN_NONE;
}

// Adds one text entry to the dictionary; false with the error set.
bool AddText(PyObject* dictionary, const char* key, const std::string& text) {
  pyengine::Ref value = pyengine::Ref::Steal(frame::TextResult(text.c_str()));
  return value && PyDict_SetItemString(dictionary, key, value.Get()) == 0;
}

std::string ColorName(ui::TColor color) { return ColorIdentToName(ui::ColorToIdent(color)); }

PyObject* GetProperty(PyObject* self, PyObject*) {
  MainWindowControls* controls = ControlsOf(self);
  if (!controls) return nullptr;
  pyengine::Ref properties = pyengine::Ref::Steal(PyDict_New());
  if (!properties || !AddText(properties.Get(), "InstallPath", controls->InstallationRoot()) ||
      !AddText(properties.Get(), "PersonalPath", kPersonalPath) ||
      !AddText(properties.Get(), "TraceColorPair", ColorName(ui::clYellow) + "," + ColorName(ui::clLime)) ||
      !AddText(properties.Get(), "Trace2ColorPair", ColorName(ui::clLime) + "," + ColorName(ui::clMaroon))) {
    return nullptr;
  }
  return Py_NewRef(properties.Get());
}

PyObject* GetWindowsConsoleState(PyObject* self, PyObject*) {
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  return PyLong_FromLong(dataModule->Options().consoleOutput ? 1 : 0);
}

PyObject* SetProgressBar(PyObject* self, PyObject* args) {
  int bar = 0;
  int percent = 0;
  int immediate = 0;
  frame::Text text;
  if (!PyArg_ParseTuple(args, "ii|iO&:SetProgressBar", &bar, &percent, &immediate, frame::Text::Convert, &text))
    return nullptr;
  MainWindowControls* controls = ControlsOf(self);
  if (!controls) return nullptr;
  if (bar != 0) controls->SetProgress(bar == 1 ? 1 : 2, percent, Flag(immediate), text.c_str());
  Py_RETURN_NONE;
}

// Stores one of the titles and shows both on the entry line.
PyObject* SetTitle(PyObject* self, PyObject* args, const char* format, std::string ScriptTitles::*title) {
  frame::Text text;
  if (!PyArg_ParseTuple(args, format, frame::Text::Convert, &text)) return nullptr;
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  ScriptTitles& titles = dataModule->Titles();
  titles.*title = text.c_str();
  if (auto* entryLine = dynamic_cast<TFormInput*>(dataModule->Shell().StatusLineForm())) {
    entryLine->LabelModeMeasure->SetCaption(" " + titles.mode + ": " + titles.measure);
    entryLine->LabelModeMeasure->Show();
  }
  Py_RETURN_NONE;
}

PyObject* SetModeTitle(PyObject* self, PyObject* args) {
  return SetTitle(self, args, "O&:SetModeTitle", &ScriptTitles::mode);
}

PyObject* SetMeasureTitle(PyObject* self, PyObject* args) {
  return SetTitle(self, args, "O&:SetMeasureTitle", &ScriptTitles::measure);
}

PyObject* SetTitleBounds(PyObject* self, PyObject* args) {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  if (!PyArg_ParseTuple(args, "iiii:SetTitleBounds", &left, &top, &width, &height)) return nullptr;
  MainWindowControls* controls = ControlsOf(self);
  if (!controls) return nullptr;
  if (width > 0 && height > 0) {
    const bool smallScreen = ScreenGeometry().height() <= kSmallScreenHeight;
    controls->ResizeMainWindow(width, smallScreen ? std::optional<int>(height) : std::nullopt);
  }
  Py_RETURN_NONE;
}

PyObject* SetInputBounds(PyObject* self, PyObject* args) {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  if (!PyArg_ParseTuple(args, "iiii:SetInputBounds", &left, &top, &width, &height)) return nullptr;
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  auto* entryLine = dynamic_cast<TFormInput*>(dataModule->Shell().StatusLineForm());
  if (!entryLine) {
    PyErr_SetString(PyExc_RuntimeError, "the entry line does not exist");
    return nullptr;
  }
  if (width > 0 && height > 0) {
    entryLine->SetRelativeBounds(left, top, width, height);
    entryLine->show();
  } else {
    entryLine->hide();
  }
  Py_RETURN_NONE;
}

}  // namespace

void FillProductRows(ModuleRows& rows) {
  rows.Fill("SetProduct", GuiFunction<SetProduct>);
  rows.Fill("UseLUX", GuiFunction<UseLUX>);
  rows.Fill("UseLUXFrontPanel", GuiFunction<UseLUXFrontPanel>);
  rows.Fill("SetHWVersion", GuiFunction<SetHWVersion>);
  rows.Fill("GetProperty", GuiFunction<GetProperty>);
  rows.Fill("GetWindowsConsoleState", GuiFunction<GetWindowsConsoleState>);
  rows.Fill("UseKeyboardEvent", GuiFunction<UseKeyboardEvent>);
  rows.Fill("SetThermometryEnable", GuiFunction<SetThermometryEnable>);
  rows.Fill("SetProgressBar", GuiFunction<SetProgressBar>);
  rows.Fill("SetModeTitle", GuiFunction<SetModeTitle>);
  rows.Fill("SetMeasureTitle", GuiFunction<SetMeasureTitle>);
  rows.Fill("SetTitleBounds", GuiFunction<SetTitleBounds>);
  rows.Fill("SetInputBounds", GuiFunction<SetInputBounds>);
}

}  // namespace tavik::measexe
