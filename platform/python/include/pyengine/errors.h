#pragma once

#include <stdexcept>
#include <string>

namespace pyengine {

// Base of every error the engine reports: what callers catch to show a
// script failure and carry on.
class EngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A script raised an exception; the text is "Type: value".
class PythonError : public EngineError {
 public:
  using EngineError::EngineError;
};

// A script's answer cannot be converted to what the caller asked for.
class ConversionError : public EngineError {
 public:
  using EngineError::EngineError;
};

inline constexpr const char* kNoEngineText = "No Python engine was created";
inline constexpr const char* kNotInitializedText = "The Python engine is not properly initialized";

// Takes the pending Python exception, clears it and returns its text: the
// exception type's name, ": " and the exception's text, or only the name when
// the exception has no text. "" when no exception is pending. Needs the
// interpreter lock.
std::string FetchErrorText();

// Writes the pending exception with its traceback to the script's error
// output (sys.stderr) and clears it. SystemExit is shown like any other
// error: unlike PyErr_Print, this never ends the process. Needs the
// interpreter lock.
void PrintPendingError();

// Throws PythonError with the pending exception's text (clearing it).
[[noreturn]] void ThrowPythonError();

}  // namespace pyengine
