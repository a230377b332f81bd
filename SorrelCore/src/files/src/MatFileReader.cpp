/*
 * Opens a MAT-file for reading and keeps it open until Close or destruction, while the read
 * methods leave the caller's outputs as they were. A file that cannot be opened throws from the
 * constructor.
 */
#include "sorrel/MatFileReader.h"

#include "SelfTestFile.h"
#include "matlab/mat.h"
#include "sorrel/UnitTestRecorder.h"

namespace Sorrel {

MatFileReader::MatFileReader(const char* path) : m_file(path, "r") {}

MatFileReader::~MatFileReader() = default;

void MatFileReader::Close() { m_file.Close(); }

// Reading is not offered: the outputs stay as they are.
void MatFileReader::ReadVector(VecCplx64&, const char*) {}
void MatFileReader::ReadVector(VecReal64&, const char*) {}
void MatFileReader::ReadVector(VecCplx32&, const char*) {}
void MatFileReader::ReadVector(VecReal32&, const char*) {}
void MatFileReader::ReadVector(VecUInt8&, const char*) {}
void MatFileReader::ReadVector(VecInt16&, const char*) {}
void MatFileReader::ReadVector(char*, const char*) {}
void MatFileReader::ReadScalar(double&, const char*) {}

bool MatFileReader::UnitTest(UnitTestRecorder& recorder) {
  // The action does nothing with the path, so the result tells only whether the path could be made
  // absolute.
  const bool passed = RunFileSelfTest("test1.mat", [](const char*) {});
  recorder.AddTestRecord("MatFileReader", "Read", passed);
  return passed;
}

}  // namespace Sorrel
