#include "pyengine/ref.h"

namespace pyengine {

Ref Ref::Borrow(PyObject* object) {
  Py_XINCREF(object);
  return Ref(object);
}

Ref& Ref::operator=(Ref&& other) noexcept {
  if (this != &other) {
    Release();
    object_ = other.object_;
    other.object_ = nullptr;
  }
  return *this;
}

void Ref::Release() {
  PyObject* object = object_;
  object_ = nullptr;
  Py_XDECREF(object);
}

}  // namespace pyengine
