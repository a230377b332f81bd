// A module of the tests' own made by the frame with its own error class and
// fault text: its methods fault on purpose or hold the module's lock, so the
// tests see what a computing module's script sees.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "frame/library_call.h"
#include "frame/module.h"

namespace {

constexpr frame::ModuleSpec kSpec{"frameFaultProbe", nullptr, 0, "frameFault.error", "Runtime error"};

int* volatile unmapped = reinterpret_cast<int*>(uintptr_t{16});

// A call that faults, under the module's lock with the interpreter held or released.
template <frame::Interpreter interpreter>
PyObject* Fault(PyObject* self, PyObject*) {
  if (!frame::ModuleLockedCall([] { *unmapped = 1; }, interpreter)) return frame::RuntimeFault(self);
  Py_RETURN_NONE;
}

// A locked call that lasts until the test lets it end.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;
  int arrivals = 0;
};
Gate gate;

bool WaitFor(std::unique_lock<std::mutex>& lock, bool& flag) {
  return gate.changed.wait_for(lock, std::chrono::seconds(30), [&] { return flag; });
}

// Holds the module's lock, without the interpreter, until release().
PyObject* LockedWait(PyObject* self, PyObject*) {
  bool released = false;
  if (!frame::ModuleLockedCall(
          [&] {
            std::unique_lock<std::mutex> lock(gate.mutex);
            gate.entered = true;
            gate.changed.notify_all();
            released = WaitFor(lock, gate.released);
          },
          frame::Interpreter::Released)) {
    return frame::RuntimeFault(self);
  }
  return PyBool_FromLong(released);
}

// Waits (without the interpreter) until LockedWait holds the lock.
PyObject* AwaitEntered(PyObject*, PyObject*) {
  bool entered = false;
  Py_BEGIN_ALLOW_THREADS
  std::unique_lock<std::mutex> lock(gate.mutex);
  entered = WaitFor(lock, gate.entered);
  Py_END_ALLOW_THREADS
  return PyBool_FromLong(entered);
}

PyObject* Release(PyObject*, PyObject*) {
  {
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.released = true;
  }
  gate.changed.notify_all();
  Py_RETURN_NONE;
}

// Counts its arrival, then runs a call under the lock with the interpreter held.
PyObject* HeldCall(PyObject* self, PyObject*) {
  {
    std::lock_guard<std::mutex> lock(gate.mutex);
    ++gate.arrivals;
  }
  bool hadInterpreter = false;
  if (!frame::ModuleLockedCall([&] { hadInterpreter = PyGILState_Check() != 0; })) return frame::RuntimeFault(self);
  return PyBool_FromLong(hadInterpreter);
}

PyObject* Arrivals(PyObject*, PyObject*) {
  std::lock_guard<std::mutex> lock(gate.mutex);
  return PyLong_FromLong(gate.arrivals);
}

// The methods in registration order: X(name, doc, handler).
#define FRAME_FAULT_PROBE_METHODS(X) \
  X("fault", "faults with the interpreter held", Fault<frame::Interpreter::Held>) \
  X("faultReleased", "faults with the interpreter released", Fault<frame::Interpreter::Released>) \
  X("lockedWait", "holds the module lock until release()", LockedWait) \
  X("awaitEntered", "waits until lockedWait holds the lock", AwaitEntered) \
  X("release", "lets lockedWait end", Release) \
  X("heldCall", "a call under the module lock with the interpreter held", HeldCall) \
  X("arrivals", "how many heldCall calls have begun", Arrivals)

PyMethodDef kMethods[] = TAVIK_FRAME_METHODS(FRAME_FAULT_PROBE_METHODS);

}  // namespace

TAVIK_FRAME_MODULE(frameFaultProbe, kMethods, kSpec)
