#pragma once

#include "sorrel/MatFileHandle.h"
#include "sorrel/VectorClasses.h"

namespace Sorrel {

// Writes vectors (as n x 1 columns), texts and scalars as variables of a new
// MAT file. One object per file; not copyable.
class SORREL_API MatFileWriter {
 public:
  // Creates the file (an existing one is replaced); 8024 when it cannot.
  explicit MatFileWriter(const char* path);
  // Closes the file when Close was not called, without reporting a failure.
  virtual ~MatFileWriter();
  MatFileWriter(const MatFileWriter&) = delete;
  MatFileWriter& operator=(const MatFileWriter&) = delete;

  // Completes the file; 8029 when that fails. Later writes are ignored.
  void Close();

  // Each writes one variable: double, single, uint8 or int16 columns (complex
  // vectors with both parts), a character array, a double scalar. 8000 when
  // the array cannot be allocated; a variable the file refuses (a name that
  // is no identifier) is left out.
  void WriteVector(const char* name, const VecCplx64& v);
  void WriteVector(const char* name, const VecReal64& v);
  void WriteVector(const char* name, const VecCplx32& v);
  void WriteVector(const char* name, const VecReal32& v);
  void WriteVector(const char* name, const VecUInt8& v);
  void WriteVector(const char* name, const VecInt16& v);
  void WriteVector(const char* name, const char* text);
  void WriteScalar(const char* name, double value);

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  MatFileHandle m_file;
};

}  // namespace Sorrel
