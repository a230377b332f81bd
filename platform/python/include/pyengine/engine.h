#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "pyengine/errors.h"
#include "pyengine/output_sink.h"
#include "pyengine/ref.h"
#include "pyengine/variant.h"

namespace pyengine {

// A module the application defines for its scripts, importable by name.
// Function names and documentation are string literals (they must outlive
// the interpreter).
struct ModuleDefinition {
  std::string name;
  std::vector<PyMethodDef> functions;                    // without a closing row
  std::vector<std::pair<std::string, long>> constants;  // added in this order
};

// The embedded interpreter: Debian's CPython with NumPy loaded. There is one
// per process (CPython cannot be started twice); it stays until the process
// ends. After creation the creating thread holds the interpreter lock. Every
// member needs the interpreter lock.
class Engine {
 public:
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Runs the lines as one script in the main module "__main__"; a script
  // error throws PythonError.
  void ExecStrings(const std::vector<std::string>& lines);

  // The callable of that name in a loaded module; empty when the module is
  // not loaded, or the name is missing or not callable.
  Ref FindFunction(const std::string& module, const std::string& name);

  // Calls a callable with an argument tuple; a script error throws PythonError.
  Ref Call(PyObject* callable, PyObject* arguments);

  // Calls with the arguments converted from variants and converts the result
  // (see ToVariant); script errors throw PythonError, conversion failures
  // ConversionError.
  Variant CallVariant(PyObject* callable, const std::vector<Variant>& arguments);

  // Sets sys.path to the folders followed by the interpreter's own entries
  // (as they were when it started), so the standard library and NumPy stay
  // reachable behind the application's folders.
  void SetModulePath(const std::vector<std::string>& folders);
  // The module path as it is now.
  std::vector<std::string> ModulePath();

  // Defines a module that scripts import by name. Throws EngineError when it
  // cannot be created.
  void AddModule(ModuleDefinition definition);

  // Sends sys.stdout and sys.stderr to the sink, line by line.
  void RedirectOutput(OutputSink sink);
  // Gives sys.stdout and sys.stderr back the process's own streams.
  void RestoreConsoleOutput();
  // Flushes sys.stdout and sys.stderr (an unfinished line reaches the sink).
  void FlushOutput();

 private:
  friend Engine& CreatePythonEngine();
  Engine() = default;
  void Initialize();

  Ref standardPath_;
  std::deque<std::vector<PyMethodDef>> moduleFunctions_;
};

// Creates and initializes the process's engine on the first call and returns
// it on every later one. Throws EngineError when the interpreter or NumPy
// cannot be started; the engine then stays unusable.
Engine& CreatePythonEngine();

// The engine; throws EngineError "No Python engine was created" before
// CreatePythonEngine, "The Python engine is not properly initialized" after a
// failed start.
Engine& GetPythonEngine();

}  // namespace pyengine
