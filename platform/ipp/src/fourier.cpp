// Fourier transform set-ups over FFTW3.
//
// A transform set-up is a length, a scaling flag and the planning rigor its hint asks
// for; it takes the FFTW plans it needs from the process-wide cache
// (fftw_plans.h) on first use, one per direction, alignment and placement,
// and holds them until it is freed, so transforms run without locks.
//
// Placement: a transform whose source and destination are one array runs an
// in-place plan; one whose arrays overlap otherwise first moves the source
// onto the destination and runs in place too; disjoint arrays run an
// out-of-place plan. Only the real inverse needs the work buffer: FFTW's
// complex-to-real transform overwrites its input, so the input is copied
// there; without a buffer an input-preserving plan runs instead. No transform
// allocates.
//
// Scaling is folded into the copy or move of the source where there is one,
// and is otherwise one pass over the result.

#include "ipp/ipps.h"
#include "bessel.h"
#include "elementwise.h"
#include "fftw_plans.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

using ipp_fft::Alignment;
using ipp_fft::Direction;
using ipp_fft::Fftw;
using ipp_fft::Placement;
using ipp_fft::PlanEntry;
using ipp_fft::PlanKey;
using ipp_fft::Rigor;
using ipp_fft::Shape;

// One fixed-length transform: its scaling, rigor and the plans it holds,
// [direction][alignment][placement], taken from the cache on first use. The
// platform's Fourier set-up types are this record under their names.
template <typename R, Shape S>
struct FourierSpec {
  using Plan = typename Fftw<R>::Plan;
  using Real = R;
  static constexpr Shape kShape = S;
  int length = 0;
  int flag = 0;
  Rigor rigor = Rigor::kEstimate;
  mutable std::atomic<PlanEntry<R>*> entries[2][2][3] = {};

  // The plan for the arrays, or null when FFTW cannot make it.
  Plan For(Direction dir, Placement placement, const void* in, const void* out) const {
    const bool simd = Fftw<R>::AlignmentOf(in) == 0 && Fftw<R>::AlignmentOf(out) == 0;
    return For(dir, placement, simd ? Alignment::kSimd : Alignment::kAny);
  }
  Plan For(Direction dir, Placement placement, Alignment alignment) const {
    auto& slot = entries[static_cast<int>(dir)][static_cast<int>(alignment)][static_cast<int>(placement)];
    PlanEntry<R>* entry = slot.load(std::memory_order_acquire);
    if (entry == nullptr) {
      PlanEntry<R>* made = ipp_fft::AcquirePlan<R>(PlanKey{S, dir, alignment, placement, rigor, length});
      if (made == nullptr) return nullptr;
      if (slot.compare_exchange_strong(entry, made, std::memory_order_acq_rel))
        entry = made;
      else
        ipp_fft::ReleasePlan<R>(made);  // another thread was first; entry holds its plan
    }
    return ipp_fft::PlanOf<R>(entry);
  }

  ~FourierSpec() {
    for (auto& byAlignment : entries)
      for (auto& byPlacement : byAlignment)
        for (auto& slot : byPlacement) ipp_fft::ReleasePlan<R>(slot.load(std::memory_order_acquire));
  }
};

struct IppsFFTSpec_C_32fc : FourierSpec<float, Shape::kComplex> {};
struct IppsFFTSpec_C_32f : FourierSpec<float, Shape::kSplit> {};
struct IppsDFTSpec_C_32fc : FourierSpec<float, Shape::kComplex> {};
struct IppsDFTSpec_R_32f : FourierSpec<float, Shape::kReal> {};
struct IppsDFTSpec_C_64fc : FourierSpec<double, Shape::kComplex> {};
struct IppsDFTSpec_R_64f : FourierSpec<double, Shape::kReal> {};

namespace {

template <typename Spec>
constexpr Shape ShapeOf() {
  return Spec::kShape;
}

template <typename Spec>
using RealOf = typename Spec::Real;

// Bytes of the work buffer: room for the source of an in-place complex
// transform, or for the half spectrum of a real one. (Only the real inverse
// uses it; the size is kept for callers that size their buffers by it.)
template <typename Spec>
long long BufferBytes(int n) {
  const long long complexCount = ShapeOf<Spec>() == Shape::kReal ? n / 2 + 1 : n;
  return complexCount * 2 * static_cast<long long>(sizeof(RealOf<Spec>));
}

bool ValidFlag(int flag) {
  return flag == IPP_FFT_DIV_FWD_BY_N || flag == IPP_FFT_DIV_INV_BY_N || flag == IPP_FFT_DIV_BY_SQRTN ||
         flag == IPP_FFT_NODIV_BY_ANY;
}

// The accurate hint asks for measured plans; the others take FFTW's estimate.
Rigor RigorOf(IppHintAlgorithm hint) { return hint == ippAlgHintAccurate ? Rigor::kMeasure : Rigor::kEstimate; }

template <typename Spec>
IppStatus InitAlloc(Spec** ppSpec, int length, int flag, IppHintAlgorithm hint) {
  if (ppSpec == nullptr) return ippStsNullPtrErr;
  *ppSpec = nullptr;
  if (length < 1 || BufferBytes<Spec>(length) > INT_MAX) return ippStsSizeErr;
  if (!ValidFlag(flag)) return ippStsFftFlagErr;
  auto* spec = new (std::nothrow) Spec{};
  if (spec == nullptr) return ippStsMemAllocErr;
  spec->length = length;
  spec->flag = flag;
  spec->rigor = RigorOf(hint);
  *ppSpec = spec;
  return ippStsNoErr;
}

// A power-of-two transform of 2^order points, 0 <= order <= 27.
template <typename Spec>
IppStatus InitAllocOrder(Spec** ppSpec, int order, int flag, IppHintAlgorithm hint) {
  if (ppSpec == nullptr) return ippStsNullPtrErr;
  *ppSpec = nullptr;
  if (order < 0 || order > 27) return ippStsFftOrderErr;
  return InitAlloc(ppSpec, 1 << order, flag, hint);
}

template <typename Spec>
IppStatus Free(Spec* pSpec) {
  if (pSpec == nullptr) return ippStsNullPtrErr;
  delete pSpec;  // releases its plans to the cache
  return ippStsNoErr;
}

template <typename Spec>
IppStatus GetBufSize(const Spec* pSpec, int* pSize) {
  if (pSpec == nullptr || pSize == nullptr) return ippStsNullPtrErr;
  *pSize = static_cast<int>(BufferBytes<Spec>(pSpec->length));
  return ippStsNoErr;
}

// The factor of the flag for the direction.
template <typename R>
R ScaleOf(int n, int flag, Direction dir) {
  if (flag == IPP_FFT_DIV_BY_SQRTN) return static_cast<R>(1.0 / std::sqrt(static_cast<double>(n)));
  if ((flag == IPP_FFT_DIV_FWD_BY_N && dir == Direction::kForward) ||
      (flag == IPP_FFT_DIV_INV_BY_N && dir == Direction::kInverse))
    return static_cast<R>(1.0 / n);
  return 1;
}

template <typename R>
void Scale(R* data, std::size_t count, R factor) {
  if (factor == 1) return;
  for (std::size_t i = 0; i < count; ++i) data[i] *= factor;
}

// dst = src * factor over count numbers; the ranges may overlap.
template <typename R>
void MoveScaled(const R* src, R* dst, std::size_t count, R factor) {
  if (factor == 1) {
    std::memmove(dst, src, count * sizeof(R));
  } else if (dst <= src) {
    for (std::size_t i = 0; i < count; ++i) dst[i] = src[i] * factor;
  } else {
    for (std::size_t i = count; i-- > 0;) dst[i] = src[i] * factor;
  }
}

bool Overlap(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) {
  auto pa = reinterpret_cast<std::uintptr_t>(a);
  auto pb = reinterpret_cast<std::uintptr_t>(b);
  return pa < pb + bBytes && pb < pa + aBytes;
}

template <typename Spec, typename C>
IppStatus ComplexTransform(const C* pSrc, C* pDst, const Spec* pSpec, Ipp8u*, Direction dir) {
  if (pSrc == nullptr || pDst == nullptr || pSpec == nullptr) return ippStsNullPtrErr;
  using R = RealOf<Spec>;
  using F = Fftw<R>;
  const int n = pSpec->length;
  const std::size_t numbers = 2 * static_cast<std::size_t>(n);
  const std::size_t bytes = sizeof(C) * static_cast<std::size_t>(n);
  R factor = ScaleOf<R>(n, pSpec->flag, dir);
  auto* dst = reinterpret_cast<typename F::Complex*>(pDst);
  if (static_cast<const void*>(pSrc) != pDst && !Overlap(pSrc, bytes, pDst, bytes)) {
    auto plan = pSpec->For(dir, Placement::kOutOfPlace, pSrc, pDst);
    if (plan == nullptr) return ippStsMemAllocErr;
    F::Run(plan, reinterpret_cast<typename F::Complex*>(const_cast<C*>(pSrc)), dst);
  } else {
    auto plan = pSpec->For(dir, Placement::kInPlace, pDst, pDst);
    if (plan == nullptr) return ippStsMemAllocErr;
    if (static_cast<const void*>(pSrc) != pDst) {
      MoveScaled(reinterpret_cast<const R*>(pSrc), reinterpret_cast<R*>(pDst), numbers, factor);
      factor = 1;
    }
    F::Run(plan, dst, dst);
  }
  Scale(reinterpret_cast<R*>(pDst), numbers, factor);
  return ippStsNoErr;
}

// Split complex data. FFTW's split transform is a forward one; the inverse
// runs it on the swapped parts (conj(DFT(conj x)) with the conjugations
// written as swaps). A split plan may only be run on arrays whose imaginary
// parts lie as far from the real parts as when it was planned (n numbers
// on); a plan made from measured wisdom relies on that and writes outside
// arrays placed otherwise. Arrays placed that way and not overlapping run
// as they are, and so do arrays transformed in place that lie so; all others
// go through the work buffer (or, without one, a block of this call's own),
// transformed in place there and copied out.
template <typename Spec, typename R>
IppStatus SplitTransform(const R* pSrcRe, const R* pSrcIm, R* pDstRe, R* pDstIm, const Spec* pSpec,
                         Ipp8u* pBuffer, Direction dir) {
  if (pSrcRe == nullptr || pSrcIm == nullptr || pDstRe == nullptr || pDstIm == nullptr || pSpec == nullptr)
    return ippStsNullPtrErr;
  using F = Fftw<R>;
  const int n = pSpec->length;
  const std::size_t count = static_cast<std::size_t>(n);
  const std::size_t bytes = count * sizeof(R);
  const R factor = ScaleOf<R>(n, pSpec->flag, dir);
  const bool inverse = dir == Direction::kInverse;
  if (n == 1) {  // one point is its own transform (FFTW's split plan leaves it out)
    const R re = *pSrcRe * factor, im = *pSrcIm * factor;
    *pDstRe = re;
    *pDstIm = im;
    return ippStsNoErr;
  }
  // The transform's own input and output parts: the inverse swaps them.
  R* ri = const_cast<R*>(inverse ? pSrcIm : pSrcRe);
  R* ii = const_cast<R*>(inverse ? pSrcRe : pSrcIm);
  R* ro = inverse ? pDstIm : pDstRe;
  R* io = inverse ? pDstRe : pDstIm;
  const bool overlap = Overlap(pSrcRe, bytes, pDstRe, bytes) || Overlap(pSrcRe, bytes, pDstIm, bytes) ||
                       Overlap(pSrcIm, bytes, pDstRe, bytes) || Overlap(pSrcIm, bytes, pDstIm, bytes);
  // In place and laid out as the plan was planned, the arrays run as the
  // work buffer would (the same plan, the same results).
  const bool inPlace = ro == ri && io == ii;
  if ((inPlace || !overlap) && ii == ri + count && io == ro + count) {
    auto plan =
        pSpec->For(Direction::kForward, inPlace ? Placement::kInPlace : Placement::kOutOfPlace, Alignment::kAny);
    if (plan == nullptr) return ippStsMemAllocErr;
    F::Run(plan, ri, ii, ro, io);
    Scale(pDstRe, count, factor);
    Scale(pDstIm, count, factor);
    return ippStsNoErr;
  }
  std::unique_ptr<R[]> own;
  R* work = reinterpret_cast<R*>(pBuffer);
  if (work == nullptr) {
    own.reset(new (std::nothrow) R[2 * count]);
    if (!own) return ippStsMemAllocErr;
    work = own.get();
  }
  auto plan = pSpec->For(Direction::kForward, Placement::kInPlace, Alignment::kAny);
  if (plan == nullptr) return ippStsMemAllocErr;
  std::memcpy(work, ri, bytes);
  std::memcpy(work + count, ii, bytes);
  F::Run(plan, work, work + count, work, work + count);
  for (std::size_t k = 0; k < count; ++k) {
    ro[k] = work[k] * factor;
    io[k] = work[count + k] * factor;
  }
  return ippStsNoErr;
}

template <typename Spec, typename R>
IppStatus RealForward(const R* pSrc, R* pDst, const Spec* pSpec, Ipp8u*) {
  if (pSrc == nullptr || pDst == nullptr || pSpec == nullptr) return ippStsNullPtrErr;
  using F = Fftw<R>;
  const int n = pSpec->length;
  const std::size_t srcCount = static_cast<std::size_t>(n);
  const std::size_t dstCount = 2 * (static_cast<std::size_t>(n) / 2 + 1);
  R factor = ScaleOf<R>(n, pSpec->flag, Direction::kForward);
  auto* dst = reinterpret_cast<typename F::Complex*>(pDst);
  if (!Overlap(pSrc, srcCount * sizeof(R), pDst, dstCount * sizeof(R))) {
    auto plan = pSpec->For(Direction::kForward, Placement::kOutOfPlace, pSrc, pDst);
    if (plan == nullptr) return ippStsMemAllocErr;
    F::Run(plan, const_cast<R*>(pSrc), dst);
  } else {
    // The destination holds 2 (n/2 + 1) numbers: room for the source at its
    // start, which is FFTW's in-place layout.
    auto plan = pSpec->For(Direction::kForward, Placement::kInPlace, pDst, pDst);
    if (plan == nullptr) return ippStsMemAllocErr;
    MoveScaled(pSrc, pDst, srcCount, factor);
    factor = 1;
    F::Run(plan, pDst, dst);
  }
  pDst[1] = 0;
  if (n % 2 == 0) pDst[n + 1] = 0;
  Scale(pDst, dstCount, factor);
  return ippStsNoErr;
}

// FFTW's complex-to-real transforms ignore the imaginary parts of bin 0 and,
// for even n, of bin n/2, as the CCS inverse does.
template <typename Spec, typename R>
IppStatus RealInverse(const R* pSrc, R* pDst, const Spec* pSpec, Ipp8u* pBuffer) {
  if (pSrc == nullptr || pDst == nullptr || pSpec == nullptr) return ippStsNullPtrErr;
  using F = Fftw<R>;
  const int n = pSpec->length;
  const std::size_t srcCount = 2 * (static_cast<std::size_t>(n) / 2 + 1);
  const R factor = ScaleOf<R>(n, pSpec->flag, Direction::kInverse);
  const bool overlap = Overlap(pSrc, srcCount * sizeof(R), pDst, static_cast<std::size_t>(n) * sizeof(R));
  if (pBuffer == nullptr && !overlap) {
    auto plan = pSpec->For(Direction::kInverse, Placement::kPreserveInput, pSrc, pDst);
    if (plan == nullptr) return ippStsMemAllocErr;
    F::Run(plan, reinterpret_cast<typename F::Complex*>(const_cast<R*>(pSrc)), pDst);
    Scale(pDst, static_cast<std::size_t>(n), factor);
    return ippStsNoErr;
  }
  // The transform overwrites its input: it works on a scaled copy of the
  // bins in the work buffer (or, when the caller gave none and the arrays
  // overlap, in a block of this call's own).
  std::unique_ptr<R[]> own;
  R* half = reinterpret_cast<R*>(pBuffer);
  if (half == nullptr) {
    own.reset(new (std::nothrow) R[srcCount]);
    if (!own) return ippStsMemAllocErr;
    half = own.get();
  }
  MoveScaled(pSrc, half, srcCount, factor);
  auto plan = pSpec->For(Direction::kInverse, Placement::kOutOfPlace, half, pDst);
  if (plan == nullptr) return ippStsMemAllocErr;
  F::Run(plan, reinterpret_cast<typename F::Complex*>(half), pDst);
  return ippStsNoErr;
}

template <typename C>
IppStatus ConjCcs(C* pSrcDst, int lenDst) {
  if (IppStatus st = ipp_detail::CheckArgs(lenDst, pSrcDst); st != ippStsNoErr) return st;
  for (int k = lenDst / 2 + 1; k < lenDst; ++k) pSrcDst[k] = {pSrcDst[lenDst - k].re, -pSrcDst[lenDst - k].im};
  return ippStsNoErr;
}

template <typename R>
IppStatus WinKaiser(R* pSrcDst, int len, float alpha) {
  if (IppStatus st = ipp_detail::CheckArgs(len, pSrcDst); st != ippStsNoErr) return st;
  if (len == 1) return ippStsNoErr;
  const double beta = std::fabs(static_cast<double>(alpha)) * (len - 1) / 2.0;
  const double norm = ipp_detail::BesselI0(beta);
  for (int k = 0; k < len; ++k) {
    const double t = 2.0 * k / (len - 1) - 1.0;
    pSrcDst[k] = static_cast<R>(pSrcDst[k] * (ipp_detail::BesselI0(beta * std::sqrt(std::fmax(0.0, 1.0 - t * t))) / norm));
  }
  return ippStsNoErr;
}

}  // namespace

IppStatus ippsFFTInitAlloc_C_32fc(IppsFFTSpec_C_32fc** ppSpec, int order, int flag, IppHintAlgorithm hint) {
  return InitAllocOrder(ppSpec, order, flag, hint);
}
IppStatus ippsFFTFree_C_32fc(IppsFFTSpec_C_32fc* pSpec) { return Free(pSpec); }
IppStatus ippsFFTGetBufSize_C_32fc(const IppsFFTSpec_C_32fc* pSpec, int* pSize) { return GetBufSize(pSpec, pSize); }
IppStatus ippsFFTFwd_CToC_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, const IppsFFTSpec_C_32fc* pSpec, Ipp8u* pBuffer) {
  return ComplexTransform(pSrc, pDst, pSpec, pBuffer, Direction::kForward);
}
IppStatus ippsFFTInv_CToC_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst, const IppsFFTSpec_C_32fc* pSpec, Ipp8u* pBuffer) {
  return ComplexTransform(pSrc, pDst, pSpec, pBuffer, Direction::kInverse);
}

IppStatus ippsFFTInitAlloc_C_32f(IppsFFTSpec_C_32f** ppSpec, int order, int flag, IppHintAlgorithm hint) {
  return InitAllocOrder(ppSpec, order, flag, hint);
}
IppStatus ippsFFTFree_C_32f(IppsFFTSpec_C_32f* pSpec) { return Free(pSpec); }
IppStatus ippsFFTGetBufSize_C_32f(const IppsFFTSpec_C_32f* pSpec, int* pSize) { return GetBufSize(pSpec, pSize); }
IppStatus ippsFFTFwd_CToC_32f(const Ipp32f* pSrcRe, const Ipp32f* pSrcIm, Ipp32f* pDstRe, Ipp32f* pDstIm,
                              const IppsFFTSpec_C_32f* pSpec, Ipp8u* pBuffer) {
  return SplitTransform(pSrcRe, pSrcIm, pDstRe, pDstIm, pSpec, pBuffer, Direction::kForward);
}
IppStatus ippsFFTInv_CToC_32f(const Ipp32f* pSrcRe, const Ipp32f* pSrcIm, Ipp32f* pDstRe, Ipp32f* pDstIm,
                              const IppsFFTSpec_C_32f* pSpec, Ipp8u* pBuffer) {
  return SplitTransform(pSrcRe, pSrcIm, pDstRe, pDstIm, pSpec, pBuffer, Direction::kInverse);
}

// The accurate hint makes measured plans, the others estimated ones.
#define IPPS_DEFINE_DFT(sfx)                                                                                    \
  IppStatus ippsDFTInitAlloc_##sfx(IppsDFTSpec_##sfx** ppSpec, int length, int flag, IppHintAlgorithm hint) { \
    return InitAlloc(ppSpec, length, flag, hint);                                                               \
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
