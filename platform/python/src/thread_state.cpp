#include "pyengine/thread_state.h"

#include "pyengine/ref.h"

namespace pyengine {

SavedThreadState SaveThread() { return PyEval_SaveThread(); }

void RestoreThread(SavedThreadState state) {
  PyEval_RestoreThread(static_cast<PyThreadState*>(state));
}

bool HoldsInterpreterLock() { return Py_IsInitialized() && PyGILState_Check() == 1; }

}  // namespace pyengine
