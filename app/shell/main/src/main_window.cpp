#include "shell/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QSessionManager>

#include "forms/unit_input.h"
#include "forms/unit_view.h"
#include "scripting/data_module_python.h"
#include "win/clock.h"

namespace tavik {

namespace {
constexpr int kClockInterval = 1000;
constexpr int kAnimationInterval = 100;
}  // namespace

TForm1::TForm1(AppShell& shell) : shell_(shell), palette_(ui::CreateAppPalette()) {
  setWindowTitle("Form1");
  BuildControls();
  PlaceOnScreen();
  handle_ = win::CreateWindowHandle("Form1", [this](const win::MSG& msg) { HandleMessage(msg); });
  shell_.SetMainWindow(this);
  qApp->installEventFilter(this);
  // The desktop's request to end the session stands for the system's query
  // at log-off or shut-down; a refused close query cancels it, and the
  // scripts' threads then start again.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
    if (QueryEndSession()) return;
    manager.cancel();
    EndSession(false);
  });

  const uint32_t now = win::timeGetTime();
  overflowShownAt_ = digitalGainOverflowShownAt_ = now;
  acquisition_.lastAnimation = analysis_.lastAnimation = now;
  abortHintShownAt_ = now;
  Timer1 = new QTimer(this);
  Timer1->setInterval(kClockInterval);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer2 = new QTimer(this);
  Timer2->setInterval(kAnimationInterval);
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
  Timer1->start();
  Timer2->start();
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
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  ui::TForm::closeEvent(event);
  // The message loop runs until the main window closes.
  if (event->isAccepted()) QCoreApplication::quit();
}

bool TForm1::FormCloseQuery() {
  const int objects = automationObjects_ ? automationObjects_() : 0;
  if (objects > 0) {
    ShowPythonError(objects == 1 ? std::string("One object is currently dependent upon this COM server")
                                 : std::to_string(objects) + " objects are currently dependent upon this COM server");
    return false;
  }
  if (TDataModulePython* module = Module()) module->CallSaveConfig();
  return true;
}

bool TForm1::QueryEndSession() {
  const bool mayEnd = FormCloseQuery();
  if (TDataModulePython* module = Module()) module->CallStopThreads();
  shutdownPending_ = true;
  return mayEnd;
}

void TForm1::EndSession(bool ending) {
  if (!ending && shutdownPending_) {
    if (TDataModulePython* module = Module()) module->CallStartThreads();
  }
  shutdownPending_ = false;
}

void TForm1::FormClick() {
  QWidget* panel = luxFrontPanel_ ? frontPanelLux_ : frontPanel_;
  if (!panel) return;
  panel->setVisible(panel->isHidden());
}

bool TForm1::IsClickTarget(QObject* object) const {
  if (object == this) return true;
  const QObject* targets[] = {PanelLogo, ImageLogo, LabelProduct, LabelTime, LabelOverDG, LabelOver, LabelUncal,
                              LabelInput, LabelState, PanelProgress, ProgressBar1, ProgressBar2};
  for (const QObject* target : targets)
    if (object == target) return true;
  return false;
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
