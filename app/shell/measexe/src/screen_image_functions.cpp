// measexe: the screen image (captured, cleared, saved as a bitmap file) and
// the colour inversion of every readout and view form.

#include <cctype>
#include <exception>
#include <optional>
#include <string>

#include "forms/unit_view.h"
#include "measexe_parts.h"
#include "readout/unit_readout.h"
#include "shell/bitmap_file.h"
#include "shell/module_conventions.h"
#include "shell/screen_image_writer.h"
#include "win/drives.h"

namespace tavik {
namespace {

// Results of SaveScreenImage.
constexpr int kSaved = 0;
constexpr int kOtherFailure = -200;
constexpr int kMassStorageError = -250;
constexpr int kMediaFull = -254;
constexpr int kMediaProtected = -258;

bitmap::WriteCall& WriteCall() {
  static bitmap::WriteCall write = nullptr;
  return write;
}

int ResultOfSystemCode(int code) {
  switch (code) {
    case 0:
      return kSaved;
    case bitmap::kErrorWriteProtect:
      return kMediaProtected;
    case bitmap::kErrorDiskFull:
      return kMediaFull;
    default:
      return kMassStorageError;
  }
}

PyObject* ClearScreenImage(PyObject* self, PyObject*) {
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  dataModule->ClearScreenImage();
  Py_RETURN_NONE;
}

PyObject* MakeScreenImage(PyObject* self, PyObject*) {
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  dataModule->MakeScreenImage();
  Py_RETURN_NONE;
}

PyObject* SaveScreenImage(PyObject* self, PyObject* args) {
  frame::Text path;
  if (!PyArg_ParseTuple(args, "O&:SaveScreenImage", frame::Text::Convert, &path)) return nullptr;
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  const std::optional<std::string> hostPath = win::HostFilePath(path.c_str());
  if (!hostPath) return PyLong_FromLong(kMassStorageError);
  if (dataModule->Screen().Image().isNull()) dataModule->MakeScreenImage();
  try {
    return PyLong_FromLong(ResultOfSystemCode(bitmap::SaveBitmapFile(dataModule->Screen().Image(), *hostPath, WriteCall())));
  } catch (const std::exception& failure) {
    dataModule->ShowPythonError(failure.what());
    return PyLong_FromLong(kOtherFailure);
  }
}

// Readouts first, then views, each repainted at once.
PyObject* InvertColor(PyObject* self, PyObject* args) {
  int flag = 0;
  if (!PyArg_ParseTuple(args, "i:InvertColor", &flag)) return nullptr;
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  FormTable& forms = dataModule->Forms();
  for (int id = kFirstReadoutId; id <= kLastReadoutId; ++id) {
    if (TFormReadout* readout = forms.FormAs<TFormReadout>(id)) {
      readout->InvertColor(measexe::Flag(flag));
      readout->repaint();
    }
  }
  for (int id = kFirstViewId; id <= kLastViewId; ++id) {
    if (TFormView* view = forms.FormAs<TFormView>(id)) {
      view->InvertColor(measexe::Flag(flag));
      view->repaint();
    }
  }
  Py_RETURN_NONE;
}

}  // namespace

void SetScreenImageWriteCall(bitmap::WriteCall write) { WriteCall() = write; }

namespace measexe {

void FillScreenImageRows(ModuleRows& rows) {
  rows.Fill("ClearScreenImage", GuiFunction<ClearScreenImage>);
  rows.Fill("MakeScreenImage", GuiFunction<MakeScreenImage>);
  rows.Fill("SaveScreenImage", GuiFunction<SaveScreenImage>);
  rows.Fill("InvertColor", GuiFunction<InvertColor>);
}

}  // namespace measexe
}  // namespace tavik
