#pragma once

// The script functions a derived form binds on top of the base view form's:
// the array function and one event function per row of the form's event
// table, kept as callables by row.

#include <cstddef>
#include <string>
#include <vector>

#include "forms/script_glue.h"
#include "pyengine/ref.h"

namespace tavik {

class TDataModulePython;

class BoundEvents {
 public:
  explicit BoundEvents(std::vector<GlueEvent> table) : table_(std::move(table)), callables_(table_.size()) {}
  ~BoundEvents();
  BoundEvents(const BoundEvents&) = delete;
  BoundEvents& operator=(const BoundEvents&) = delete;

  // Inside the interpreter lock: releases the kept callables, runs the array
  // function's lines and every event's lines as one script (a failure is
  // shown on the message line and binding goes on), then keeps
  // <prefix>zeros and <prefix><event> of the main module (each empty when
  // missing).
  void Bind(TDataModulePython& module, const std::string& prefix, const std::string& object);
  // Releases every kept callable.
  void Release();

  // The kept callable of a table row (null when empty or out of range) and
  // the array function.
  PyObject* Callable(size_t row) const { return row < callables_.size() ? callables_[row].Get() : nullptr; }
  PyObject* Zeros() const { return zeros_.Get(); }

  // All lines Bind runs.
  std::vector<std::string> Lines(const std::string& prefix, const std::string& object) const;

 private:
  std::vector<GlueEvent> table_;
  std::vector<pyengine::Ref> callables_;
  pyengine::Ref zeros_;
};

// Drops a kept reference: inside the data module's interpreter lock when one
// exists, else at once when this thread holds the interpreter; otherwise the
// reference stays with the interpreter (which lives as long as the process).
void ReleaseScriptReference(pyengine::Ref& reference);

}  // namespace tavik
