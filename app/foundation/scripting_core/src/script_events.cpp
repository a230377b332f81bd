#include "pyengine/variant_conversion.h"
#include "scripting/data_module_python.h"

namespace tavik {

using pyengine::Variant;

bool TDataModulePython::CallScript(ScriptEntry entry, const std::vector<Variant>& arguments,
                                   const std::function<void(PyObject*)>& useResult) {
  if (!callables_.Has(entry)) return false;
  PythonLock lock(*this);
  try {
    pyengine::Ref tuple = pyengine::MakeArgs(arguments);
    if (!tuple) pyengine::ThrowPythonError();
    pyengine::Ref result = engine_.Call(callables_.Get(entry), tuple.Get());
    if (useResult) useResult(result.Get());
    return true;
  } catch (const std::exception& error) {
    ShowPythonError(error.what());
    return false;
  }
}

void TDataModulePython::CallWithCode(ScriptEntry entry, int code) { CallScript(entry, {Variant(int32_t(code))}); }

int TDataModulePython::CallKeyEvent(int key) {
  int result = key;
  CallScript(ScriptEntry::KeyEvent, {Variant(int32_t(key))},
             [&result](PyObject* answer) { result = pyengine::ToVariant(answer).AsInteger(); });
  return result;
}

void TDataModulePython::CallActiveEvent(int code) { CallWithCode(ScriptEntry::ActiveEvent, code); }
void TDataModulePython::CallModeUserEvent(int code) { CallWithCode(ScriptEntry::ModeUserEvent, code); }
void TDataModulePython::CallMacroUserEvent(int code) { CallWithCode(ScriptEntry::MacroUserEvent, code); }
void TDataModulePython::CallRemoteUserEvent(int code) { CallWithCode(ScriptEntry::RemoteUserEvent, code); }
void TDataModulePython::CallRemoteUsbUserEvent(int code) { CallWithCode(ScriptEntry::RemoteUsbUserEvent, code); }
void TDataModulePython::CallSaveConfig() { CallScript(ScriptEntry::SaveConfig, {Variant("")}); }
void TDataModulePython::CallViewActivate() { CallScript(ScriptEntry::ViewActivate, {}); }
void TDataModulePython::CallStopThreads() { CallScript(ScriptEntry::StopThreads, {}); }
void TDataModulePython::CallStartThreads() { CallScript(ScriptEntry::StartThreads, {}); }

bool TDataModulePython::CallCheckTemperature(double& temperature, uint16_t& status) {
  temperature = -273.0;
  status = 0;
  bool flag = false;
  CallScript(ScriptEntry::CheckTemperature, {}, [&](PyObject* answer) {
    // All three items convert before any result changes, so a failure keeps
    // the defaults.
    Variant items = pyengine::ToVariant(answer);
    bool valid = items.Item(0).AsBool();
    double degrees = items.Item(1).AsDouble();
    int32_t word = items.Item(2).AsInteger();
    flag = valid;
    temperature = degrees;
    status = uint16_t(word);
  });
  return flag;
}

}  // namespace tavik
