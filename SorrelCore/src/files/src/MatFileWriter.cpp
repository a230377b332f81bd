/*
 * Writes vectors, text and scalars as named variables of a MAT-file. Each write builds a temporary
 * MATLAB array, copies the data in, hands the array to the file and destroys it again. Failing to
 * create an array throws, whereas a variable the file refuses is skipped silently. Close reports a
 * failed close by throwing; the destructor does not.
 */
#include "sorrel/MatFileWriter.h"

#include "SelfTestFile.h"
#include "matlab/mat.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecInt16.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"
#include "sorrel/VecUInt8.h"

#include <memory>

namespace Sorrel {
namespace {

// matPutVariable leaves the array with the caller, so each one has to be destroyed here after the
// write.
struct ArrayDeleter {
  void operator()(mxArray* array) const { mxDestroyArray(array); }
};
using Array = std::unique_ptr<mxArray, ArrayDeleter>;

// Takes ownership of a fresh array and turns a null result into an exception, so the code behind
// it can use the pointer unchecked.
Array Create(mxArray* array) {
  if (array == nullptr) SORREL_THROW(SORREL_MEMORY_ALLOCATION_ERROR);
  return Array(array);
}

// Makes an n-by-1 array; an empty vector becomes a 0-by-1 variable.
Array Column(int n, mxClassID classId, mxComplexity complexity) {
  return Create(mxCreateNumericMatrix(static_cast<std::size_t>(n), 1, classId, complexity));
}

// Part must be the C++ type behind classId, such as float for mxSINGLE_CLASS, because the casts
// below are unchecked. Real and imaginary parts are exported into two separate buffers.
template <typename Part, typename V>
Array ComplexColumn(const V& v, mxClassID classId) {
  Array array = Column(v.GetSize(), classId, mxCOMPLEX);
  v.Export(static_cast<Part*>(mxGetData(array.get())), static_cast<Part*>(mxGetImagData(array.get())), v.GetSize());
  return array;
}

template <typename Element, typename V>
Array RealColumn(const V& v, mxClassID classId) {
  Array array = Column(v.GetSize(), classId, mxREAL);
  v.Export(static_cast<Element*>(mxGetData(array.get())), v.GetSize());
  return array;
}

}  // namespace

MatFileWriter::MatFileWriter(const char* path) : m_file(path, "w") {}

MatFileWriter::~MatFileWriter() = default;

void MatFileWriter::Close() { m_file.Close(); }

// A variable the file refuses is left out; the writer goes on.
#define PUT(name, array) (void)matPutVariable(m_file.get(), (name), (array).get())

// The temporary array lives until the end of the full expression, so the pointer PUT passes on
// stays valid during the call.
void MatFileWriter::WriteVector(const char* name, const VecCplx64& v) { PUT(name, ComplexColumn<double>(v, mxDOUBLE_CLASS)); }
void MatFileWriter::WriteVector(const char* name, const VecReal64& v) { PUT(name, RealColumn<double>(v, mxDOUBLE_CLASS)); }
void MatFileWriter::WriteVector(const char* name, const VecCplx32& v) { PUT(name, ComplexColumn<float>(v, mxSINGLE_CLASS)); }
void MatFileWriter::WriteVector(const char* name, const VecReal32& v) { PUT(name, RealColumn<float>(v, mxSINGLE_CLASS)); }
void MatFileWriter::WriteVector(const char* name, const VecUInt8& v) { PUT(name, RealColumn<unsigned char>(v, mxUINT8_CLASS)); }
void MatFileWriter::WriteVector(const char* name, const VecInt16& v) { PUT(name, RealColumn<short>(v, mxINT16_CLASS)); }
void MatFileWriter::WriteVector(const char* name, const char* text) { PUT(name, Create(mxCreateString(text))); }
void MatFileWriter::WriteScalar(const char* name, double value) { PUT(name, Create(mxCreateDoubleScalar(value))); }

#undef PUT

bool MatFileWriter::UnitTest(UnitTestRecorder& recorder) {
  const bool passed = RunFileSelfTest("test.mat", [](const char* path) {
    MatFileWriter writer(path);
    VecReal64 ramp(4);
    for (int i = 0; i < 4; ++i) ramp[i] = i;
    writer.WriteVector("ramp", ramp);
    writer.WriteScalar("scalar", 1.5);
    // Closed explicitly so that a failed close throws and fails the test.
    writer.Close();
  });
  recorder.AddTestRecord("MatFileWriter", "Write", passed);
  return passed;
}

}  // namespace Sorrel
