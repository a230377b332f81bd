// measexe: the message line, the status word, the application events posted
// to and withdrawn from the main window's queue, and the panel lock.

#include <cstdint>

#include "measexe_parts.h"
#include "tavik/key_codes.h"
#include "win/window.h"

namespace tavik::measexe {
namespace {

// Event classes and message numbers of the posted application events.
constexpr int kClassActive = 2;
constexpr int kClassMode = 34;
constexpr int kClassMacro = 35;
constexpr int kClassRemote = 36;
constexpr int kClassRemoteUsb = 37;
constexpr win::UINT kModeMessage = win::WM_USER + 2;
constexpr win::UINT kMacroMessage = win::WM_USER + 3;
constexpr win::UINT kRemoteMessage = win::WM_USER + 4;
constexpr win::UINT kRemoteUsbMessage = win::WM_USER + 5;
// PostEvent's status when none is given.
constexpr int kNoStatus = -1;

int32_t LowWord(int code) { return int32_t(uint32_t(code) & 0xFFFFu); }

// Posts to the main window of the module's data module; false with the
// error set when the module has none.
bool Post(PyObject* self, win::UINT message, int eventClass, int32_t value) {
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return false;
  win::PostMessage(dataModule->Shell().MainWindowHandle(), message, win::WPARAM(eventClass), win::LPARAM(value));
  return true;
}

bool Remove(PyObject* self, win::UINT message) {
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return false;
  const win::HWND mainWindow = dataModule->Shell().MainWindowHandle();
  while (win::RemoveMessages(mainWindow, message) > 0) {
  }
  return true;
}

// A text handed to one of the data module's message routines.
PyObject* ShowText(PyObject* self, PyObject* args, const char* format,
                   void (TDataModulePython::*show)(const std::string&)) {
  frame::Text text;
  if (!PyArg_ParseTuple(args, format, frame::Text::Convert, &text)) return nullptr;
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  (dataModule->*show)(text.c_str());
  Py_RETURN_NONE;
}

PyObject* ShowErrorMessage(PyObject* self, PyObject* args) {
  return ShowText(self, args, "O&:ShowErrorMessage", &TDataModulePython::ShowPythonError);
}

PyObject* ShowNormalMessage(PyObject* self, PyObject* args) {
  return ShowText(self, args, "O&:ShowNormalMessage", &TDataModulePython::ShowNormalMessage);
}

PyObject* HideErrorMessage(PyObject* self, PyObject*) {
  if (!Post(self, win::WM_USER, kEventClassMessageLine, kHideMessage)) return nullptr;
  Py_RETURN_NONE;
}

PyObject* HideNormalMessage(PyObject* self, PyObject*) {
  if (!Post(self, win::WM_USER, kEventClassMessageLine, kHideBlueMessage)) return nullptr;
  Py_RETURN_NONE;
}

PyObject* UpdateStatusDisplay(PyObject* self, PyObject* args) {
  int status = 0;
  if (!PyArg_ParseTuple(args, "i:UpdateStatusDisplay", &status)) return nullptr;
  MainWindowControls* controls = ControlsOf(self);
  if (!controls) return nullptr;
  controls->UpdateStatusWord(uint16_t(LowWord(status)));
  Py_RETURN_NONE;
}

// Mode events first, then every WM_USER event (active, key, message line).
PyObject* RemoveEvent(PyObject* self, PyObject*) {
  if (!Remove(self, kModeMessage) || !Remove(self, win::WM_USER)) return nullptr;
  Py_RETURN_NONE;
}

template <win::UINT Message>
PyObject* RemoveEvents(PyObject* self, PyObject*) {
  if (!Remove(self, Message)) return nullptr;
  Py_RETURN_NONE;
}

// A mode event, or with a status an active event carrying the status in
// its high 16 bits.
PyObject* PostEvent(PyObject* self, PyObject* args) {
  int code = 0;
  int status = kNoStatus;
  if (!PyArg_ParseTuple(args, "i|i:PostEvent", &code, &status)) return nullptr;
  const bool posted = status == kNoStatus
                          ? Post(self, kModeMessage, kClassMode, LowWord(code))
                          : Post(self, win::WM_USER, kClassActive,
                                 int32_t((uint32_t(LowWord(status)) << 16) | uint32_t(LowWord(code))));
  if (!posted) return nullptr;
  Py_RETURN_NONE;
}

// One event of a fixed class and message number with the code's low 16 bits.
PyObject* PostCode(PyObject* self, PyObject* args, const char* format, win::UINT message, int eventClass) {
  int code = 0;
  if (!PyArg_ParseTuple(args, format, &code)) return nullptr;
  if (!Post(self, message, eventClass, LowWord(code))) return nullptr;
  Py_RETURN_NONE;
}

PyObject* PostMacroEvent(PyObject* self, PyObject* args) {
  return PostCode(self, args, "i:PostMacroEvent", kMacroMessage, kClassMacro);
}

PyObject* PostRemoteEvent(PyObject* self, PyObject* args) {
  return PostCode(self, args, "i:PostRemoteEvent", kRemoteMessage, kClassRemote);
}

PyObject* PostRemoteUsbEvent(PyObject* self, PyObject* args) {
  return PostCode(self, args, "i:PostRemoteUsbEvent", kRemoteUsbMessage, kClassRemoteUsb);
}

PyObject* PostKeyEvent(PyObject* self, PyObject* args) {
  return PostCode(self, args, "i:PostKeyEvent", win::WM_USER, kEventClassKey);
}

// Stores a changed lock and switches the menu's title to or from its lock
// display; the same state again does nothing.
PyObject* SetPanelLockState(PyObject* self, PyObject* args) {
  int flag = 0;
  if (!PyArg_ParseTuple(args, "i:SetPanelLockState", &flag)) return nullptr;
  MainWindowControls* controls = ControlsOf(self);
  if (!controls) return nullptr;
  const bool locked = Flag(flag);
  if (locked == controls->PanelLock()) Py_RETURN_NONE;
  TDataModulePython& dataModule = *DataModuleOf(self);
  dataModule.Shell().SetPanelLock(locked);
  if (MenuFormAccess* menu = dataModule.Forms().MenuForm()) menu->SetPanelLockDisplay(locked);
  Py_RETURN_NONE;
}

PyObject* GetPanelLockState(PyObject* self, PyObject*) {
  MainWindowControls* controls = ControlsOf(self);
  if (!controls) return nullptr;
  return PyLong_FromLong(controls->PanelLock() ? 1 : 0);
}

}  // namespace

void FillEventRows(ModuleRows& rows) {
  rows.Fill("ShowErrorMessage", QueueFunction<ShowErrorMessage>);
  rows.Fill("ShowNormalMessage", QueueFunction<ShowNormalMessage>);
  rows.Fill("HideErrorMessage", QueueFunction<HideErrorMessage>);
  rows.Fill("HideNormalMessage", QueueFunction<HideNormalMessage>);
  rows.Fill("UpdateStatusDisplay", GuiFunction<UpdateStatusDisplay>);
  rows.Fill("RemoveEvent", QueueFunction<RemoveEvent>);
  rows.Fill("RemoveMacroEvent", QueueFunction<RemoveEvents<kMacroMessage>>);
  rows.Fill("RemoveRemoteEvent", QueueFunction<RemoveEvents<kRemoteMessage>>);
  rows.Fill("RemoveRemoteUsbEvent", QueueFunction<RemoveEvents<kRemoteUsbMessage>>);
  rows.Fill("PostEvent", QueueFunction<PostEvent>);
  rows.Fill("PostMacroEvent", QueueFunction<PostMacroEvent>);
  rows.Fill("PostRemoteEvent", QueueFunction<PostRemoteEvent>);
  rows.Fill("PostRemoteUsbEvent", QueueFunction<PostRemoteUsbEvent>);
  rows.Fill("PostKeyEvent", QueueFunction<PostKeyEvent>);
  rows.Fill("SetPanelLockState", GuiFunction<SetPanelLockState>);
  rows.Fill("GetPanelLockState", GuiFunction<GetPanelLockState>);
}

}  // namespace tavik::measexe
