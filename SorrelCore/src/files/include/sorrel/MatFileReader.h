#pragma once

#include "sorrel/MatFileHandle.h"
#include "sorrel/VectorClasses.h"

namespace Sorrel {

// Opens a MAT file for reading. Its read operations do nothing: the vector,
// text or value they are given is left unchanged. One object per file; not
// copyable.
class SORREL_API MatFileReader {
 public:
  // 8024 when the file cannot be opened as a MAT file.
  explicit MatFileReader(const char* path);
  // Closes the file when Close was not called, without reporting a failure.
  virtual ~MatFileReader();
  MatFileReader(const MatFileReader&) = delete;
  MatFileReader& operator=(const MatFileReader&) = delete;

  // Closes the file; 8029 when that fails.
  void Close();

  void ReadVector(VecCplx64& v, const char* name);
  void ReadVector(VecReal64& v, const char* name);
  void ReadVector(VecCplx32& v, const char* name);
  void ReadVector(VecReal32& v, const char* name);
  void ReadVector(VecUInt8& v, const char* name);
  void ReadVector(VecInt16& v, const char* name);
  void ReadVector(char* text, const char* name);
  void ReadScalar(double& value, const char* name);

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  MatFileHandle m_file;
};

}  // namespace Sorrel
