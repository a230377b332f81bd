#include "frame/fronted_call.h"

#include "library_guard.h"

namespace frame {
namespace {

bool Failed(PyObject* module, const CallRule& rule) {
  if (rule.faultText) {
    PyErr_SetString(PyExc_RuntimeError, rule.faultText);
  } else {
    RuntimeFault(module);
  }
  return false;
}

// The call itself, run once the lock (if any) is where the rule wants it: a
// library marked unusable is not entered.
struct GuardedEntry {
  LibraryGuard* guard;
  void (*call)(void*);
  void* context;
  CallOutcome outcome = CallOutcome::Faulted;
};

}  // namespace

bool RunFrontedCall(PyObject* module, size_t library, const CallRule& rule, void (*call)(void*), void* context) {
  LibraryGuard* guard = GuardOf(module, library);
  if (!guard) {
    PyErr_SetString(PyExc_RuntimeError, "the module fronts no such library");
    return false;
  }
  if (guard->unusable.load()) return Failed(module, rule);
  CallOutcome outcome;
  if (rule.lock == LibraryLock::Skipped) {
    outcome = RunGuardedCallFor(rule.interpreter, call, context);
  } else {
    // Inside the lock the flag is read again: a fault of the call that held
    // the lock before counts.
    GuardedEntry entry{guard, call, context};
    const CallOutcome locked = RunLockedCall(
        guard->lock, rule.interpreter,
        [](void* e) {
          auto* entry = static_cast<GuardedEntry*>(e);
          if (entry->guard->unusable.load()) return;
          entry->call(entry->context);
          entry->outcome = CallOutcome::Completed;
        },
        &entry, &guard->unusable);
    outcome = locked == CallOutcome::Completed ? entry.outcome : locked;
  }
  if (outcome == CallOutcome::Completed) return true;
  if (outcome == CallOutcome::Faulted) guard->unusable.store(true);
  return Failed(module, rule);
}

}  // namespace frame
