#pragma once

#include "sorrel/MatFileWriter.h"
#include "sorrel/VecUInt8.h"

namespace Sorrel {

// Writes one complex record as the MAT variables a vector-signal-analysis
// tool reads: "InputZoom" (uint8 1), "InputCenter" (Hz), "XDelta" (the sample
// spacing in seconds) and "Y" (single-precision complex column).
class SORREL_API VSAFileWriter {
 public:
  explicit VSAFileWriter(const char* path);  // 8024 when the file cannot be created
  virtual ~VSAFileWriter();                   // closes quietly
  VSAFileWriter(const VSAFileWriter&) = delete;
  VSAFileWriter& operator=(const VSAFileWriter&) = delete;

  void WriteFile(double centerFrequency, double samplingRate, const VecCplx32& samples);
  // Completes the file; 8029 when that fails.
  void Close();

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  MatFileWriter m_writer;
  VecUInt8 m_zoom;  // the one-element "InputZoom" flag
};

}  // namespace Sorrel
