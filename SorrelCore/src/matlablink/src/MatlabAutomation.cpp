/*
 * Checks each request, passes it to the backend and stores the outcome through Done, so
 * GetLastResult and ReportError describe the latest operation. Matrices on their way out are
 * rearranged from rows to columns in m_re and m_im, and incoming ones land in the same two vectors
 * before they are copied to the caller. Reads of unknown size first run a size command and then
 * use the ordinary read. Refused requests share the result value of a missing connection.
 */
#include "sorrel/MatlabAutomation.h"

#include "matlab/automation.h"
#include "matlab/engine_text.h"

#include <cstdio>
#include <cstring>

namespace Sorrel {
namespace {

// Names are pasted unquoted into commands such as the size query, so they have to be plain
// variable names.
bool IsName(const char* name) { return matlab::IsVariableName(name); }

// Row-major values (vector[i * columns + j]) to column-major storage.
void ToColumns(const VecReal64& v, int rows, int columns, std::vector<double>& out) {
  out.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) out[static_cast<std::size_t>(j) * rows + i] = v[i * columns + j];
}

}  // namespace

// Records a failure at once, so GetLastResult shows the missing engine before any operation is
// tried.
MatlabAutomation::MatlabAutomation(bool single) : m_backend(matlab::CreateAutomationBackend(single)) {
  if (!m_backend->IsConnected()) m_lastResult = matlab::kFailed;
}

MatlabAutomation::MatlabAutomation(matlab::AutomationBackend* backend) : m_backend(backend) {}

// Defined here because the header only declares the backend class, and unique_ptr needs the
// complete type to delete it.
MatlabAutomation::~MatlabAutomation() = default;

bool MatlabAutomation::IsConnected() const { return m_backend && m_backend->IsConnected(); }

// A null command runs as an empty one. Without a connection the output of the previous command
// stays in place.
long MatlabAutomation::Execute(const char* command) {
  if (!IsConnected()) return Done(matlab::kNotConnected);
  return Done(m_backend->Execute(command ? command : "", m_output));
}

long MatlabAutomation::PutFullMatrix(const char* name, const VecReal64& re, const VecReal64& im, int rows,
                                     int columns) {
  if (!IsConnected()) return Done(matlab::kNotConnected);
  // Dividing instead of multiplying keeps rows * columns from overflowing in the test. With 5
  // values, 3 x 2 is refused since 5 / 2 = 2 is less than 3, while 2 x 2 passes and the fifth
  // value is left unused. Zero columns are replaced by 1 to avoid a division by zero.
  if (!IsName(name) || rows < 0 || columns < 0 || re.GetSize() / (columns ? columns : 1) < rows ||
      im.GetSize() != re.GetSize())
    return Done(matlab::kNotConnected);
  ToColumns(re, rows, columns, m_re);
  ToColumns(im, rows, columns, m_im);
  return Done(m_backend->PutMatrix(name, m_re, m_im, rows, columns));
}

long MatlabAutomation::PutFullMatrix(const char* name, const VecReal64& re, int rows, int columns) {
  if (!IsConnected()) return Done(matlab::kNotConnected);
  if (!IsName(name) || rows < 0 || columns < 0 || re.GetSize() / (columns ? columns : 1) < rows)
    return Done(matlab::kNotConnected);
  ToColumns(re, rows, columns, m_re);
  // An empty imaginary part marks the matrix as real; values left from an earlier complex transfer
  // would otherwise go along.
  m_im.clear();
  return Done(m_backend->PutMatrix(name, m_re, m_im, rows, columns));
}

// The read behind both GetFullMatrix forms; im is null when the caller wants only the real part.
// The caller's vectors are resized only after the checks pass.
long MatlabAutomation::Fetch(const char* name, int rows, int columns, VecReal64& re, VecReal64* im) {
  if (!IsConnected()) return Done(matlab::kNotConnected);
  if (!IsName(name)) return Done(matlab::kNotConnected);
  int gotRows = 0, gotColumns = 0;
  const long result = m_backend->GetMatrix(name, m_re, m_im, gotRows, gotColumns);
  if (result != matlab::kOk) return Done(result);
  // Compares element counts, not shapes, so a 3 x 2 request accepts a 2 x 3 matrix. Negative sizes
  // are refused separately because -2 * -2 would also give 4. The products use long long so that
  // they cannot overflow.
  if (rows < 0 || columns < 0 || static_cast<long long>(gotRows) * gotColumns != static_cast<long long>(rows) * columns)
    return Done(matlab::kNotConnected);
  const int n = rows * columns;
  re.Resize(n);
  for (int k = 0; k < n; ++k) re[k] = m_re[static_cast<std::size_t>(k)];
  if (im) {
    im->Resize(n);
    for (int k = 0; k < n; ++k) (*im)[k] = m_im.empty() ? 0.0 : m_im[static_cast<std::size_t>(k)];
  }
  return Done(matlab::kOk);
}

long MatlabAutomation::GetFullMatrix(const char* name, int rows, int columns, VecReal64& re) {
  return Fetch(name, rows, columns, re, nullptr);
}

long MatlabAutomation::GetFullMatrix(const char* name, int rows, int columns, VecReal64& re, VecReal64& im) {
  // With one vector for both parts, the imaginary values would overwrite the real ones.
  if (&re == &im) return Done(matlab::kNotConnected);
  return Fetch(name, rows, columns, re, &im);
}

// For v it runs "vSize=size(v);" and reads vSize as two numbers. The helper variable stays in the
// engine and replaces one of the same name. An array of more than two dimensions has a longer size
// vector, so it is refused. On failure rows and columns keep their values.
long MatlabAutomation::ReadSized(const char* name, int& rows, int& columns) {
  if (!IsName(name)) return Done(matlab::kNotConnected);
  const std::string command = std::string(name) + "Size=size(" + name + ");";
  if (Execute(command.c_str()) != matlab::kOk) return m_lastResult;
  VecReal64 size;
  const std::string sizeName = std::string(name) + "Size";
  if (GetFullMatrix(sizeName.c_str(), 1, 2, size) != matlab::kOk) return m_lastResult;
  rows = static_cast<int>(size[0]);
  columns = static_cast<int>(size[1]);
  return Done(matlab::kOk);
}

// If the second read fails, rows and columns already hold the new size although the vector is
// unchanged.
long MatlabAutomation::GetMatrix(const char* name, int& rows, int& columns, VecReal64& re) {
  if (ReadSized(name, rows, columns) != matlab::kOk) return m_lastResult;
  return GetFullMatrix(name, rows, columns, re);
}

long MatlabAutomation::GetMatrix(const char* name, int& rows, int& columns, VecReal64& re, VecReal64& im) {
  if (ReadSized(name, rows, columns) != matlab::kOk) return m_lastResult;
  return GetFullMatrix(name, rows, columns, re, im);
}

long MatlabAutomation::PutCharArray(const char* name, const char* text) {
  if (!IsConnected()) return Done(matlab::kNotConnected);
  if (!IsName(name)) return Done(matlab::kNotConnected);
  return Done(m_backend->PutText(name, text ? text : ""));
}

long MatlabAutomation::GetCharArray(const char* name, char*& text) {
  // Cleared first, so every early return leaves null and the caller never frees an old pointer.
  text = nullptr;
  if (!IsConnected()) return Done(matlab::kNotConnected);
  if (!IsName(name)) return Done(matlab::kNotConnected);
  // num2str also turns numbers into text, and printf puts it into the command output, from which
  // it is copied.
  const std::string command = std::string("printf('%s', num2str(") + name + "));";
  if (Execute(command.c_str()) != matlab::kOk) return m_lastResult;
  text = new char[m_output.size() + 1];
  std::memcpy(text, m_output.c_str(), m_output.size() + 1);
  return m_lastResult;
}

long MatlabAutomation::SetVisible(bool visible) {
  if (!IsConnected()) return Done(matlab::kNotConnected);
  return Done(m_backend->SetVisible(visible));
}

// False can mean hidden or not connected; the last result tells the two apart.
bool MatlabAutomation::IsVisible() {
  if (!IsConnected()) {
    Done(matlab::kNotConnected);
    return false;
  }
  Done(matlab::kOk);
  return m_backend->IsVisible();
}

long MatlabAutomation::MinimizeCommandWindow() { return Done(IsConnected() ? matlab::kOk : matlab::kNotConnected); }
long MatlabAutomation::MaximizeCommandWindow() { return Done(IsConnected() ? matlab::kOk : matlab::kNotConnected); }

long MatlabAutomation::Quit() {
  if (!IsConnected()) return Done(matlab::kNotConnected);
  return Done(m_backend->Quit());
}

// Results 0 and 1 print nothing. An engine exception prints the last command output, other
// failures their code as 32-bit hexadecimal. The mask drops the extra sign bits where long has 64
// bits: -1 prints as 0xFFFFFFFF.
long MatlabAutomation::ReportError() {
  if (m_lastResult >= 0) return m_lastResult;
  if (m_lastResult == matlab::kException)
    std::fprintf(stderr, "Automation Server Error: Run-time error %ld:\n\n %s\n", m_lastResult, m_output.c_str());
  else
    std::fprintf(stderr, "COM Error: engine call failed (0x%08lX)\n", static_cast<unsigned long>(m_lastResult) & 0xFFFFFFFFul);
  return m_lastResult;
}

}  // namespace Sorrel
