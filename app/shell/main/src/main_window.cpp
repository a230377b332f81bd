#include "shell/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMoveEvent>

#include "forms/unit_input.h"
#include "forms/unit_view.h"
#include "scripting/data_module_python.h"

namespace tavik {

TForm1::TForm1(AppShell& shell) : shell_(shell), palette_(ui::CreateAppPalette()) {
  setWindowTitle("Form1");
  SetClientSize(650, 32);
  handle_ = win::CreateWindowHandle("Form1", [this](const win::MSG& msg) { HandleMessage(msg); });
  shell_.SetMainWindow(this);
  qApp->installEventFilter(this);
}

TForm1::~TForm1() {
  qApp->removeEventFilter(this);
  if (shell_.MainWindow() == this) shell_.SetMainWindow(nullptr);
  win::DestroyWindowHandle(handle_);
}

TDataModulePython* TForm1::Module() const { return TDataModulePython::Current(); }

std::string TForm1::Framed(const std::string& text) {
  std::string framed;
  framed.reserve(text.size() + 2);
  framed += ' ';
  framed += text;
  framed += ' ';
  return framed;
}

bool TForm1::event(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange) {
    if (TDataModulePython* module = Module()) {
      for (int tag = FormTable::kFirstTag; tag <= FormTable::kLastViewTag; ++tag)
        if (TFormView* view = module->Forms().FormAs<TFormView>(tag)) view->PaletteChanged();
    }
  }
  return ui::TForm::event(event);
}

void TForm1::moveEvent(QMoveEvent* event) {
  ui::TForm::moveEvent(event);
  if (TDataModulePython* module = Module()) module->FollowMainWindow();
}

void TForm1::closeEvent(QCloseEvent* event) {
  ui::TForm::closeEvent(event);
  // The message loop runs until the main window closes.
  if (event->isAccepted()) QCoreApplication::quit();
}

void TForm1::HandleException() {
  TFormInput* statusLine = shell_.StatusLine();
  if (!statusLine) return;
  statusLine->PanelError->SetCaption(Framed(shell_.ErrorText()));
  statusLine->PanelError->Show();
  statusLine->LabelModeMeasure->Hide();
  statusLine->LabelStatus->Hide();
}

}  // namespace tavik
