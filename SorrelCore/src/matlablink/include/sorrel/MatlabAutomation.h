#pragma once

#include "sorrel/SorrelApi.h"
#include "sorrel/VecReal64.h"

#include <memory>
#include <string>
#include <vector>

namespace matlab {
class AutomationBackend;
}

namespace Sorrel {

// A client of the numeric engine (see matlab/automation.h for the backends
// and the setting that chooses one). Every operation returns its result: 0
// success, 1 when the client is not connected (nothing is sent) or a
// request is refused before sending, a negative code when the engine call
// failed; the last result is kept for ReportError. Matrices are given and
// returned row by row: element (i, j) is vector[i * columns + j].
class SORREL_API MatlabAutomation {
 public:
  // The engine the setting chooses (single: a private rather than a shared
  // one).
  explicit MatlabAutomation(bool single);
  // Over a given backend (owned); for tests and special engines.
  explicit MatlabAutomation(matlab::AutomationBackend* backend);
  virtual ~MatlabAutomation();
  MatlabAutomation(const MatlabAutomation&) = delete;
  MatlabAutomation& operator=(const MatlabAutomation&) = delete;

  bool IsConnected() const;
  long GetLastResult() const { return m_lastResult; }
  // The text output of the last Execute (or the engine's error message).
  const char* GetLastOutput() const { return m_output.c_str(); }

  long Execute(const char* command);
  long PutFullMatrix(const char* name, const VecReal64& re, const VecReal64& im, int rows, int columns);
  long PutFullMatrix(const char* name, const VecReal64& re, int rows, int columns);
  // Reads a rows x columns matrix; the vectors change only when the engine's
  // matrix has exactly rows x columns elements (else the result is 1). An
  // imaginary part of zeros comes with a real matrix.
  long GetFullMatrix(const char* name, int rows, int columns, VecReal64& re);
  long GetFullMatrix(const char* name, int rows, int columns, VecReal64& re, VecReal64& im);
  // Learns the size through "<name>Size=size(<name>);", then reads.
  long GetMatrix(const char* name, int& rows, int& columns, VecReal64& re);
  long GetMatrix(const char* name, int& rows, int& columns, VecReal64& re, VecReal64& im);
  long PutCharArray(const char* name, const char* text);
  // The variable as text, in new text the caller frees with delete[]; null
  // on failure.
  long GetCharArray(const char* name, char*& text);
  long SetVisible(bool visible);
  bool IsVisible();
  long MinimizeCommandWindow();
  long MaximizeCommandWindow();
  long Quit();
  // Writes a failed last result to standard error; returns the last result.
  long ReportError();

 private:
  long Done(long result) { return m_lastResult = result; }
  long ReadSized(const char* name, int& rows, int& columns);
  long Fetch(const char* name, int rows, int columns, VecReal64& re, VecReal64* im);

  std::unique_ptr<matlab::AutomationBackend> m_backend;
  long m_lastResult = 0;
  std::string m_output;
  std::vector<double> m_re, m_im;  // column-major staging, reused
};

}  // namespace Sorrel
