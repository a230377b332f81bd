// A C interface over the library's file classes for the Python reference
// tests: every function returns 0 or the code of the SorrelException thrown.

#include "ExecutablePath.h"
#include "oracle_vector.h"
#include "sorrel/IQTReader.h"
#include "sorrel/MatFileReader.h"
#include "sorrel/MatFileWriter.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/Utilities.h"
#include "sorrel/VSAFileWriter.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecInt16.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"
#include "sorrel/VecUInt8.h"

#include <cstring>
#include <memory>
#include <vector>

#define ORACLE_API extern "C" __attribute__((visibility("default")))

using namespace Sorrel;

namespace {

enum Kind { kReal32 = 0, kReal64 = 1, kCplx32 = 2, kCplx64 = 3 };

template <typename Action>
int WithKind(int kind, Action action) {
  switch (kind) {
    case kReal32: return action(VecReal32());
    case kReal64: return action(VecReal64());
    case kCplx32: return action(VecCplx32());
    case kCplx64: return action(VecCplx64());
    default: return -1;
  }
}

}  // namespace

ORACLE_API void files_set_executable(const char* path) { SetExecutablePathForTesting(path ? path : ""); }

ORACLE_API int files_store(int kind, const double* values, int n, const char* path, const float* aux) {
  return WithKind(kind, [&](auto v) {
    using V = decltype(v);
    return Guard([&] {
      V built = Build<V>(values, n);
      if constexpr (std::is_same_v<V, VecCplx32>) {
        if (aux) return built.Store(path, aux[0], aux[1], aux[2]);
      }
      built.Store(path);
    });
  });
}

// Loads into a vector that holds `before` elements first; *n and *capacity
// tell what the vector holds afterwards.
ORACLE_API int files_load(int kind, const char* path, int before, double* out, int* n, int* capacity) {
  return WithKind(kind, [&](auto v) {
    v.Resize(before);
    v.SetZero();
    const int code = Guard([&] { v.Load(path); });
    *n = Sorrel::Store(v, out);
    *capacity = v.GetCapacity();
    return code;
  });
}

ORACLE_API int files_load_slice(const char* path, int start, int count, double* out, int* n) {
  VecCplx32 v(3);
  const int code = Guard([&] { v.Load(path, start, count); });
  *n = Sorrel::Store(v, out);
  return code;
}

ORACLE_API int files_load_header(const char* path, int* count, float* aux, int* size) {
  VecCplx32 v(2);
  const int code = Guard([&] { v.Load(path, *count, aux[0], aux[1], aux[2]); });
  *size = v.GetSize();
  return code;
}

// Writes one variable of each kind from the n values (pairs for the complex
// ones), a text, a scalar and an empty column.
ORACLE_API int files_mat_write(const char* path, const double* values, int n, const char* text, int close) {
  return Guard([&] {
    MatFileWriter writer(path);
    writer.WriteVector("r64", Build<VecReal64>(values, n));
    writer.WriteVector("r32", Build<VecReal32>(values, n));
    writer.WriteVector("c64", Build<VecCplx64>(values, n / 2));
    writer.WriteVector("c32", Build<VecCplx32>(values, n / 2));
    VecUInt8 bytes(n);
    VecInt16 shorts(n);
    for (int i = 0; i < n; ++i) {
      bytes[i] = static_cast<unsigned char>(values[i]);
      shorts[i] = static_cast<short>(values[i]);
    }
    writer.WriteVector("u8", bytes);
    writer.WriteVector("i16", shorts);
    writer.WriteVector("txt", text);
    writer.WriteScalar("s", values[0]);
    writer.WriteVector("empty", VecReal64());
    writer.WriteScalar("bad name", 1.0);  // refused by the file, left out
    if (close) writer.Close();
  });
}

// Opens the file and calls every read operation on filled outputs; 1 when
// any output changed.
ORACLE_API int files_mat_read(const char* path) {
  int changed = 0;
  const int code = Guard([&] {
    MatFileReader reader(path);
    const double seed[4] = {1, 2, 3, 4};
    VecReal64 r64 = Build<VecReal64>(seed, 4);
    VecCplx32 c32 = Build<VecCplx32>(seed, 2);
    char text[8] = "keep";
    double scalar = 7.5;
    reader.ReadVector(r64, "r64");
    reader.ReadVector(c32, "c32");
    reader.ReadVector(text, "txt");
    reader.ReadScalar(scalar, "s");
    changed = r64.GetSize() != 4 || r64[3] != 4 || c32.GetSize() != 2 || c32[1].im != 4 ||
              std::strcmp(text, "keep") != 0 || scalar != 7.5;
    reader.Close();
  });
  return code ? code : changed;
}

ORACLE_API int files_vsa_write(const char* path, double center, double rate, const double* pairs, int n) {
  return Guard([&] {
    VSAFileWriter writer(path);
    writer.WriteFile(center, rate, Build<VecCplx32>(pairs, n));
    writer.Close();
  });
}

ORACLE_API int files_absolute(const char* path, char* out, int room) {
  return Guard([&] {
    std::unique_ptr<char[]> result(Utilities::GetAbsolutePath(path));
    std::strncpy(out, result.get(), static_cast<std::size_t>(room - 1));
    out[room - 1] = '\0';
  });
}

// ints: FFTPoints, Bins, ValidFrames, MultiFrames, BlockSize, FirstBlockSize,
// NofBlocks, DataOffset, samples in block, samples in file;
// doubles: CenterFrequency, Span, MaxInputLevel, UnitPeriod, FrameLength,
// ScalingFactor, SamplingFrequency.
ORACLE_API int files_iqt_fields(const char* path, int* ints, double* doubles) {
  return Guard([&] {
    IQTReader r(path);
    const int i[] = {r.GetFFTPoints(), r.GetNofBins(), r.GetNofValidFrames(), r.GetNofMultiFrames(),
                     r.GetBlockSize(), r.GetFirstBlockSize(), r.GetNofBlocks(), r.GetDataOffset(),
                     r.GetNofSamplesInBlock(), r.GetNoflSamplesInFile()};
    const double d[] = {r.GetCenterFrequency(), r.GetSpan(), r.GetMaxInputLevel(), r.GetUnitPeriod(),
                        r.GetFrameLength(), r.GetScalingFactor(), r.GetSamplingFrequency()};
    std::memcpy(ints, i, sizeof i);
    std::memcpy(doubles, d, sizeof d);
  });
}

// 1 found, 0 not found, else the error code.
ORACLE_API int files_iqt_header(const char* path, const char* name, char* value) {
  bool found = false;
  const int code = Guard([&] { found = IQTReader(path).GetHeader(name, value); });
  return code ? code : found;
}

// method 0 GetIQData, 1 GetIQData2, 2 GetRawIQAPData (out: first values, then
// second values), 3 ReadIQData(start, count) into VecCplx32, 4 the same into
// VecCplx64; headers receive the frame records.
ORACLE_API int files_iqt_get(const char* path, int method, int start, int count, double* out, int* n,
                             unsigned char* headers) {
  return Guard([&] {
    IQTReader r(path);
    std::vector<FrameHeader> records(static_cast<std::size_t>(count > 0 ? count : 0));
    VecCplx32 c32;
    VecCplx64 c64;
    VecReal32 first, second;
    switch (method) {
      case 0: r.GetIQData(start, count, records.data(), c32); *n = Sorrel::Store(c32, out); break;
      case 1: r.GetIQData2(start, count, records.data(), c32); *n = Sorrel::Store(c32, out); break;
      case 2:
        r.GetRawIQAPData(start, count, records.data(), first, second);
        *n = Sorrel::Store(first, out);
        Sorrel::Store(second, out + *n);
        break;
      case 3: r.ReadIQData(start, count, c32); *n = Sorrel::Store(c32, out); break;
      case 4: r.ReadIQData(start, count, c64); *n = Sorrel::Store(c64, out); break;
    }
    if (headers && method <= 2) std::memcpy(headers, records.data(), records.size() * sizeof(FrameHeader));
  });
}

// The block-limited ReadIQData into VecCplx32 (wide 0) or VecCplx64 (wide 1):
// its result, or minus the error code.
ORACLE_API int files_iqt_read_block(const char* path, int wide, int start, int count, double* out) {
  int result = 0;
  const int code = Guard([&] {
    IQTReader r(path);
    VecCplx32 c32;
    VecCplx64 c64;
    result = wide ? r.ReadIQData(9, start, count, c64) : r.ReadIQData(9, start, count, c32);
    if (result > 0) wide ? Sorrel::Store(c64, out) : Sorrel::Store(c32, out);
  });
  return code ? -code : result;
}

// kind 0 GetFlatness (float), 1 GetFlatness (double), 2 GetRawFlatness,
// 3 GetFlatness without a header, 4 GetFlatness into one vector twice.
ORACLE_API int files_iqt_flatness(const char* path, int kind, double* amplitude, double* phase, int* n) {
  return Guard([&] {
    IQTReader r(path);
    FrameHeader header;
    VecReal32 a32, p32;
    VecReal64 a64, p64;
    switch (kind) {
      case 0: r.GetFlatness(&header, a32, p32); break;
      case 1: r.GetFlatness(&header, a64, p64); break;
      case 2: r.GetRawFlatness(&header, a32, p32); break;
      case 3: r.GetFlatness(a32, p32); break;
      case 4: r.GetFlatness(&header, a32, a32); break;
    }
    if (kind == 1) {
      *n = Sorrel::Store(a64, amplitude);
      Sorrel::Store(p64, phase);
    } else {
      *n = Sorrel::Store(a32, amplitude);
      Sorrel::Store(p32, phase);
    }
  });
}

// A copy reads like the original after the original is gone.
ORACLE_API int files_iqt_copy(const char* path, char* value) {
  return Guard([&] {
    auto original = std::make_unique<IQTReader>(path);
    IQTReader copy(*original);
    IQTReader assigned = copy;
    original.reset();
    assigned = copy;
    copy.GetHeader("FFTPoints", value);
  });
}

// The self tests of the file classes; the number of failed records.
ORACLE_API int files_self_tests() {
  UnitTestRecorder recorder;
  IQTReader::UnitTest(recorder);
  MatFileWriter::UnitTest(recorder);
  MatFileReader::UnitTest(recorder);
  VSAFileWriter::UnitTest(recorder);
  return recorder.GetFailureCount() + (recorder.GetTestCount() == 6 ? 0 : 100);
}
