#pragma once

// Keystrokes that the front panel's receive thread synthesizes when it finds
// no main window: Qt key events for the widget that has the focus.

#include <optional>

#include <Qt>

#include "win/keystroke.h"

namespace tavik {

class AppShell;

struct QtKeystroke {
  int key;
  Qt::KeyboardModifiers modifiers;
};

// The Qt key of a keystroke; none for a key it does not know.
std::optional<QtKeystroke> QtKeyOf(const win::Keystroke& keystroke);

// Installs the sink: from any thread, a known key becomes a press and a
// release for the focus widget on the GUI thread. RemoveKeystrokeSink takes
// it away again.
void InstallKeystrokeSink(AppShell& shell);
void RemoveKeystrokeSink();

}  // namespace tavik
