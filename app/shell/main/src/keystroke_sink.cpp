#include "shell/keystroke_sink.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "shell/app_shell.h"

namespace tavik {

std::optional<QtKeystroke> QtKeyOf(const win::Keystroke& keystroke) {
  const win::UINT vk = keystroke.virtualKey;
  if (vk >= win::VK_NUMPAD0 && vk <= win::VK_NUMPAD0 + 9)
    return QtKeystroke{Qt::Key_0 + int(vk - win::VK_NUMPAD0), Qt::KeypadModifier};
  switch (vk) {
    case win::VK_BACK: return QtKeystroke{Qt::Key_Backspace, Qt::NoModifier};
    case win::VK_TAB: return QtKeystroke{Qt::Key_Tab, Qt::NoModifier};
    case win::VK_RETURN: return QtKeystroke{Qt::Key_Return, Qt::NoModifier};
    case win::VK_ESCAPE: return QtKeystroke{Qt::Key_Escape, Qt::NoModifier};
    case win::VK_SPACE: return QtKeystroke{Qt::Key_Space, Qt::NoModifier};
    case win::VK_PRIOR: return QtKeystroke{Qt::Key_PageUp, Qt::NoModifier};
    case win::VK_NEXT: return QtKeystroke{Qt::Key_PageDown, Qt::NoModifier};
    case win::VK_LEFT: return QtKeystroke{Qt::Key_Left, Qt::NoModifier};
    case win::VK_UP: return QtKeystroke{Qt::Key_Up, Qt::NoModifier};
    case win::VK_RIGHT: return QtKeystroke{Qt::Key_Right, Qt::NoModifier};
    case win::VK_DOWN: return QtKeystroke{Qt::Key_Down, Qt::NoModifier};
    case win::VK_SUBTRACT: return QtKeystroke{Qt::Key_Minus, Qt::KeypadModifier};
    case win::VK_DECIMAL: return QtKeystroke{Qt::Key_Period, Qt::KeypadModifier};
    case win::VK_F6: return QtKeystroke{Qt::Key_F6, Qt::NoModifier};
    default: return std::nullopt;
  }
}

void InstallKeystrokeSink(AppShell& shell) {
  win::SetKeystrokeSink([&shell](const win::Keystroke& keystroke) {
    const std::optional<QtKeystroke> key = QtKeyOf(keystroke);
    if (!key) return false;
    shell.PostToGuiThread([key = *key] {
      QWidget* focus = QApplication::focusWidget();
      if (!focus) return;
      QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, key.key, key.modifiers));
      QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, key.key, key.modifiers));
    });
    return true;
  });
}

void RemoveKeystrokeSink() { win::SetKeystrokeSink({}); }

}  // namespace tavik
