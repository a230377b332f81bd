// Fourier transform plans over FFTW3.
//
// FFTW's planner is not thread-safe, its execution is: every FFTW plan is made
// under one process-wide lock and kept in a cache for the life of the process,
// so a second spec of the same length and precision costs no planning at all.
// Transforms run through FFTW's new-array interface, out of place (in-place
// calls go through the work buffer): with FFTW's SIMD plan when both arrays
// have the alignment of FFTW's own allocations, else with a plan made for
// unaligned data.

#include "ipp/ipps.h"
#include "elementwise.h"

#include <fftw3.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

// The FFTW interface of one precision.
template <typename R>
struct Fftw;

template <>
struct Fftw<double> {
  using Plan = fftw_plan;
  using Complex = fftw_complex;
  static void* Malloc(std::size_t bytes) { return fftw_malloc(bytes); }
  static void Free(void* p) { fftw_free(p); }
  static int AlignmentOf(const void* p) { return fftw_alignment_of(static_cast<double*>(const_cast<void*>(p))); }
  static Plan C2C(int n, Complex* in, Complex* out, int sign, unsigned flags) {
    return fftw_plan_dft_1d(n, in, out, sign, flags);
  }
  static Plan R2C(int n, double* in, Complex* out, unsigned flags) { return fftw_plan_dft_r2c_1d(n, in, out, flags); }
  static Plan C2R(int n, Complex* in, double* out, unsigned flags) { return fftw_plan_dft_c2r_1d(n, in, out, flags); }
  static void Run(Plan p, Complex* in, Complex* out) { fftw_execute_dft(p, in, out); }
  static void Run(Plan p, double* in, Complex* out) { fftw_execute_dft_r2c(p, in, out); }
  static void Run(Plan p, Complex* in, double* out) { fftw_execute_dft_c2r(p, in, out); }
};

template <>
struct Fftw<float> {
  using Plan = fftwf_plan;
  using Complex = fftwf_complex;
  static void* Malloc(std::size_t bytes) { return fftwf_malloc(bytes); }
  static void Free(void* p) { fftwf_free(p); }
  static int AlignmentOf(const void* p) { return fftwf_alignment_of(static_cast<float*>(const_cast<void*>(p))); }
  static Plan C2C(int n, Complex* in, Complex* out, int sign, unsigned flags) {
    return fftwf_plan_dft_1d(n, in, out, sign, flags);
  }
  static Plan R2C(int n, float* in, Complex* out, unsigned flags) { return fftwf_plan_dft_r2c_1d(n, in, out, flags); }
  static Plan C2R(int n, Complex* in, float* out, unsigned flags) { return fftwf_plan_dft_c2r_1d(n, in, out, flags); }
  static void Run(Plan p, Complex* in, Complex* out) { fftwf_execute_dft(p, in, out); }
  static void Run(Plan p, float* in, Complex* out) { fftwf_execute_dft_r2c(p, in, out); }
  static void Run(Plan p, Complex* in, float* out) { fftwf_execute_dft_c2r(p, in, out); }
};

enum class Shape { kComplex, kReal };
enum class Direction { kForward, kInverse };
enum class Alignment { kSimd, kAny };

std::mutex& PlannerLock() {
  static std::mutex lock;
  return lock;
}

// The FFTW plan for one transform, made on first request (under the planner
// lock) and then shared by every spec that needs it. Null when FFTW cannot
// make it.
template <typename R>
typename Fftw<R>::Plan CachedPlan(Shape shape, Direction dir, Alignment alignment, int n) {
  using F = Fftw<R>;
  using Key = std::tuple<Shape, Direction, Alignment, int>;
  static std::map<Key, typename F::Plan> cache;

  std::lock_guard<std::mutex> guard(PlannerLock());
  const Key key{shape, dir, alignment, n};
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  // Estimated plans leave the arrays untouched. SIMD plans run on arrays
  // aligned like FFTW's own allocations, unaligned plans on any.
  const unsigned flags = FFTW_ESTIMATE | (alignment == Alignment::kAny ? FFTW_UNALIGNED : 0u) |
                         (dir == Direction::kInverse && shape == Shape::kReal ? FFTW_DESTROY_INPUT : 0u);
  const std::size_t complexCount = shape == Shape::kComplex ? static_cast<std::size_t>(n) : static_cast<std::size_t>(n) / 2 + 1;
  auto* in = static_cast<typename F::Complex*>(F::Malloc(sizeof(typename F::Complex) * complexCount));
  auto* out = static_cast<typename F::Complex*>(F::Malloc(sizeof(typename F::Complex) * complexCount));
  typename F::Plan plan = nullptr;
  if (in != nullptr && out != nullptr) {
    if (shape == Shape::kComplex)
      plan = F::C2C(n, in, out, dir == Direction::kForward ? FFTW_FORWARD : FFTW_BACKWARD, flags);
    else if (dir == Direction::kForward)
      plan = F::R2C(n, reinterpret_cast<R*>(in), out, flags);
    else
      plan = F::C2R(n, in, reinterpret_cast<R*>(out), flags);
  }
  F::Free(in);
  F::Free(out);
  if (plan != nullptr) cache.emplace(key, plan);
  return plan;
}

}  // namespace

// One fixed-length transform: its scaling and the FFTW plans of both
// directions, for aligned and for unaligned arrays. The platform's spec types
// are this record under their names.
template <typename R, Shape S>
struct FourierSpec {
  using Plan = typename Fftw<R>::Plan;
  int length;
  int flag;
  Plan plans[2][2];  // [direction][alignment]

  Plan For(Direction dir, const void* in, const void* out) const {
    const bool simd = Fftw<R>::AlignmentOf(in) == 0 && Fftw<R>::AlignmentOf(out) == 0;
    return plans[static_cast<int>(dir)][static_cast<int>(simd ? Alignment::kSimd : Alignment::kAny)];
  }
};

struct IppsFFTSpec_C_32fc : FourierSpec<float, Shape::kComplex> {};
struct IppsDFTSpec_C_32fc : FourierSpec<float, Shape::kComplex> {};
struct IppsDFTSpec_R_32f : FourierSpec<float, Shape::kReal> {};
struct IppsDFTSpec_C_64fc : FourierSpec<double, Shape::kComplex> {};
struct IppsDFTSpec_R_64f : FourierSpec<double, Shape::kReal> {};

namespace {

template <typename Spec>
constexpr Shape ShapeOf() {
  if constexpr (std::is_base_of_v<FourierSpec<float, Shape::kReal>, Spec> ||
                std::is_base_of_v<FourierSpec<double, Shape::kReal>, Spec>)
    return Shape::kReal;
  else
    return Shape::kComplex;
}

template <typename Spec>
using RealOf = std::conditional_t<std::is_base_of_v<FourierSpec<float, ShapeOf<Spec>()>, Spec>, float, double>;

// Bytes of the work buffer: room for the source of an in-place complex
// transform, or for the half spectrum of a real one.
template <typename Spec>
long long BufferBytes(int n) {
  const long long complexCount = ShapeOf<Spec>() == Shape::kComplex ? n : n / 2 + 1;
  return complexCount * 2 * static_cast<long long>(sizeof(RealOf<Spec>));
}

bool ValidFlag(int flag) {
  return flag == IPP_FFT_DIV_FWD_BY_N || flag == IPP_FFT_DIV_INV_BY_N || flag == IPP_FFT_DIV_BY_SQRTN ||
         flag == IPP_FFT_NODIV_BY_ANY;
}

template <typename Spec>
IppStatus InitAlloc(Spec** ppSpec, int length, int flag) {
  if (ppSpec == nullptr) return ippStsNullPtrErr;
  *ppSpec = nullptr;
  if (length < 1 || BufferBytes<Spec>(length) > INT_MAX) return ippStsSizeErr;
  if (!ValidFlag(flag)) return ippStsFftFlagErr;
  using R = RealOf<Spec>;
  auto* spec = new (std::nothrow) Spec{};
  if (spec == nullptr) return ippStsMemAllocErr;
  spec->length = length;
  spec->flag = flag;
  for (Direction dir : {Direction::kForward, Direction::kInverse})
    for (Alignment alignment : {Alignment::kSimd, Alignment::kAny}) {
      auto plan = CachedPlan<R>(ShapeOf<Spec>(), dir, alignment, length);
      if (plan == nullptr) {
        delete spec;
        return ippStsMemAllocErr;
      }
      spec->plans[static_cast<int>(dir)][static_cast<int>(alignment)] = plan;
    }
  *ppSpec = spec;
  return ippStsNoErr;
}

template <typename Spec>
IppStatus Free(Spec* pSpec) {
  if (pSpec == nullptr) return ippStsNullPtrErr;
  delete pSpec;  // the FFTW plans stay in the cache
  return ippStsNoErr;
}

template <typename Spec>
IppStatus GetBufSize(const Spec* pSpec, int* pSize) {
  if (pSpec == nullptr || pSize == nullptr) return ippStsNullPtrErr;
  *pSize = static_cast<int>(BufferBytes<Spec>(pSpec->length));
  return ippStsNoErr;
}

template <typename R>
void Scale(R* data, std::size_t count, int n, int flag, Direction dir) {
  R factor = 1;
  if (flag == IPP_FFT_DIV_BY_SQRTN)
    factor = static_cast<R>(1.0 / std::sqrt(static_cast<double>(n)));
  else if ((flag == IPP_FFT_DIV_FWD_BY_N && dir == Direction::kForward) ||
           (flag == IPP_FFT_DIV_INV_BY_N && dir == Direction::kInverse))
    factor = static_cast<R>(1.0 / n);
  if (factor == 1) return;
  for (std::size_t i = 0; i < count; ++i) data[i] *= factor;
}

bool Overlap(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) {
  auto pa = reinterpret_cast<std::uintptr_t>(a);
  auto pb = reinterpret_cast<std::uintptr_t>(b);
  return pa < pb + bBytes && pb < pa + aBytes;
}

// The caller's work buffer, or, when the call needs one and the caller gave
// none, one of this call's own.
class WorkBuffer {
 public:
  WorkBuffer(Ipp8u* given, long long bytes, bool needed) : m_ptr(given) {
    if (needed && m_ptr == nullptr) {
      m_own.resize(static_cast<std::size_t>(bytes) + 16);
      m_ptr = m_own.data();
    }
  }
  Ipp8u* get() const { return m_ptr; }

 private:
  Ipp8u* m_ptr;
  std::vector<Ipp8u> m_own;
};

template <typename Spec, typename C>
IppStatus ComplexTransform(const C* pSrc, C* pDst, const Spec* pSpec, Ipp8u* pBuffer, Direction dir) {
  if (pSrc == nullptr || pDst == nullptr || pSpec == nullptr) return ippStsNullPtrErr;
  using R = RealOf<Spec>;
  using F = Fftw<R>;
  const int n = pSpec->length;
  const std::size_t bytes = sizeof(C) * static_cast<std::size_t>(n);
  const C* src = pSrc;
  const bool overlap = Overlap(pSrc, bytes, pDst, bytes);
  WorkBuffer buffer(pBuffer, BufferBytes<Spec>(n), overlap);
  if (overlap) {
    std::memcpy(buffer.get(), pSrc, bytes);
    src = reinterpret_cast<const C*>(buffer.get());
  }
  F::Run(pSpec->For(dir, src, pDst),
         reinterpret_cast<typename F::Complex*>(const_cast<C*>(src)), reinterpret_cast<typename F::Complex*>(pDst));
  Scale(reinterpret_cast<R*>(pDst), 2 * static_cast<std::size_t>(n), n, pSpec->flag, dir);
  return ippStsNoErr;
}

template <typename Spec, typename R>
IppStatus RealForward(const R* pSrc, R* pDst, const Spec* pSpec, Ipp8u* pBuffer) {
  if (pSrc == nullptr || pDst == nullptr || pSpec == nullptr) return ippStsNullPtrErr;
  using F = Fftw<R>;
  const int n = pSpec->length;
  const std::size_t srcBytes = sizeof(R) * static_cast<std::size_t>(n);
  const std::size_t dstCount = 2 * (static_cast<std::size_t>(n) / 2 + 1);
  const R* src = pSrc;
  const bool overlap = Overlap(pSrc, srcBytes, pDst, dstCount * sizeof(R));
  WorkBuffer buffer(pBuffer, BufferBytes<Spec>(n), overlap);
  if (overlap) {
    std::memcpy(buffer.get(), pSrc, srcBytes);
    src = reinterpret_cast<const R*>(buffer.get());
  }
  F::Run(pSpec->For(Direction::kForward, src, pDst), const_cast<R*>(src), reinterpret_cast<typename F::Complex*>(pDst));
  pDst[1] = 0;
  if (n % 2 == 0) pDst[n + 1] = 0;
  Scale(pDst, dstCount, n, pSpec->flag, Direction::kForward);
  return ippStsNoErr;
}

template <typename Spec, typename R>
IppStatus RealInverse(const R* pSrc, R* pDst, const Spec* pSpec, Ipp8u* pBuffer) {
  if (pSrc == nullptr || pDst == nullptr || pSpec == nullptr) return ippStsNullPtrErr;
  using F = Fftw<R>;
  const int n = pSpec->length;
  const std::size_t srcCount = 2 * (static_cast<std::size_t>(n) / 2 + 1);
  // FFTW's inverse overwrites its input: it works on a copy of the bins.
  WorkBuffer buffer(pBuffer, BufferBytes<Spec>(n), true);
  R* half = reinterpret_cast<R*>(buffer.get());
  std::memcpy(half, pSrc, srcCount * sizeof(R));
  half[1] = 0;
  if (n % 2 == 0) half[n + 1] = 0;
  F::Run(pSpec->For(Direction::kInverse, half, pDst), reinterpret_cast<typename F::Complex*>(half), pDst);
  Scale(pDst, static_cast<std::size_t>(n), n, pSpec->flag, Direction::kInverse);
  return ippStsNoErr;
}

template <typename C>
IppStatus ConjCcs(C* pSrcDst, int lenDst) {
  if (IppStatus st = ipp_detail::CheckArgs(lenDst, pSrcDst); st != ippStsNoErr) return st;
  for (int k = lenDst / 2 + 1; k < lenDst; ++k) pSrcDst[k] = {pSrcDst[lenDst - k].re, -pSrcDst[lenDst - k].im};
  return ippStsNoErr;
}

double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  const double q = x * x / 4.0;
  for (int k = 1; k < 500; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

template <typename R>
IppStatus WinKaiser(R* pSrcDst, int len, float alpha) {
  if (IppStatus st = ipp_detail::CheckArgs(len, pSrcDst); st != ippStsNoErr) return st;
  if (len == 1) return ippStsNoErr;
  const double beta = std::fabs(static_cast<double>(alpha)) * (len - 1) / 2.0;
  const double norm = BesselI0(beta);
  for (int k = 0; k < len; ++k) {
    const double t = 2.0 * k / (len - 1) - 1.0;
    pSrcDst[k] = static_cast<R>(pSrcDst[k] * (BesselI0(beta * std::sqrt(std::fmax(0.0, 1.0 - t * t))) / norm));
  }
  return ippStsNoErr;
}

}  // namespace

IppStatus ippsFFTInitAlloc_C_32fc(IppsFFTSpec_C_32fc** ppSpec, int order, int flag, IppHintAlgorithm) {
  if (ppSpec == nullptr) return ippStsNullPtrErr;
  *ppSpec = nullptr;
  if (order < 0 || order > 27) return ippStsFftOrderErr;
  return InitAlloc(ppSpec, 1 << order, flag);
}
IppStatus ippsFFTFree_C_32fc(IppsFFTSpec_C_32fc* pSpec) { return Free(pSpec); }
IppStatus ippsFFTGetBufSize_C_32fc(const IppsFFTSpec_C_32fc* pSpec, int* pSize) { return GetBufSize(pSpec, pSize); }
IppStatus ippsFFTFwd_CToC_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, const IppsFFTSpec_C_32fc* pSpec, Ipp8u* pBuffer) {
  return ComplexTransform(pSrc, pDst, pSpec, pBuffer, Direction::kForward);
}
IppStatus ippsFFTInv_CToC_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, const IppsFFTSpec_C_32fc* pSpec, Ipp8u* pBuffer) {
  return ComplexTransform(pSrc, pDst, pSpec, pBuffer, Direction::kInverse);
}

// The hint has no effect: every plan is FFTW's estimated one.
#define IPPS_DEFINE_DFT(sfx)                                                                               \
  IppStatus ippsDFTInitAlloc_##sfx(IppsDFTSpec_##sfx** ppSpec, int length, int flag, IppHintAlgorithm) { \
    return InitAlloc(ppSpec, length, flag);                                                                \
  }                                                                                                        \
  IppStatus ippsDFTFree_##sfx(IppsDFTSpec_##sfx* pSpec) { return Free(pSpec); }                            \
  IppStatus ippsDFTGetBufSize_##sfx(const IppsDFTSpec_##sfx* pSpec, int* pSize) { return GetBufSize(pSpec, pSize); }
IPPS_DEFINE_DFT(C_32fc)
IPPS_DEFINE_DFT(R_32f)
IPPS_DEFINE_DFT(C_64fc)
IPPS_DEFINE_DFT(R_64f)
#undef IPPS_DEFINE_DFT

IppStatus ippsDFTFwd_CToC_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, const IppsDFTSpec_C_32fc* pSpec, Ipp8u* pBuffer) {
  return ComplexTransform(pSrc, pDst, pSpec, pBuffer, Direction::kForward);
}
IppStatus ippsDFTInv_CToC_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, const IppsDFTSpec_C_32fc* pSpec, Ipp8u* pBuffer) {
  return ComplexTransform(pSrc, pDst, pSpec, pBuffer, Direction::kInverse);
}
IppStatus ippsDFTFwd_CToC_64fc(const Ipp64fc* pSrc, Ipp64fc* pDst, const IppsDFTSpec_C_64fc* pSpec, Ipp8u* pBuffer) {
  return ComplexTransform(pSrc, pDst, pSpec, pBuffer, Direction::kForward);
}
IppStatus ippsDFTInv_CToC_64fc(const Ipp64fc* pSrc, Ipp64fc* pDst, const IppsDFTSpec_C_64fc* pSpec, Ipp8u* pBuffer) {
  return ComplexTransform(pSrc, pDst, pSpec, pBuffer, Direction::kInverse);
}
IppStatus ippsDFTFwd_RToCCS_32f(const Ipp32f* pSrc, Ipp32f* pDst, const IppsDFTSpec_R_32f* pSpec, Ipp8u* pBuffer) {
  return RealForward(pSrc, pDst, pSpec, pBuffer);
}
IppStatus ippsDFTFwd_RToCCS_64f(const Ipp64f* pSrc, Ipp64f* pDst, const IppsDFTSpec_R_64f* pSpec, Ipp8u* pBuffer) {
  return RealForward(pSrc, pDst, pSpec, pBuffer);
}
IppStatus ippsDFTInv_CCSToR_32f(const Ipp32f* pSrc, Ipp32f* pDst, const IppsDFTSpec_R_32f* pSpec, Ipp8u* pBuffer) {
  return RealInverse(pSrc, pDst, pSpec, pBuffer);
}
IppStatus ippsDFTInv_CCSToR_64f(const Ipp64f* pSrc, Ipp64f* pDst, const IppsDFTSpec_R_64f* pSpec, Ipp8u* pBuffer) {
  return RealInverse(pSrc, pDst, pSpec, pBuffer);
}

IppStatus ippsConjCcs_32fc_I(Ipp32fc* pSrcDst, int lenDst) { return ConjCcs(pSrcDst, lenDst); }
IppStatus ippsConjCcs_64fc_I(Ipp64fc* pSrcDst, int lenDst) { return ConjCcs(pSrcDst, lenDst); }

IppStatus ippsWinKaiser_32f_I(Ipp32f* pSrcDst, int len, float alpha) { return WinKaiser(pSrcDst, len, alpha); }
IppStatus ippsWinKaiser_64f_I(Ipp64f* pSrcDst, int len, float alpha) { return WinKaiser(pSrcDst, len, alpha); }
