#pragma once

// Lets messages posted to windows of the Qt GUI thread (from any thread) be
// handled by that thread's event loop.

namespace tavik::ui {

// Installs, for the calling thread (the one running the Qt event loop), a wake
// callback that queues one DispatchMessages run on that thread's loop.
void InstallGuiWake();
// Removes it again.
void RemoveGuiWake();

}  // namespace tavik::ui
