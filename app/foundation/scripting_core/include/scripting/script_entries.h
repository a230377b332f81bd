#pragma once

#include <array>
#include <cstddef>

#include "pyengine/ref.h"

namespace tavik {

// The script functions the application calls.
enum class ScriptEntry : size_t {
  KeyEvent,
  ActiveEvent,
  ModeUserEvent,
  MacroUserEvent,
  RemoteUserEvent,
  RemoteUsbUserEvent,
  SaveConfig,
  CheckTemperature,
  ViewActivate,
  StopThreads,
  StartThreads,
  Terminate,
  StackTrace,
};
inline constexpr size_t kScriptEntryCount = 13;

struct ScriptEntryRow {
  ScriptEntry entry;
  const char* module;
  const char* name;
};

// Every entry with its module and name; the "calledbyexe" entries in the
// order in which the start-up looks them up.
extern const std::array<ScriptEntryRow, kScriptEntryCount> kScriptEntries;

// The kept references to the script functions, each empty or one callable.
// Every member needs the interpreter lock.
class KeptCallables {
 public:
  // Keeps a callable (or empty), releasing the one kept before.
  void Keep(ScriptEntry entry, pyengine::Ref callable);
  // The kept callable, null when empty.
  PyObject* Get(ScriptEntry entry) const { return slots_[size_t(entry)].Get(); }
  bool Has(ScriptEntry entry) const { return bool(slots_[size_t(entry)]); }
  void Release(ScriptEntry entry) { slots_[size_t(entry)].Release(); }
  void ReleaseAll();

 private:
  std::array<pyengine::Ref, kScriptEntryCount> slots_;
};

}  // namespace tavik
