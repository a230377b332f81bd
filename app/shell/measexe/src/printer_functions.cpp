// measexe: the printer list, the printer choice and printing the screen
// image. A printer's short name is its name up to its first "."; printers
// whose names begin with "Rendering Subsystem" are not usable.

#include <strings.h>

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <string>
#include <vector>

#include "measexe_parts.h"
#include "shell/printer_backend.h"

namespace tavik {
namespace {

constexpr char kRenderingSubsystem[] = "Rendering Subsystem";
constexpr int kPrintFailed = -200;

class QtPrinterBackend : public PrinterBackend {
 public:
  std::vector<std::string> PrinterNames() override {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
    return names;
  }
  std::string DefaultPrinterName() override { return QPrinterInfo::defaultPrinterName().toStdString(); }
  std::string PrintImage(const std::string& name, const QImage& image) override {
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
    if (info.isNull()) return "Can't Find Printers";
    QPrinter printer(info, QPrinter::HighResolution);
    return PrintImageLandscape(printer, image);
  }
};

// The backend and the current printer's full name, for the program's life;
// used on the GUI thread only.
struct PrinterState {
  std::unique_ptr<PrinterBackend> backend = std::make_unique<QtPrinterBackend>();
  std::string current;
  bool chosen = false;
};

PrinterState& State() {
  static PrinterState state;
  return state;
}

std::string ShortName(const std::string& name) { return name.substr(0, name.find('.')); }

bool Usable(const std::string& name) {
  return ::strncasecmp(name.c_str(), kRenderingSubsystem, sizeof kRenderingSubsystem - 1) != 0;
}

// False when the list is empty or holds one printer that is not usable.
bool HasPrinters(const std::vector<std::string>& names) {
  return !names.empty() && !(names.size() == 1 && !Usable(names[0]));
}

std::string CurrentPrinter() {
  PrinterState& state = State();
  return state.chosen ? state.current : state.backend->DefaultPrinterName();
}

PyObject* GetPrinterList(PyObject*, PyObject*) {
  const std::vector<std::string> names = State().backend->PrinterNames();
  std::string list;
  if (HasPrinters(names)) {
    for (const std::string& name : names) {
      if (!Usable(name)) continue;
      if (!list.empty()) list += ",";
      list += ShortName(name);
    }
  }
  return frame::TextResult(list.c_str());
}

PyObject* GetPrinter(PyObject*, PyObject*) { return frame::TextResult(ShortName(CurrentPrinter()).c_str()); }

PyObject* SetPrinter(PyObject*, PyObject* args) {
  frame::Text wanted;
  if (!PyArg_ParseTuple(args, "O&:SetPrinter", frame::Text::Convert, &wanted)) return nullptr;
  PrinterState& state = State();
  state.chosen = false;
  for (const std::string& name : state.backend->PrinterNames()) {
    if (::strcasecmp(ShortName(name).c_str(), wanted.c_str()) == 0) {
      state.current = name;
      state.chosen = true;
      break;
    }
  }
  Py_RETURN_NONE;
}

PyObject* PrintScreenImage(PyObject* self, PyObject*) {
  TDataModulePython* dataModule = DataModuleOf(self);
  if (!dataModule) return nullptr;
  if (!HasPrinters(State().backend->PrinterNames())) {
    dataModule->ShowPythonError("Can't Find Printers");
    return PyLong_FromLong(kPrintFailed);
  }
  if (dataModule->Screen().Image().isNull()) dataModule->MakeScreenImage();
  const std::string failure = State().backend->PrintImage(CurrentPrinter(), dataModule->Screen().Image());
  if (!failure.empty()) {
    dataModule->ShowPythonError(failure);
    return PyLong_FromLong(kPrintFailed);
  }
  return PyLong_FromLong(0);
}

}  // namespace

std::string PrintImageLandscape(QPrinter& printer, const QImage& image) {
  const QPageLayout::Orientation noted = printer.pageLayout().orientation();
  printer.setPageOrientation(QPageLayout::Landscape);
  std::string failure;
  {
    QPainter painter;
    if (!painter.begin(&printer)) {
      failure = "The printer cannot start the job";
    } else {
      const QRect page(0, 0, printer.width(), printer.height());
      painter.drawImage(page, image.convertToFormat(QImage::Format_RGB32));
      if (!painter.end()) failure = "The printer cannot finish the job";
    }
  }
  printer.setPageOrientation(noted);
  return failure;
}

void SetPrinterBackend(std::unique_ptr<PrinterBackend> backend) {
  PrinterState& state = State();
  state.backend = backend ? std::move(backend) : std::make_unique<QtPrinterBackend>();
  state.current.clear();
  state.chosen = false;
}

namespace measexe {

void FillPrinterRows(ModuleRows& rows) {
  rows.Fill("GetPrinterList", GuiFunction<GetPrinterList>);
  rows.Fill("GetPrinter", GuiFunction<GetPrinter>);
  rows.Fill("SetPrinter", GuiFunction<SetPrinter>);
  rows.Fill("PrintScreenImage", GuiFunction<PrintScreenImage>);
}

}  // namespace measexe
}  // namespace tavik
