#pragma once

// The numeric engine that debug plots and computations are sent to, in place
// of the MATLAB automation server. A setting chooses the backend:
// TAVIK_MATLAB = "none" (the default: never connected) or "octave" (GNU
// Octave's octave-cli driven over a pipe; TAVIK_OCTAVE names another
// program). Results follow the automation convention: 0 success, 1 refused
// because the engine is not connected, a negative code when a call failed.

#include <memory>
#include <string>
#include <vector>

namespace matlab {

inline constexpr long kOk = 0;
inline constexpr long kNotConnected = 1;
inline constexpr long kFailed = static_cast<long>(static_cast<int>(0x80004005));    // E_FAIL
inline constexpr long kException = static_cast<long>(static_cast<int>(0x80020009));  // DISP_E_EXCEPTION

class AutomationBackend {
 public:
  virtual ~AutomationBackend() = default;

  virtual bool IsConnected() const = 0;
  // Runs one command in the engine's base workspace; output receives its text
  // output. A command that raises an error gives kException with the error
  // message as output.
  virtual long Execute(const std::string& command, std::string& output) = 0;
  // A rows x columns double matrix (column-major parts; im empty for a real
  // matrix) stored as variable name, and read back.
  virtual long PutMatrix(const std::string& name, const std::vector<double>& re, const std::vector<double>& im,
                         int rows, int columns) = 0;
  virtual long GetMatrix(const std::string& name, std::vector<double>& re, std::vector<double>& im, int& rows,
                         int& columns) = 0;
  virtual long PutText(const std::string& name, const std::string& text) = 0;
  virtual long SetVisible(bool visible) = 0;
  virtual bool IsVisible() const = 0;
  // Ends the engine; the backend is not connected afterwards.
  virtual long Quit() = 0;
};

// The backend the setting chooses, for a shared (single = false) or a
// private engine; never null.
std::unique_ptr<AutomationBackend> CreateAutomationBackend(bool single);

}  // namespace matlab
