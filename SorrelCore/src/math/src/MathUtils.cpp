#include "sorrel/MathUtils.h"

#include "FloatVectorTraits.h"
#include "InPlace.h"
#include "ipp/ipps.h"
#include "ipp/ippvm.h"
#include "sorrel/UnitTestRecorder.h"

#include <lapacke.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace Sorrel {

static_assert(sizeof(lapack_int) == sizeof(int), "pivots are 32-bit integers");

// The generic bodies of the operations; MathUtils's overloads pick the
// platform function of their element type.
struct MathUtilsKernels {
  template <typename C>
  static auto* Raw(C* p) {
    if constexpr (std::is_same_v<std::remove_const_t<C>, Cplx32>)
      return reinterpret_cast<Ipp32fc*>(const_cast<Cplx32*>(p));
    else if constexpr (std::is_same_v<std::remove_const_t<C>, Cplx64>)
      return reinterpret_cast<Ipp64fc*>(const_cast<Cplx64*>(p));
    else
      return const_cast<std::remove_const_t<C>*>(p);
  }
  template <typename Container>
  static auto* P(const Container& c) { return Raw(MathUtils::Data(c)); }

  // d = f(s) over s's length by one platform call; f is element-wise.
  template <typename D, typename S, typename F>
  static void Unary(D& d, const S& s, F f) {
    SettleIfSame(d, s);
    d.Resize(s.GetSize());
    f(P(s), P(d), s.GetSize());
  }
  template <typename V, typename F>
  static void InPlace(V& v, F f) { f(P(v), v.GetSize()); }
  // d[k] = f(s[k]) over every number (both parts of complex elements).
  template <typename V, typename F>
  static void Numbers(V& d, const V& s, F f) {
    SettleIfSame(d, s);
    d.Resize(s.GetSize());
    using Part = typename V::Part;
    const int count = s.GetSize() * static_cast<int>(sizeof(MathUtils::Data(s)[0]) / sizeof(Part));
    const Part* src = reinterpret_cast<const Part*>(MathUtils::Data(s));
    Part* dst = reinterpret_cast<Part*>(MathUtils::Data(d));
    for (int i = 0; i < count; ++i) dst[i] = f(src[i]);
  }
  template <typename V>
  static void CopyRun(const V& s, int sStart, V& d, int dStart, int n) {
    using T = std::remove_cvref_t<decltype(MathUtils::Data(s)[0])>;
    if (n > 0) FloatVectorTraits<T>::Copy(P(s) + sStart, P(d) + dStart, n);
  }
  template <typename V>
  static void Flip(V& d, const V& source) {
    const StableSource<V> s(d, source);
    const int n = s.get().GetSize();
    d.Resize(n);
    for (int k = 0; k < n; ++k) MathUtils::Data(d)[k] = MathUtils::Data(s.get())[n - 1 - k];
  }
  template <typename V, typename F>
  static void ConjFlip(V& d, const V& source, F f) {
    const StableSource<V> s(d, source);
    Unary(d, s.get(), f);
  }
  // log(x + eps) in extended precision, eps the float nearest 1e-40.
  template <typename V, typename Log>
  static void GuardedLog(V& v, Log log) {
    const long double eps = static_cast<long double>(1e-40f);
    for (int i = 0; i < v.GetSize(); ++i) v[i] = static_cast<std::remove_reference_t<decltype(v[i])>>(log(v[i] + eps));
  }
  template <typename C, typename R, typename Cos, typename Sin>
  static void Expj(C& d, const R& phase, Cos cos, Sin sin) {
    R c, s;
    Unary(c, phase, cos);
    Unary(s, phase, sin);
    d.Import(c, s);
  }
  template <typename V, typename Part>
  static void Sinc(V& d, const V& s, Part t) {
    Numbers(d, s, [t](Part x) { return (-t < x && x < t) ? Part(1) - x * x / Part(6) : std::sin(x) / x; });
  }
  template <typename V>
  static void Diff(V& d, const V& s) {
    SettleIfSame(d, s);
    const int n = s.GetSize() > 0 ? s.GetSize() - 1 : 0;
    d.Resize(n);
    for (int k = 0; k < n; ++k) d[k] = s[k + 1] - s[k];
  }
  template <typename D, typename S>
  static void CopyConverted(D& d, int n, const S& s, int start) {
    SettleIfSame(d, s);
    d.Resize(n);
    for (int k = 0; k < n; ++k) MathUtils::Data(d)[k] = MathUtils::Data(s)[start + k];
  }
  template <typename V>
  static void Append(V& d, const V& first, int aStart, int aLen, const V& second, int bStart, int bLen) {
    const StableSource<V> a(d, first), b(d, second);
    d.Resize(aLen + bLen);
    CopyRun(a.get(), aStart, d, 0, aLen);
    CopyRun(b.get(), bStart, d, aLen, bLen);
  }
  template <typename V>
  static void DeleteElement(V& v, const VecInt32& idx) {
    const int n = v.GetSize();
    int cursor = 0, next = 0;
    for (int j = 0; j < n; ++j) {
      if (cursor < idx.GetSize() && j == idx[cursor])
        ++cursor;
      else
        v[next++] = v[j];
    }
    v.Resize(n - idx.GetSize());
  }

  template <typename V, typename M, typename Dot>
  static void MatVec(V& y, const M& a, const V& vector, Dot dot) {
    const StableSource<V> x(y, vector);
    const int rows = a.GetRows(), n = x.get().GetSize();
    y.Resize(rows);
    for (int i = 0; i < rows; ++i) dot(MathUtils::Data(a) + static_cast<long>(i) * n, MathUtils::Data(x.get()), n, &y[i]);
  }
  template <typename M>
  static void MatMat(M& c, const M& left, const M& right) {
    const StableSource<M> a(c, left), b(c, right);
    const int rows = a.get().GetRows(), inner = a.get().GetCols(), cols = b.get().GetCols();
    c.Resize(rows, cols);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) {
        long double sum = 0;
        for (int k = 0; k < inner; ++k) sum += static_cast<long double>(a.get()[i][k]) * b.get()[k][j];
        c[i][j] = static_cast<std::remove_reference_t<decltype(c[i][j])>>(sum);
      }
  }
  template <typename M>
  static void Transpose(M& t, const M& source) {
    const StableSource<M> s(t, source);
    const M& m = s.get();
    t.Resize(m.GetCols(), m.GetRows());
    for (int i = 0; i < m.GetRows(); ++i)
      for (int j = 0; j < m.GetCols(); ++j) t[j][i] = m[i][j];
  }

  // Row-major data handed to the column-major routines is the transpose;
  // the inverse of the transpose is the transpose of the inverse, so the
  // result read row-major is the inverse.
  template <typename M, typename T, typename Getrf, typename Getri>
  static void Inverse(M& r, const M& m, T* (*allocate)(int), Getrf getrf, Getri getri) {
    const int n = m.GetRows();
    if (m.GetCols() != n) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);  // would read past the block
    r.Resize(n, n);
    if (n == 0) return;
    FloatVectorTraits<T>::Copy(MathUtils::Data(m), MathUtils::Data(r), n * n);
    const int workLength = 64 * n;
    std::unique_ptr<int, void (*)(void*)> pivots(SorrelAllocInt32(n), SorrelDelete);
    std::unique_ptr<T, void (*)(void*)> work(allocate(workLength), SorrelDelete);
    if (!pivots || !work) SORREL_THROW(SORREL_MEMORY_ALLOCATION_ERROR);
    if (getrf(LAPACK_COL_MAJOR, n, n, MathUtils::Data(r), n, pivots.get()) != 0) SORREL_THROW(SORREL_SINGULAR_MATRIX);
    if (getri(LAPACK_COL_MAJOR, n, MathUtils::Data(r), n, pivots.get(), work.get(), workLength) != 0)
      SORREL_THROW(SORREL_SINGULAR_MATRIX);
  }
};

using K = MathUtilsKernels;

// Filling, conversion, order ---------------------------------------------------

void MathUtils::Set(VecInt16& v, short value) { K::InPlace(v, [value](auto p, int n) { ippsSet_16s(value, p, n); }); }
void MathUtils::Set(VecInt32& v, int value) { K::InPlace(v, [value](auto p, int n) { ippsSet_32s(value, p, n); }); }
void MathUtils::Set(VecReal32& v, float value) { K::InPlace(v, [value](auto p, int n) { ippsSet_32f(value, p, n); }); }
void MathUtils::Set(VecReal64& v, double value) { K::InPlace(v, [value](auto p, int n) { ippsSet_64f(value, p, n); }); }
void MathUtils::Set(VecCplx32& v, Cplx32 value) {
  K::InPlace(v, [value](auto p, int n) { ippsSet_32fc(Ipp32fc{value.re, value.im}, p, n); });
}
void MathUtils::Set(VecCplx64& v, Cplx64 value) {
  K::InPlace(v, [value](auto p, int n) { ippsSet_64fc(Ipp64fc{value.re, value.im}, p, n); });
}

void MathUtils::Convert(VecCplx64& d, const VecCplx32& s) {
  d.Resize(s.GetSize());
  ippsConvert_32f64f(reinterpret_cast<const float*>(Data(s)), reinterpret_cast<double*>(Data(d)), 2 * s.GetSize());
}

void MathUtils::Mul(VecCplx32& z, const VecReal32& r) {
  ippsMul_32f_I(Data(r), reinterpret_cast<float*>(Data(z)), r.GetSize());
}

void MathUtils::Flip(VecReal64& v) { K::InPlace(v, ippsFlip_64f_I); }
void MathUtils::Flip(VecReal32& v) { K::InPlace(v, ippsFlip_32f_I); }
void MathUtils::Flip(VecCplx32& d, const VecCplx32& s) { K::Flip(d, s); }
void MathUtils::Flip(VecCplx64& d, const VecCplx64& s) { K::Flip(d, s); }
void MathUtils::ConjFlip(VecCplx32& d, const VecCplx32& s) { K::ConjFlip(d, s, ippsConjFlip_32fc); }
void MathUtils::ConjFlip(VecCplx64& d, const VecCplx64& s) { K::ConjFlip(d, s, ippsConjFlip_64fc); }
void MathUtils::Conj(VecCplx32& d, const VecCplx32& s) { K::Unary(d, s, ippsConj_32fc); }
void MathUtils::Conj(VecCplx32& v) { K::InPlace(v, ippsConj_32fc_I); }
void MathUtils::Conj(VecCplx64& d, const VecCplx64& s) { K::Unary(d, s, ippsConj_64fc); }

// Magnitudes, powers, roots ------------------------------------------------------

void MathUtils::Abs(VecReal32& d, const VecReal32& s) { K::Unary(d, s, ippsAbs_32f); }
void MathUtils::Abs(VecReal32& v) { K::InPlace(v, ippsAbs_32f_I); }
void MathUtils::Abs(VecReal64& d, const VecReal64& s) { K::Unary(d, s, ippsAbs_64f); }
void MathUtils::Abs(VecReal64& v) { K::InPlace(v, ippsAbs_64f_I); }
void MathUtils::Abs(VecReal32& d, const VecCplx32& s) { K::Unary(d, s, ippsMagnitude_32fc); }
void MathUtils::Abs(VecReal64& d, const VecCplx64& s) { K::Unary(d, s, ippsMagnitude_64fc); }

void MathUtils::Ave(VecReal32& d, const VecReal32& a, const VecReal32& b) {
  const StableSource<VecReal32> first(d, a), second(d, b);
  d.Import(Data(first.get()), a.GetSize());
  d.Add(second).Div(2.0f);
}
void MathUtils::Ave(VecReal64& d, const VecReal64& a, const VecReal64& b) {
  const StableSource<VecReal64> first(d, a), second(d, b);
  d.Import(Data(first.get()), a.GetSize());
  d.Add(second).Div(2.0);
}

void MathUtils::Sqr(VecReal32& d, const VecReal32& s) { K::Unary(d, s, ippsSqr_32f); }
void MathUtils::Sqr(VecReal32& v) { K::InPlace(v, ippsSqr_32f_I); }
void MathUtils::Sqr(VecReal64& d, const VecReal64& s) { K::Unary(d, s, ippsSqr_64f); }
void MathUtils::Sqr(VecReal64& v) { K::InPlace(v, ippsSqr_64f_I); }
void MathUtils::Sqr(VecCplx32& d, const VecCplx32& s) { K::Unary(d, s, ippsSqr_32fc); }
void MathUtils::Sqr(VecCplx64& d, const VecCplx64& s) { K::Unary(d, s, ippsSqr_64fc); }
void MathUtils::Sqrt(VecReal32& d, const VecReal32& s) { K::Unary(d, s, ippsSqrt_32f); }
void MathUtils::Sqrt(VecReal32& v) { K::InPlace(v, ippsSqrt_32f_I); }
void MathUtils::Sqrt(VecReal64& d, const VecReal64& s) { K::Unary(d, s, ippsSqrt_64f); }
void MathUtils::Sqrt(VecReal64& v) { K::InPlace(v, ippsSqrt_64f_I); }
void MathUtils::Sqrt(VecCplx32& d, const VecCplx32& s) { K::Unary(d, s, ippsSqrt_32fc); }
void MathUtils::Sqrt(VecCplx64& d, const VecCplx64& s) { K::Unary(d, s, ippsSqrt_64fc); }

namespace {
constexpr auto kFloor = [](auto x) { return std::floor(x); };
constexpr auto kCeil = [](auto x) { return std::ceil(x); };
}  // namespace

void MathUtils::Floor(VecReal32& d, const VecReal32& s) { K::Numbers(d, s, kFloor); }
void MathUtils::Floor(VecCplx32& d, const VecCplx32& s) { K::Numbers(d, s, kFloor); }
void MathUtils::Floor(VecReal64& d, const VecReal64& s) { K::Numbers(d, s, kFloor); }
void MathUtils::Floor(VecCplx64& d, const VecCplx64& s) { K::Numbers(d, s, kFloor); }
void MathUtils::Ceil(VecReal32& d, const VecReal32& s) { K::Numbers(d, s, kCeil); }
void MathUtils::Ceil(VecCplx32& d, const VecCplx32& s) { K::Numbers(d, s, kCeil); }
void MathUtils::Ceil(VecReal64& d, const VecReal64& s) { K::Numbers(d, s, kCeil); }
void MathUtils::Ceil(VecCplx64& d, const VecCplx64& s) { K::Numbers(d, s, kCeil); }

// Transcendental functions -------------------------------------------------------

// The single- and double-precision forms of one vector-math function.
#define SORREL_MATH_UNARY(name)                                                                        \
  void MathUtils::name(VecReal32& d, const VecReal32& s) { K::Unary(d, s, ipps##name##_32f_A24); } \
  void MathUtils::name(VecReal64& d, const VecReal64& s) { K::Unary(d, s, ipps##name##_64f_A53); }
SORREL_MATH_UNARY(Cos)
SORREL_MATH_UNARY(Sin)
SORREL_MATH_UNARY(Atan)
SORREL_MATH_UNARY(Log10)
SORREL_MATH_UNARY(Ln)
SORREL_MATH_UNARY(Exp)
SORREL_MATH_UNARY(Erf)
#undef SORREL_MATH_UNARY

void MathUtils::Atan2(VecReal32& d, const VecReal32& a, const VecReal32& b) {
  SettleIfSame(d, a);
  SettleIfSame(d, b);
  d.Resize(a.GetSize());
  ippsAtan2_32f_A24(Data(a), Data(b), Data(d), a.GetSize());
}
void MathUtils::Atan2(VecReal64& d, const VecReal64& a, const VecReal64& b) {
  SettleIfSame(d, a);
  SettleIfSame(d, b);
  d.Resize(a.GetSize());
  ippsAtan2_64f_A53(Data(a), Data(b), Data(d), a.GetSize());
}

void MathUtils::Log10(VecReal32& v) { K::GuardedLog(v, [](long double x) { return std::log10(x); }); }
void MathUtils::Log10(VecReal64& v) { K::GuardedLog(v, [](long double x) { return std::log10(x); }); }
void MathUtils::Ln(VecReal32& v) { K::GuardedLog(v, [](long double x) { return std::log(x); }); }
void MathUtils::Ln(VecReal64& v) { K::GuardedLog(v, [](long double x) { return std::log(x); }); }

namespace {
constexpr auto kPow10 = [](auto x) { return static_cast<decltype(x)>(std::pow(10.0, static_cast<double>(x))); };
}  // namespace

void MathUtils::Pow10(VecReal32& d, const VecReal32& s) { K::Numbers(d, s, kPow10); }
void MathUtils::Pow10(VecReal64& d, const VecReal64& s) { K::Numbers(d, s, kPow10); }
void MathUtils::Pow10(VecReal32& v) { K::Numbers(v, v, kPow10); }
void MathUtils::Pow10(VecReal64& v) { K::Numbers(v, v, kPow10); }

void MathUtils::Pow(VecReal32& d, const VecReal32& s, float p) {
  K::Unary(d, s, [p](const Ipp32f* src, Ipp32f* dst, int n) { return ippsPowx_32f_A24(src, p, dst, n); });
}
void MathUtils::Pow(VecReal64& d, const VecReal64& s, float p) {
  K::Unary(d, s, [p](const Ipp64f* src, Ipp64f* dst, int n) { return ippsPowx_64f_A53(src, p, dst, n); });
}

void MathUtils::Expj(VecCplx32& d, const VecReal32& phase) { K::Expj(d, phase, ippsCos_32f_A24, ippsSin_32f_A24); }
void MathUtils::Expj(VecCplx64& d, const VecReal64& phase) { K::Expj(d, phase, ippsCos_64f_A53, ippsSin_64f_A53); }

void MathUtils::Sinc(VecReal32& d, const VecReal32& s, float tol) {
  K::Sinc(d, s, static_cast<float>(std::pow(120.0 * tol, 0.25)));
}
void MathUtils::Sinc(VecReal64& d, const VecReal64& s, float tol) { K::Sinc(d, s, std::pow(120.0 * tol, 0.25)); }

void MathUtils::Diff(VecReal32& d, const VecReal32& s) { K::Diff(d, s); }
void MathUtils::Diff(VecReal64& d, const VecReal64& s) { K::Diff(d, s); }

// Copying and splicing ------------------------------------------------------------

// The copy forms shared by the four floating-point vectors.
#define SORREL_MATH_COPY(V)                                                                                      \
  void MathUtils::Copy(V& d, int n, const V& s, int start) {                                                    \
    SettleIfSame(d, s);                                                                                           \
    d.Resize(n);                                                                                                  \
    K::CopyRun(s, start, d, 0, n);                                                                                \
  }                                                                                                               \
  void MathUtils::Copy(V& d, const V& s, int start) { Copy(d, s.GetSize() - start, s, start); }                 \
  void MathUtils::Copy(V& d, int dStart, int n, const V& s, int sStart) { K::CopyRun(s, sStart, d, dStart, n); } \
  void MathUtils::Append(V& d, const V& a, int aStart, int aLen, const V& b, int bStart, int bLen) {             \
    K::Append(d, a, aStart, aLen, b, bStart, bLen);                                                               \
  }                                                                                                               \
  void MathUtils::Append(V& d, const V& a, const V& b) { K::Append(d, a, 0, a.GetSize(), b, 0, b.GetSize()); }
SORREL_MATH_COPY(VecReal32)
SORREL_MATH_COPY(VecCplx32)
SORREL_MATH_COPY(VecReal64)
SORREL_MATH_COPY(VecCplx64)
#undef SORREL_MATH_COPY

void MathUtils::Copy(int dStart, VecCplx32& d, int n, int sStart, const VecCplx32& s) { Copy(d, dStart, n, s, sStart); }
void MathUtils::Copy(VecInt32& d, int n, const VecInt32& s, int start) { K::CopyConverted(d, n, s, start); }
void MathUtils::Copy(VecUInt32& d, int n, const VecUInt32& s, int start) { K::CopyConverted(d, n, s, start); }
void MathUtils::Copy(VecReal64& d, int n, const VecUInt32& s, int start) { K::CopyConverted(d, n, s, start); }
void MathUtils::Copy(VecReal64& d, int n, const VecInt32& s, int start) {
  d.Resize(n);  // a different object: d and s differ in type
  ippsConvert_32s64f(Data(s) + start, Data(d), n);
}

void MathUtils::DeleteElement(VecReal64& v, const VecInt32& idx) { K::DeleteElement(v, idx); }
void MathUtils::DeleteElement(VecReal32& v, const VecInt32& idx) { K::DeleteElement(v, idx); }

// Scalar and integer helpers -------------------------------------------------------

int MathUtils::Pow2(int n) {
  // Doubling a 32-bit value 32 times or more leaves nothing.
  if (n >= 32) return 0;
  std::uint32_t value = 1;
  for (int i = 0; i < n; ++i) value *= 2;
  return static_cast<int>(value);
}

long long MathUtils::Pow2(long long n) {
  return Pow2(static_cast<int>(n < 0 ? 0 : n > 32 ? 32 : n));
}

int MathUtils::PowOf2(int x) {
  if (x <= 0) return -1;
  const int k = static_cast<int>(std::log(static_cast<double>(x)) / 0.6931472);
  if (x == Pow2(k)) return k;
  if (x == Pow2(k + 1)) return k + 1;
  return -1;
}

int MathUtils::NextPowOf2(int n) {
  if (n == 0) return 0;
  int bits = 0;
  for (std::uint32_t rest = static_cast<std::uint32_t>(n); rest != 0; rest >>= 1) ++bits;
  const std::uint32_t p = std::uint32_t{1} << (bits - 1);
  return static_cast<int>(p == static_cast<std::uint32_t>(n) ? p : 2 * p);
}

int MathUtils::Sqrt(int n) {
  const long long a = static_cast<long long>(std::sqrt(static_cast<double>(n)));
  return static_cast<int>((a + 1) * (a + 1) == n ? a + 1 : a);
}

float MathUtils::Erf(float x) {
  if (x == 0) return 0;
  const long double ax = std::fabs(static_cast<long double>(x));
  const long double t = 1.0L / (1.0L + 0.3275911L * ax);
  const long double poly =
      t * (0.254829592L + t * (-0.284496736L + t * (1.421413741L + t * (-1.453152027L + t * 1.061405429L))));
  const long double value = 1.0L - poly * std::exp(-ax * ax);
  return static_cast<float>(x > 0 ? value : -value);
}

int MathUtils::ToFixedPoint(float x, int bits) { return ToFixedPoint(x, 1.0f, bits); }

namespace {
// Halves away from zero, then left-aligned in 32 bits.
int LeftAligned(double v, bool positive, int bits) {
  const auto rounded = static_cast<std::int64_t>(positive ? v + 0.5 : v - 0.5);
  const int shift = bits >= 1 && bits <= 32 ? 32 - bits : 0;
  return static_cast<int>(static_cast<std::uint32_t>(rounded) << shift);
}
double FullCode(int bits) { return std::ldexp(1.0, bits - 1) - 1.0; }
}  // namespace

int MathUtils::ToFixedPoint(float x, float fullScale, int bits) {
  const float clamped = x > fullScale ? fullScale : x < -fullScale ? -fullScale : x;
  return LeftAligned(FullCode(bits) * clamped / fullScale, clamped > 0, bits);
}

void MathUtils::ToFixedPoint(VecInt32& d, const VecReal32& s, int bits) {
  d.Resize(s.GetSize());
  const double code = FullCode(bits);
  for (int i = 0; i < s.GetSize(); ++i) d[i] = LeftAligned(code * s[i], s[i] > 0, bits);
}

// Matrices -------------------------------------------------------------------

void MathUtils::Mul(VecReal32& y, const MatReal32& a, const VecReal32& x) { K::MatVec(y, a, x, ippsDotProd_32f); }
void MathUtils::Mul(VecReal64& y, const MatReal64& a, const VecReal64& x) { K::MatVec(y, a, x, ippsDotProd_64f); }
void MathUtils::Mul(MatReal32& c, const MatReal32& a, const MatReal32& b) { K::MatMat(c, a, b); }
void MathUtils::Mul(MatReal64& c, const MatReal64& a, const MatReal64& b) { K::MatMat(c, a, b); }
void MathUtils::Trns(MatReal32& t, const MatReal32& m) { K::Transpose(t, m); }
void MathUtils::Trns(MatReal64& t, const MatReal64& m) { K::Transpose(t, m); }

void MathUtils::Inv(MatReal32& r, const MatReal32& m) {
  K::Inverse(r, m, SorrelAllocReal32, LAPACKE_sgetrf_work, LAPACKE_sgetri_work);
}
void MathUtils::Inv(MatReal64& r, const MatReal64& m) {
  K::Inverse(r, m, SorrelAllocReal64, LAPACKE_dgetrf_work, LAPACKE_dgetri_work);
}

float MathUtils::SumRow(MatReal32& m, int r) {
  long double sum = 0;
  for (int j = 0; j < m.GetCols(); ++j) sum += m[r][j];
  return static_cast<float>(sum);
}

float MathUtils::SumCol(MatReal32& m, int c) {
  long double sum = 0;
  for (int i = 0; i < m.GetRows(); ++i) sum += m[i][c];
  return static_cast<float>(sum);
}

}  // namespace Sorrel
