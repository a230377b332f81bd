#pragma once

#include <functional>

#include "scripting/shell_services.h"

namespace tavik {

// Runs the work on the GUI thread: at once when the caller is on it, else as a
// blocking queued call during which the caller gives up the interpreter lock
// (when it holds it), so the GUI thread can enter the interpreter meanwhile.
// An exception of the work reaches the caller.
void RunOnGuiThread(ShellServices& shell, const std::function<void()>& work);

}  // namespace tavik
