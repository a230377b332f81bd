#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <memory>
#include <new>
#include <utility>

namespace frame {

// Runs a call into a fronted library and catches a processor fault raised
// inside it (invalid memory access, bus error, illegal instruction, integer
// division fault). False when it faulted. Faults outside such a call keep
// their usual handling.
bool RunCatchingFaults(void (*call)(void*), void* context);

template <typename Call>
bool CatchingFaults(Call&& call) {
  return RunCatchingFaults([](void* c) { (*static_cast<std::remove_reference_t<Call>*>(c))(); }, &call);
}

// Raises RuntimeError "runtime error", the report of a fault inside a
// fronted library; gives null.
PyObject* RuntimeFault();

// Releases the interpreter lock for the lifetime of the object, so that
// other Python threads run during a long library call.
class ReleasedInterpreterLock {
 public:
  ReleasedInterpreterLock() : state_(PyEval_SaveThread()) {}
  ~ReleasedInterpreterLock() { PyEval_RestoreThread(state_); }
  ReleasedInterpreterLock(const ReleasedInterpreterLock&) = delete;
  ReleasedInterpreterLock& operator=(const ReleasedInterpreterLock&) = delete;

 private:
  PyThreadState* state_;
};

// The working buffer of a text result: 1024 bytes (or the size asked for),
// starting as an empty text. Null with MemoryError set when it cannot be had.
inline constexpr size_t kTextBufferSize = 1024;
std::unique_ptr<char[]> NewTextBuffer(size_t size = kTextBufferSize);

}  // namespace frame
