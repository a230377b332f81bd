#include "pyengine/output_sink.h"

#include <vector>

#include "pyengine/errors.h"
#include "pyengine/text.h"

namespace pyengine {
namespace {

struct Writer {
  PyObject_HEAD
  std::string* pending;  // text after the last line end
  OutputSink* sink;
};

// Passes lines outside the writer's own state, so a sink may release the
// interpreter lock without another writer call seeing a half-updated buffer.
PyObject* Deliver(Writer* writer, std::vector<std::string> lines) {
  OutputSink sink = *writer->sink;
  try {
    for (const std::string& line : lines) sink(line);
  } catch (const std::exception& error) {
    PyErr_SetString(PyExc_RuntimeError, error.what());
    return nullptr;
  } catch (...) {
    PyErr_SetString(PyExc_RuntimeError, "script output sink failed");
    return nullptr;
  }
  Py_RETURN_NONE;
}

PyObject* Write(PyObject* self, PyObject* text) {
  auto* writer = reinterpret_cast<Writer*>(self);
  if (!PyUnicode_Check(text)) {
    PyErr_Format(PyExc_TypeError, "write() argument must be str, not %s", Py_TYPE(text)->tp_name);
    return nullptr;
  }
  std::optional<std::string> bytes = StrToLatin1(text);
  if (!bytes) return nullptr;
  std::vector<std::string> lines;
  std::string& pending = *writer->pending;
  for (char c : *bytes) {
    if (c == '\n') {
      lines.push_back(std::move(pending));
      pending.clear();
    } else {
      pending.push_back(c);
    }
  }
  Ref done = Ref::Steal(Deliver(writer, std::move(lines)));
  if (!done) return nullptr;
  return PyLong_FromSsize_t(PyUnicode_GET_LENGTH(text));
}

PyObject* Flush(PyObject* self, PyObject*) {
  auto* writer = reinterpret_cast<Writer*>(self);
  std::vector<std::string> lines;
  if (!writer->pending->empty()) {
    lines.push_back(std::move(*writer->pending));
    writer->pending->clear();
  }
  return Deliver(writer, std::move(lines));
}

PyObject* IsAtty(PyObject*, PyObject*) { Py_RETURN_FALSE; }
PyObject* Writable(PyObject*, PyObject*) { Py_RETURN_TRUE; }

void Dealloc(PyObject* self) {
  auto* writer = reinterpret_cast<Writer*>(self);
  delete writer->pending;
  delete writer->sink;
  PyTypeObject* type = Py_TYPE(self);
  type->tp_free(self);
  Py_DECREF(type);
}

PyMethodDef kWriterMethods[] = {
    {"write", Write, METH_O, "write(text): collect text, pass on complete lines"},
    {"flush", Flush, METH_NOARGS, "flush(): pass on an unfinished line"},
    {"isatty", IsAtty, METH_NOARGS, "isatty() -> False"},
    {"writable", Writable, METH_NOARGS, "writable() -> True"},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot kWriterSlots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(Dealloc)},
    {Py_tp_methods, kWriterMethods},
    {0, nullptr},
};

PyType_Spec kWriterSpec = {
    "pyengine.OutputWriter", sizeof(Writer), 0, Py_TPFLAGS_DEFAULT, kWriterSlots,
};

}  // namespace

Ref MakeOutputWriter(OutputSink sink) {
  Ref type = Ref::Steal(PyType_FromSpec(&kWriterSpec));
  if (!type) ThrowPythonError();
  auto* typeObject = reinterpret_cast<PyTypeObject*>(type.Get());
  Ref object = Ref::Steal(typeObject->tp_alloc(typeObject, 0));
  if (!object) ThrowPythonError();
  auto* writer = reinterpret_cast<Writer*>(object.Get());
  writer->pending = new std::string;
  writer->sink = new OutputSink(std::move(sink));
  return object;
}

}  // namespace pyengine
