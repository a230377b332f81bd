#pragma once

namespace pyengine {

// The interpreter state of a thread that has given up the interpreter lock.
using SavedThreadState = void*;

// Gives up the interpreter lock this thread holds and returns its state.
SavedThreadState SaveThread();

// Waits for the interpreter lock and makes the saved state current again.
void RestoreThread(SavedThreadState state);

// True when this thread holds the interpreter lock (false before the engine
// is initialized).
bool HoldsInterpreterLock();

// Gives up the interpreter lock for a scope when this thread holds it, so
// script threads run while this thread waits for something else, and takes
// it back at the end of the scope.
class ReleasedInterpreter {
 public:
  ReleasedInterpreter() : state_(HoldsInterpreterLock() ? SaveThread() : nullptr) {}
  ~ReleasedInterpreter() {
    if (state_) RestoreThread(state_);
  }
  ReleasedInterpreter(const ReleasedInterpreter&) = delete;
  ReleasedInterpreter& operator=(const ReleasedInterpreter&) = delete;

 private:
  SavedThreadState state_;
};

}  // namespace pyengine
