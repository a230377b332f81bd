// A C interface over VectorCore for the Python reference tests: builds a
// vector of the requested class from doubles and runs one operation on it.

#include "sorrel/Checksum.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"

#include <cstdio>

#define ORACLE_API extern "C" __attribute__((visibility("default")))

namespace Sorrel {
namespace {

enum Kind { kReal32 = 0, kReal64 = 1, kCplx32 = 2, kCplx64 = 3 };

// values holds n numbers, or n (re, im) pairs for the complex classes.
template <typename V>
V Build(const double* values, int n) {
  V v(n);
  for (int i = 0; i < n; ++i) {
    if constexpr (V::kComplex)
      v[i] = {static_cast<typename V::Part>(values[2 * i]), static_cast<typename V::Part>(values[2 * i + 1])};
    else
      v[i] = static_cast<typename V::Part>(values[i]);
  }
  return v;
}

// Runs action on the vector of the kind; returns 0, the code of a thrown
// SorrelException, or -1 for an unknown kind.
template <typename Action>
int WithVector(int kind, const double* values, int n, Action action) {
  try {
    switch (kind) {
      case kReal32: action(Build<VecReal32>(values, n)); break;
      case kReal64: action(Build<VecReal64>(values, n)); break;
      case kCplx32: action(Build<VecCplx32>(values, n)); break;
      case kCplx64: action(Build<VecCplx64>(values, n)); break;
      default: return -1;
    }
  } catch (const SorrelException& e) {
    return e.code;
  }
  return 0;
}

}  // namespace
}  // namespace Sorrel

using namespace Sorrel;

ORACLE_API unsigned int sorrel_oracle_crc32(const void* data, int length, unsigned int crc) {
  return Checksum::ComputeCRC32(length, data, crc);
}

ORACLE_API unsigned int sorrel_oracle_vector_crc32(int kind, const double* values, int n) {
  unsigned int crc = 0;
  WithVector(kind, values, n, [&](const auto& v) { crc = v.ComputeCRC32(); });
  return crc;
}

// out: max, index of max, min, index of min, mean, sum, standard deviation,
// variance (real kinds only).
ORACLE_API int sorrel_oracle_real_statistics(int kind, const double* values, int n, double* out) {
  if (kind != kReal32 && kind != kReal64) return -1;
  return WithVector(kind, values, n, [out](const auto& v) {
    if constexpr (!std::remove_cvref_t<decltype(v)>::kComplex) {
      typename std::remove_cvref_t<decltype(v)>::Part value{};
      int index = 0;
      v.Max(value, index);
      out[0] = value;
      out[1] = index;
      v.Min(value, index);
      out[2] = value;
      out[3] = index;
      out[4] = v.Mean();
      out[5] = v.Sum();
      out[6] = v.StdDev();
      out[7] = v.Var();
    }
  });
}

ORACLE_API int sorrel_oracle_dump_file(int kind, const double* values, int n, const char* path) {
  return WithVector(kind, values, n, [path](const auto& v) { v.Dump(path, false); });
}

ORACLE_API int sorrel_oracle_dump_console(int kind, const double* values, int n, int shown) {
  const int rc = WithVector(kind, values, n, [shown](const auto& v) { v.Dump(shown); });
  std::fflush(stdout);
  return rc;
}
