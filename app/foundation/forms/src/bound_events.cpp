#include "forms/bound_events.h"

#include <exception>

#include "pyengine/thread_state.h"
#include "scripting/data_module_python.h"

namespace tavik {

void ReleaseScriptReference(pyengine::Ref& reference) {
  if (!reference) return;
  if (TDataModulePython* module = TDataModulePython::Current()) {
    PythonLock lock(*module);
    reference.Release();
  } else if (pyengine::HoldsInterpreterLock()) {
    reference.Release();
  } else {
    new pyengine::Ref(std::move(reference));
  }
}

BoundEvents::~BoundEvents() { Release(); }

std::vector<std::string> BoundEvents::Lines(const std::string& prefix, const std::string& object) const {
  std::vector<std::string> lines = ZerosFunctionLines(prefix);
  for (const GlueEvent& event : table_) {
    std::vector<std::string> block = EventFunctionLines(prefix, object, event);
    lines.insert(lines.end(), block.begin(), block.end());
  }
  return lines;
}

void BoundEvents::Bind(TDataModulePython& module, const std::string& prefix, const std::string& object) {
  PythonLock lock(module);
  for (pyengine::Ref& callable : callables_) callable.Release();
  zeros_.Release();
  try {
    module.Engine().ExecStrings(Lines(prefix, object));
  } catch (const std::exception& error) {
    module.ShowPythonError(error.what());
  }
  zeros_ = module.Engine().FindFunction("__main__", prefix + "zeros");
  for (size_t row = 0; row < table_.size(); ++row)
    callables_[row] = module.Engine().FindFunction("__main__", prefix + table_[row].name);
}

void BoundEvents::Release() {
  for (pyengine::Ref& callable : callables_) ReleaseScriptReference(callable);
  ReleaseScriptReference(zeros_);
}

}  // namespace tavik
