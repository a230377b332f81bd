#pragma once

#define PY_SSIZE_T_CLEAN
// Qt defines "slots" as a keyword macro, which Python's headers use as a name.
#pragma push_macro("slots")
#undef slots
#include <Python.h>
#pragma pop_macro("slots")

namespace pyengine {

// One owned reference to a Python object, released when the holder goes.
// Every operation that touches the reference count needs the interpreter lock.
class Ref {
 public:
  Ref() = default;
  // Takes over a new reference (the result of a Python call); null is empty.
  static Ref Steal(PyObject* object) { return Ref(object); }
  // Adds a reference to a borrowed object.
  static Ref Borrow(PyObject* object);

  Ref(Ref&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  Ref& operator=(Ref&& other) noexcept;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Release(); }

  // Drops the reference (the count goes down by one) and leaves the holder empty.
  void Release();

  PyObject* Get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit Ref(PyObject* object) : object_(object) {}
  PyObject* object_ = nullptr;
};

}  // namespace pyengine
