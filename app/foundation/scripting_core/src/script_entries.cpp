#include "scripting/script_entries.h"

namespace tavik {

const std::array<ScriptEntryRow, kScriptEntryCount> kScriptEntries = {{
    {ScriptEntry::KeyEvent, "calledbyexe", "KeyEvent"},
    {ScriptEntry::ActiveEvent, "calledbyexe", "ActiveEvent"},
    {ScriptEntry::ModeUserEvent, "calledbyexe", "ModeUserEvent"},
    {ScriptEntry::MacroUserEvent, "calledbyexe", "MacroUserEvent"},
    {ScriptEntry::RemoteUserEvent, "calledbyexe", "RemoteUserEvent"},
    {ScriptEntry::RemoteUsbUserEvent, "calledbyexe", "RemoteUsbUserEvent"},
    {ScriptEntry::SaveConfig, "calledbyexe", "SaveConfig"},
    {ScriptEntry::CheckTemperature, "calledbyexe", "CheckTemperature"},
    {ScriptEntry::ViewActivate, "calledbyexe", "ViewActivate"},
    {ScriptEntry::StopThreads, "calledbyexe", "StopThreads"},
    {ScriptEntry::StartThreads, "calledbyexe", "StartThreads"},
    {ScriptEntry::Terminate, "calledbyexe", "Terminate"},
    {ScriptEntry::StackTrace, "stacktrace", "StackTrace"},
}};

void KeptCallables::Keep(ScriptEntry entry, pyengine::Ref callable) {
  slots_[size_t(entry)] = std::move(callable);
}

void KeptCallables::ReleaseAll() {
  for (pyengine::Ref& slot : slots_) slot.Release();
}

}  // namespace tavik
