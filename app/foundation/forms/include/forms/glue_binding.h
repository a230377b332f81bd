#pragma once

// How every form binds itself to a script object: it runs generated script
// functions named by its prefix (its own lines, then, for forms with events,
// the array function and one function per row of its event table) and keeps
// the callables it will call.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/script_glue.h"
#include "pyengine/ref.h"

namespace tavik {

// Result of Bind and Unbind of a form whose Tag is not one of its kind's
// slots, or when no data module exists.
inline constexpr int32_t kNotAvailable = -200;

class GlueBinding {
 public:
  // The form's own script lines for a prefix and an object expression.
  using LineMaker = std::vector<std::string> (*)(const std::string& prefix, const std::string& object);

  // baseLines define the form's own functions, of which <prefix><name> is
  // kept for each of baseNames; events, when not empty, add <prefix>zeros and
  // <prefix><event> for each row.
  GlueBinding(LineMaker baseLines, std::vector<std::string> baseNames, std::vector<GlueEvent> events = {});
  // Releases the kept callables; one that cannot be released then stays
  // with the interpreter.
  ~GlueBinding();
  GlueBinding(const GlueBinding&) = delete;
  GlueBinding& operator=(const GlueBinding&) = delete;

  // On the GUI thread, in one interpreter lock section: releases the kept
  // callables, runs all lines as one script (a failure is shown on the
  // message line and binding goes on) and keeps the named functions of the
  // main module (each empty when missing). 0; kNotAvailable without a data
  // module. Called on another thread, the work is handed to the GUI thread;
  // GuiThreadUnavailable when it cannot be.
  int32_t Bind(const std::string& prefix, const std::string& object);
  // Releases every kept callable, on the GUI thread as Bind.
  void Release();

  // All lines Bind runs.
  std::vector<std::string> Lines(const std::string& prefix, const std::string& object) const;

  // The kept callable of a base name, of an event row, and the array
  // function; null when empty or out of range.
  PyObject* Function(size_t index) const { return index < baseCount_ ? kept_[index].Get() : nullptr; }
  PyObject* Event(size_t row) const { return row < events_.size() ? kept_[baseCount_ + 1 + row].Get() : nullptr; }
  PyObject* Zeros() const { return events_.empty() ? nullptr : kept_[baseCount_].Get(); }

 private:
  void ReleaseHere();

  LineMaker baseLines_;
  std::vector<std::string> keptNames_;  // base names, then "zeros" and the events when there are any
  size_t baseCount_;
  std::vector<GlueEvent> events_;
  std::vector<pyengine::Ref> kept_;
};

// Drops a kept reference: on the GUI thread inside the data module's
// interpreter lock, on a thread that holds the interpreter at once;
// otherwise the reference stays with the interpreter (which lives as long
// as the process).
void ReleaseScriptReference(pyengine::Ref& reference);

}  // namespace tavik
