#include "scripting/gui_thread.h"

#include <exception>

#include "pyengine/thread_state.h"

namespace tavik {

void RunOnGuiThread(ShellServices& shell, const std::function<void()>& work) {
  if (shell.IsGuiThread()) {
    work();
    return;
  }
  std::exception_ptr failure;
  {
    pyengine::ReleasedInterpreter released;
    shell.InvokeOnGuiThread([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
    });
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tavik
