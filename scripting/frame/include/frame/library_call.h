#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace frame {

// Whether a guarded library call keeps the interpreter lock or lets other
// Python threads run meanwhile.
enum class Interpreter { Held, Released };

// Runs one raw call into a fronted library and catches a processor fault
// raised inside it (invalid memory access, bus error, illegal instruction,
// integer division fault, stack overflow). False when it faulted.
//
// A fault leaves the call by a jump that runs no destructor, so only the raw
// C call stands inside: the caller's floating-point environment (x87 control
// word and MXCSR) is saved before and restored after it, and with
// Interpreter::Released the interpreter lock is given up before and taken
// back after it, both outside the part a fault jumps out of. The call itself
// must own nothing with a destructor, and the library must hold none of its
// locks while it reads or writes the caller's memory (it copies in or out
// first), so a fault there leaves no lock held. A fault signal
// sent by another process or thread (kill) is not a fault of the call and
// keeps its usual handling, as do faults outside such a call.
bool RunGuardedCall(Interpreter interpreter, void (*call)(void*), void* context);

template <typename Call>
bool GuardedCall(Call&& call, Interpreter interpreter = Interpreter::Held) {
  return RunGuardedCall(
      interpreter, [](void* c) { (*static_cast<std::remove_reference_t<Call>*>(c))(); }, &call);
}

// Raises RuntimeError "runtime error", the report of a fault inside a
// fronted library; gives null.
PyObject* RuntimeFault();

// The working buffer of a text result: 1024 bytes (or the size asked for),
// starting as an empty text. Null with MemoryError set when it cannot be had.
inline constexpr size_t kTextBufferSize = 1024;
std::unique_ptr<char[]> NewTextBuffer(size_t size = kTextBufferSize);

}  // namespace frame
