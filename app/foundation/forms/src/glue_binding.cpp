/*
 * Defines script functions in the interpreter's __main__ module and keeps references to them for
 * later calls. The constructor fixes the names, Bind runs the generated lines and looks each name
 * up, and Release or the destructor gives the references back. Bind and Release hand work on live
 * references to the GUI thread while the module exists.
 */
#include "forms/glue_binding.h"

#include <algorithm>
#include <exception>

#include "pyengine/thread_state.h"
#include "scripting/data_module_python.h"

namespace tavik {

// Dropping a reference needs the interpreter lock, so the lock is taken on the GUI thread, or used
// if this thread already holds it.
void ReleaseScriptReference(pyengine::Ref& reference) {
  if (!reference) return;
  TDataModulePython* module = TDataModulePython::Current();
  if (module && module->Gui().OnGuiThread()) {
    PythonLock lock(*module);
    reference.Release();
  } else if (pyengine::HoldsInterpreterLock()) {
    reference.Release();
  } else {
    // The reference moves to a heap object that is not deleted, so no count changes without the
    // lock.
    new pyengine::Ref(std::move(reference));
  }
}

// Slots follow this name order: base names, then zeros, then events. With two base names, zeros is
// slot 2 and the first event slot 3. Without events there is no zeros slot. baseCount_ reads
// keptNames_, which must therefore be declared before it.
GlueBinding::GlueBinding(LineMaker baseLines, std::vector<std::string> baseNames, std::vector<GlueEvent> events)
    : baseLines_(baseLines), keptNames_(std::move(baseNames)), baseCount_(keptNames_.size()), events_(std::move(events)) {
  if (!events_.empty()) {
    keptNames_.push_back("zeros");
    for (const GlueEvent& event : events_) keptNames_.push_back(event.name);
  }
  kept_.resize(keptNames_.size());
}

GlueBinding::~GlueBinding() {
  // RunOrThrow can throw, and an exception leaving a destructor would terminate the program.
  try {
    Release();
  } catch (const std::exception&) {
    // No GUI thread to take the work: the references stay with the interpreter.
    for (pyengine::Ref& callable : kept_)
      if (callable) new pyengine::Ref(std::move(callable));
  }
}

std::vector<std::string> GlueBinding::Lines(const std::string& prefix, const std::string& object) const {
  std::vector<std::string> lines = baseLines_(prefix, object);
  if (events_.empty()) return lines;
  std::vector<std::string> zeros = ZerosFunctionLines(prefix);
  lines.insert(lines.end(), zeros.begin(), zeros.end());
  for (const GlueEvent& event : events_) {
    std::vector<std::string> block = EventFunctionLines(prefix, object, event);
    lines.insert(lines.end(), block.begin(), block.end());
  }
  return lines;
}

int32_t GlueBinding::Bind(const std::string& prefix, const std::string& object) {
  TDataModulePython* module = TDataModulePython::Current();
  if (!module) return kNotAvailable;
  module->Gui().RunOrThrow([&] {
    // Taken inside the lambda, so the lock belongs to the thread that runs the script.
    PythonLock lock(*module);
    for (pyengine::Ref& callable : kept_) callable.Release();
    try {
      module->Engine().ExecStrings(Lines(prefix, object));
    } catch (const std::exception& error) {
      // The error is shown and the lookup below still runs, so a result of 0 does not prove that
      // each function was found.
      module->ShowPythonError(error.what());
    }
    for (size_t i = 0; i < keptNames_.size(); ++i)
      kept_[i] = module->Engine().FindFunction("__main__", prefix + keptNames_[i]);
  });
  return 0;
}

void GlueBinding::ReleaseHere() {
  for (pyengine::Ref& callable : kept_) ReleaseScriptReference(callable);
}

void GlueBinding::Release() {
  // With nothing held, the call returns without needing the GUI thread.
  if (std::none_of(kept_.begin(), kept_.end(), [](const pyengine::Ref& callable) { return bool(callable); })) return;
  TDataModulePython* module = TDataModulePython::Current();
  if (module && !module->Gui().OnGuiThread()) {
    module->Gui().RunOrThrow([this] { ReleaseHere(); });
  } else {
    ReleaseHere();
  }
}

}  // namespace tavik
