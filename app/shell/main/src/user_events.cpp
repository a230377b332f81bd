// The application events of the main window: the handlers of WM_USER to
// WM_USER + 5, the dispatch by event class and the keyboard's Return and
// Escape in keyboard-event mode.

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <exception>

#include "forms/unit_input.h"
#include "scripting/data_module_python.h"
#include "shell/main_window.h"
#include "tavik/key_codes.h"

namespace tavik {

void TForm1::HandleMessage(const win::MSG& msg) {
  UserEvent event{msg.message, int32_t(msg.wParam), int32_t(msg.lParam), 0};
  try {
    switch (msg.message) {
      case win::WM_USER:
        HandleKeyMessage(event);
        break;
      case win::WM_USER + 1:
        // Knob steps that piled up while the script handled this one are
        // dropped, not added up.
        SafeDispatchUserEvent(event);
        win::RemoveMessages(handle_, win::WM_USER + 1);
        break;
      case win::WM_USER + 2:
      case win::WM_USER + 3:
      case win::WM_USER + 4:
      case win::WM_USER + 5:
        SafeDispatchUserEvent(event);
        break;
      default:
        break;
    }
  } catch (...) {
    // Nothing may leave into the event loop.
    HandleException();
  }
}

void TForm1::HandleKeyMessage(UserEvent event) {
  if (event.eventClass == kEventClassKey) {
    switch (event.value) {
      case KEY_ENT:
        if (keyboardEventMode_) {
          SynthesizeKey(Qt::Key_Return, KEY_ENT);
        } else {
          SafeDispatchUserEvent(event);
        }
        return;
      case KEY_ESC:
        if (keyboardEventMode_) {
          SynthesizeKey(Qt::Key_Escape, KEY_ESC);
        } else {
          SafeDispatchUserEvent(event);
        }
        event.value = KEY_ESC_HELP;
        event.result = 0;
        SafeDispatchUserEvent(event);
        return;
      case KEY_ENT_DIRECT:
        event.value = KEY_ENT;
        SafeDispatchUserEvent(event);
        return;
      case KEY_ESC_DIRECT:
        event.value = KEY_ESC;
        SafeDispatchUserEvent(event);
        return;
      default:
        break;
    }
  }
  SafeDispatchUserEvent(event);
}

int TForm1::SafeDispatchUserEvent(UserEvent& event) {
  try {
    DispatchUserEvent(event);
  } catch (const std::exception& error) {
    event.result = kEventHandlingFailed;
    lastResult_ = event.result;
    ShowPythonError(error.what());
  }
  return event.result;
}

int TForm1::DispatchUserEvent(UserEvent& event) {
  event.result = 0;
  lastResult_ = 0;
  TDataModulePython* module = Module();
  switch (event.eventClass) {
    case kEventClassStatus:
      UpdateAcquisitionProgress(uint32_t(event.value));
      if (module) module->CallActiveEvent(event.value & 0xFFFF);
      break;
    case kEventClassKey:
      DispatchKey(event);
      break;
    case kEventClassMessageLine:
      DispatchMessageLine(event.value & 0xFFFF);
      break;
    case kEventClassMode:
      if (module) module->CallModeUserEvent(event.value);
      break;
    case kEventClassMacro:
      if (module) module->CallMacroUserEvent(event.value);
      break;
    case kEventClassRemote:
      if (module) module->CallRemoteUserEvent(event.value);
      break;
    case kEventClassRemoteUsb:
      if (module) module->CallRemoteUsbUserEvent(event.value);
      break;
    default:
      break;
  }
  return event.result;
}

void TForm1::DispatchKey(UserEvent& event) {
  TDataModulePython* module = Module();
  if (shell_.PanelLock()) {
    // A locked panel passes only the key that unlocks it, and that one
    // does not reach the script.
    if (event.value == KEY_BS && module) module->SetPanelLockState(false);
    return;
  }
  if (TFormInput* statusLine = shell_.StatusLine()) {
    // Any key clears a shown error or message.
    ShowStatusOrMeasureLabel();
    statusLine->PanelError->Hide();
  }
  if (event.value != 0 && module) event.value = module->CallKeyEvent(event.value);
}

void TForm1::ShowStatusOrMeasureLabel() {
  TFormInput* statusLine = shell_.StatusLine();
  if (!statusLine->LabelStatus->Caption().empty()) {
    statusLine->LabelStatus->Show();
  } else {
    statusLine->LabelModeMeasure->Show();
  }
}

void TForm1::DispatchMessageLine(int request) {
  TFormInput* statusLine = shell_.StatusLine();
  if (!statusLine) return;
  ui::TPanel* panel = statusLine->PanelError;
  switch (request) {
    case kShowErrorText:
    case kShowMessageText: {
      const bool error = request == kShowErrorText;
      panel->SetCaption(Framed(error ? shell_.ErrorText() : shell_.MessageText()));
      panel->SetColor(error ? ui::clRed : ui::clBlue);
      panel->Show();
      statusLine->LabelModeMeasure->Hide();
      statusLine->LabelStatus->Hide();
      break;
    }
    case kHideMessage:
    case kHideBlueMessage:
      if (!panel->Visible() || (request == kHideBlueMessage && panel->Color() != ui::clBlue)) break;
      ShowStatusOrMeasureLabel();
      panel->Hide();
      break;
    default:
      break;
  }
}

void TForm1::SynthesizeKey(int qtKey, int32_t key) {
  if (QWidget* focus = QApplication::focusWidget()) {
    QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, qtKey, Qt::NoModifier));
    QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, qtKey, Qt::NoModifier));
    return;
  }
  // No widget has the focus: the key takes the way the keystroke would have
  // taken, after the events already queued.
  QPointer<TForm1> self(this);
  shell_.PostToGuiThread([self, key] {
    if (self) self->DispatchShortcut(key);
  });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // Taken here, so that a press that a child passes on to its parent
  // toggles once.
  if (event->type() == QEvent::MouseButtonPress && IsClickTarget(watched)) {
    FormClick();
    return true;
  }
  // A dialog in front keeps its own Return and Escape (a synthesized one
  // included), as a system dialog would.
  if (keyboardEventMode_ && event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      !QApplication::activeModalWidget()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      DispatchShortcut(KEY_ENT);
      return true;
    }
    if (key == Qt::Key_Escape) {
      DispatchShortcut(KEY_ESC);
      return true;
    }
  }
  return ui::TForm::eventFilter(watched, event);
}

void TForm1::DispatchShortcut(int32_t key) {
  UserEvent event{win::WM_USER, kEventClassKey, key, 0};
  try {
    DispatchUserEvent(event);
  } catch (...) {
    HandleException();
  }
}

}  // namespace tavik
