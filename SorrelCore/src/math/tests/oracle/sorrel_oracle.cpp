// A C interface over VectorCore for the Python reference tests: builds a
// vector of the requested class from doubles and runs one operation on it.

#include "oracle_vector.h"
#include "sorrel/Checksum.h"
#include "sorrel/MathUtils.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#define ORACLE_API extern "C" __attribute__((visibility("default")))

namespace Sorrel {
namespace {

enum Kind { kReal32 = 0, kReal64 = 1, kCplx32 = 2, kCplx64 = 3 };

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

// Vector and matrix mathematics -------------------------------------------

namespace Sorrel {
namespace {

template <typename V>
V BuildReal(const double* values, int n) {
  V v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<typename V::Part>(values[i]);
  return v;
}

// One row per operation on real vectors: d from a (and b, and a parameter).
template <typename V>
struct RealOperation {
  const char* name;
  void (*run)(V& d, V& a, const V& b, double p);
};

template <typename V>
const RealOperation<V> kRealOperations[] = {
    {"cos", [](V& d, V& a, const V&, double) { MathUtils::Cos(d, a); }},
    {"sin", [](V& d, V& a, const V&, double) { MathUtils::Sin(d, a); }},
    {"atan", [](V& d, V& a, const V&, double) { MathUtils::Atan(d, a); }},
    {"atan2", [](V& d, V& a, const V& b, double) { MathUtils::Atan2(d, a, b); }},
    {"log10", [](V& d, V& a, const V&, double) { MathUtils::Log10(d, a); }},
    {"ln", [](V& d, V& a, const V&, double) { MathUtils::Ln(d, a); }},
    {"log10_inplace", [](V& d, V& a, const V&, double) { MathUtils::Log10(a); d = a; }},
    {"ln_inplace", [](V& d, V& a, const V&, double) { MathUtils::Ln(a); d = a; }},
    {"exp", [](V& d, V& a, const V&, double) { MathUtils::Exp(d, a); }},
    {"erf", [](V& d, V& a, const V&, double) { MathUtils::Erf(d, a); }},
    {"pow", [](V& d, V& a, const V&, double p) { MathUtils::Pow(d, a, static_cast<float>(p)); }},
    {"pow10", [](V& d, V& a, const V&, double) { MathUtils::Pow10(d, a); }},
    {"sqr", [](V& d, V& a, const V&, double) { MathUtils::Sqr(d, a); }},
    {"sqrt", [](V& d, V& a, const V&, double) { MathUtils::Sqrt(d, a); }},
    {"abs", [](V& d, V& a, const V&, double) { MathUtils::Abs(d, a); }},
    {"floor", [](V& d, V& a, const V&, double) { MathUtils::Floor(d, a); }},
    {"ceil", [](V& d, V& a, const V&, double) { MathUtils::Ceil(d, a); }},
    {"sinc", [](V& d, V& a, const V&, double p) { MathUtils::Sinc(d, a, static_cast<float>(p)); }},
    {"diff", [](V& d, V& a, const V&, double) { MathUtils::Diff(d, a); }},
    {"ave", [](V& d, V& a, const V& b, double) { MathUtils::Ave(d, a, b); }},
    {"flip", [](V& d, V& a, const V&, double) { MathUtils::Flip(a); d = a; }},
};

template <typename V>
int RunReal(const char* op, const double* a, const double* b, int n, double p, double* out) {
  for (const RealOperation<V>& row : kRealOperations<V>) {
    if (std::strcmp(row.name, op) != 0) continue;
    V x = BuildReal<V>(a, n), y = BuildReal<V>(b ? b : a, n), d;
    row.run(d, x, y, p);
    for (int i = 0; i < d.GetSize(); ++i) out[i] = d[i];
    return d.GetSize();
  }
  return -1;
}

template <typename M>
M BuildMatrix(const double* values, int rows, int cols) {
  using T = std::remove_reference_t<decltype(M()[0][0])>;
  M m(rows, cols);
  for (int i = 0; i < rows * cols; ++i) m[i / cols][i % cols] = static_cast<T>(values[i]);
  return m;
}

template <typename M>
void RunMatrix(const char* op, const M& a, const M& b, M& c) {
  if (std::strcmp(op, "inv") == 0) MathUtils::Inv(c, a);
  else if (std::strcmp(op, "mul") == 0) MathUtils::Mul(c, a, b);
  else if (std::strcmp(op, "trns") == 0) MathUtils::Trns(c, a);
  else SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
}

}  // namespace
}  // namespace Sorrel

// Returns the length of the result in out, or -1 for an unknown operation.
ORACLE_API int sorrel_oracle_real_math(const char* op, int kind, const double* a, const double* b, int n, double p,
                                       double* out) {
  try {
    if (kind == kReal32) return RunReal<VecReal32>(op, a, b, n, p, out);
    if (kind == kReal64) return RunReal<VecReal64>(op, a, b, n, p, out);
  } catch (const SorrelException& e) {
    return -e.code;
  }
  return -1;
}

// Complex operations on n (re, im) pairs; the result has the same layout
// (real results have im 0). Returns the number of elements.
ORACLE_API int sorrel_oracle_complex_math(const char* op, const double* a, int n, double* out) {
  VecCplx64 s(n), d;
  for (int i = 0; i < n; ++i) s[i] = Cplx64{a[2 * i], a[2 * i + 1]};
  if (std::strcmp(op, "sqrt") == 0) MathUtils::Sqrt(d, s);
  else if (std::strcmp(op, "sqr") == 0) MathUtils::Sqr(d, s);
  else if (std::strcmp(op, "conjflip") == 0) MathUtils::ConjFlip(d, s);
  else if (std::strcmp(op, "flip") == 0) MathUtils::Flip(d, s);
  else if (std::strcmp(op, "abs") == 0) {
    VecReal64 m;
    MathUtils::Abs(m, s);
    d.Import(m);
  } else {
    return -1;
  }
  for (int i = 0; i < d.GetSize(); ++i) {
    out[2 * i] = d[i].re;
    out[2 * i + 1] = d[i].im;
  }
  return d.GetSize();
}

ORACLE_API double sorrel_oracle_erf(float x) { return MathUtils::Erf(x); }

// a is rows x cols, b brows x bcols (row-major); the result goes to out with
// its shape in shape[0], shape[1]. Returns 0 or the code of the exception.
ORACLE_API int sorrel_oracle_matrix(const char* op, int kind, const double* a, int rows, int cols, const double* b,
                                   int brows, int bcols, double* out, int* shape) {
  auto run = [&](auto tag) {
    using M = decltype(tag);
    const M ma = BuildMatrix<M>(a, rows, cols), mb = BuildMatrix<M>(b ? b : a, brows, bcols);
    M c;
    RunMatrix(op, ma, mb, c);
    shape[0] = c.GetRows();
    shape[1] = c.GetCols();
    for (int i = 0; i < c.GetSize(); ++i) out[i] = c[i / c.GetCols()][i % c.GetCols()];
  };
  try {
    if (kind == kReal32) run(MatReal32());
    else if (kind == kReal64) run(MatReal64());
    else return -1;
  } catch (const SorrelException& e) {
    return e.code;
  }
  return 0;
}

// Integer vectors ---------------------------------------------------------

// VecInt16 (bits 16) or VecInt32 (bits 32) operation on a with the vector b
// or the constant c; out receives the vector, or for "sum", "max", "min" one
// value. Returns the result length or -1.
ORACLE_API int sorrel_oracle_integer(const char* op, int bits, const int* a, const int* b, int n, int c, long long* out) {
  auto run = [&](auto tag) -> int {
    using V = decltype(tag);
    using T = std::remove_cvref_t<decltype(V()[0])>;
    V x(n), y(n);
    for (int i = 0; i < n; ++i) {
      x[i] = static_cast<T>(a[i]);
      y[i] = static_cast<T>(b ? b[i] : 0);
    }
    const T constant = static_cast<T>(c);
    if (std::strcmp(op, "sum") == 0) return out[0] = x.Sum(), 1;
    if (std::strcmp(op, "max") == 0) return out[0] = x.Max(), 1;
    if (std::strcmp(op, "min") == 0) return out[0] = x.Min(), 1;
    if (std::strcmp(op, "add") == 0) x += y;
    else if (std::strcmp(op, "sub") == 0) x -= y;
    else if (std::strcmp(op, "mul") == 0) x *= y;
    else if (std::strcmp(op, "addc") == 0) x += constant;
    else if (std::strcmp(op, "subc") == 0) x -= constant;
    else if (std::strcmp(op, "mulc") == 0) x *= constant;
    else return -1;
    for (int i = 0; i < n; ++i) out[i] = x[i];
    return n;
  };
  if (bits == 16) return run(VecInt16());
  if (bits == 32) return run(VecInt32());
  return -1;
}
