/*
 * Computes the extremes, sum, mean and sample standard deviation of an array. The public functions
 * choose a comparison or an accumulator type and forward to templates that check the arguments,
 * run over the data in index order and write the result only on success. For single precision the
 * accurate hint selects accumulation in double, and any other hint accumulates in float.
 */
#include "elementwise.h"
#include "ipp/ipps.h"

#include <cmath>

using namespace ipp_detail;

namespace {

// First element that wins against every earlier one under `better`.
template <typename T, typename Better>
IppStatus Extremum(const T* src, int len, T* value, int* index, Better better) {
  if (IppStatus st = CheckArgs(len, src, value); st != ippStsNoErr) return st;
  int best = 0;
  // The comparison is strict, so the first of equal elements is kept: {3, 7, 7} under kGreater
  // gives index 1. Comparisons with NaN are false, so a NaN at index 0 stays the result while a
  // later one is passed over.
  for (int i = 1; i < len; ++i)
    if (better(src[i], src[best])) best = i;
  *value = src[best];
  // Null means that the caller wants the value alone, as ippsMax and ippsMin do.
  if (index) *index = best;
  return ippStsNoErr;
}

constexpr auto kGreater = [](auto a, auto b) { return a > b; };
constexpr auto kLess = [](auto a, auto b) { return a < b; };

// Sum accumulated in Acc (double for the accurate hint), returned as the
// element type.
template <typename Acc, typename T>
T Accumulate(const T* src, int len) {
  // Real and imaginary parts are two independent sums, each rounded to the component type once, at
  // the end.
  if constexpr (ComplexValue<T>) {
    Acc re = 0, im = 0;
    for (int i = 0; i < len; ++i) {
      re += src[i].re;
      im += src[i].im;
    }
    using R = decltype(T{}.re);
    return T{static_cast<R>(re), static_cast<R>(im)};
  } else {
    Acc sum = 0;
    for (int i = 0; i < len; ++i) sum += src[i];
    return static_cast<T>(sum);
  }
}

// Narrow is the accumulator for every hint other than the accurate one. In float, small terms can
// vanish beside a large running sum: 16777216 + 1 stays 16777216.
template <typename T, typename Narrow>
IppStatus Sum(const T* src, int len, T* sum, IppHintAlgorithm hint) {
  if (IppStatus st = CheckArgs(len, src, sum); st != ippStsNoErr) return st;
  *sum = hint == ippAlgHintAccurate ? Accumulate<double>(src, len) : Accumulate<Narrow>(src, len);
  return ippStsNoErr;
}

template <typename T, typename Narrow>
IppStatus Mean(const T* src, int len, T* mean, IppHintAlgorithm hint) {
  if (IppStatus st = CheckArgs(len, src, mean); st != ippStsNoErr) return st;
  if constexpr (ComplexValue<T>) {
    // Divide the accurate sums before rounding to the element type.
    double re = 0, im = 0;
    for (int i = 0; i < len; ++i) {
      re += src[i].re;
      im += src[i].im;
    }
    // Other hints take sums accumulated in Narrow and already rounded to the component type; the
    // division below still runs in double.
    if (hint != ippAlgHintAccurate) {
      T narrow = Accumulate<Narrow>(src, len);
      re = narrow.re;
      im = narrow.im;
    }
    using R = decltype(T{}.re);
    *mean = T{static_cast<R>(re / len), static_cast<R>(im / len)};
  } else {
    double sum = hint == ippAlgHintAccurate ? Accumulate<double>(src, len) : Accumulate<Narrow>(src, len);
    *mean = static_cast<T>(sum / len);
  }
  return ippStsNoErr;
}

// Sample standard deviation, two passes over the data.
template <typename T, typename Acc>
IppStatus StdDev(const T* src, int len, T* stdDev) {
  if (IppStatus st = CheckArgs(len, src, stdDev); st != ippStsNoErr) return st;
  // The divisor below is len - 1, so a single element has no sample deviation and is refused,
  // leaving *stdDev untouched.
  if (len < 2) return ippStsSizeErr;
  Acc mean = 0;
  for (int i = 0; i < len; ++i) mean += src[i];
  mean /= len;
  Acc squares = 0;
  // The mean must be final before this pass. For {2, 4, 6} it is 4, the squares add up to 4 + 0 +
  // 4 = 8, and sqrt(8 / 2) gives 2.
  for (int i = 0; i < len; ++i) squares += (src[i] - mean) * (src[i] - mean);
  *stdDev = static_cast<T>(std::sqrt(squares / (len - 1)));
  return ippStsNoErr;
}

}  // namespace

IppStatus ippsMax_32f(const Ipp32f* pSrc, int len, Ipp32f* pMax) { return Extremum(pSrc, len, pMax, nullptr, kGreater); }
IppStatus ippsMax_64f(const Ipp64f* pSrc, int len, Ipp64f* pMax) { return Extremum(pSrc, len, pMax, nullptr, kGreater); }
IppStatus ippsMin_32f(const Ipp32f* pSrc, int len, Ipp32f* pMin) { return Extremum(pSrc, len, pMin, nullptr, kLess); }
IppStatus ippsMin_64f(const Ipp64f* pSrc, int len, Ipp64f* pMin) { return Extremum(pSrc, len, pMin, nullptr, kLess); }

// Extremum accepts a null index as "not wanted", so the functions that promise an index must
// refuse null themselves. This test comes before the other arguments are checked, so a null pIndx
// decides the status even if len is bad too.
IppStatus ippsMaxIndx_32f(const Ipp32f* pSrc, int len, Ipp32f* pMax, int* pIndx) {
  return pIndx ? Extremum(pSrc, len, pMax, pIndx, kGreater) : ippStsNullPtrErr;
}
IppStatus ippsMaxIndx_64f(const Ipp64f* pSrc, int len, Ipp64f* pMax, int* pIndx) {
  return pIndx ? Extremum(pSrc, len, pMax, pIndx, kGreater) : ippStsNullPtrErr;
}
IppStatus ippsMinIndx_32f(const Ipp32f* pSrc, int len, Ipp32f* pMin, int* pIndx) {
  return pIndx ? Extremum(pSrc, len, pMin, pIndx, kLess) : ippStsNullPtrErr;
}
IppStatus ippsMinIndx_64f(const Ipp64f* pSrc, int len, Ipp64f* pMin, int* pIndx) {
  return pIndx ? Extremum(pSrc, len, pMin, pIndx, kLess) : ippStsNullPtrErr;
}

// Single precision takes a hint, double precision always accumulates in double.
#define IPPS_DEFINE_SUM_MEAN(op, sfx, T, Narrow)                                              \
  IppStatus ipps##op##_##sfx(const T* pSrc, int len, T* pDst, IppHintAlgorithm hint) {     \
    return op<T, Narrow>(pSrc, len, pDst, hint);                                           \
  }
// These signatures carry no hint. Passing the accurate one, with double as Narrow as well, makes
// the accumulator double on either path.
#define IPPS_DEFINE_SUM_MEAN_WIDE(op, sfx, T)                                                 \
  IppStatus ipps##op##_##sfx(const T* pSrc, int len, T* pDst) {                            \
    return op<T, double>(pSrc, len, pDst, ippAlgHintAccurate);                             \
  }
IPPS_DEFINE_SUM_MEAN(Sum, 32f, Ipp32f, float)
IPPS_DEFINE_SUM_MEAN(Sum, 32fc, Ipp32fc, float)
IPPS_DEFINE_SUM_MEAN(Mean, 32f, Ipp32f, float)
IPPS_DEFINE_SUM_MEAN(Mean, 32fc, Ipp32fc, float)
IPPS_DEFINE_SUM_MEAN_WIDE(Sum, 64f, Ipp64f)
IPPS_DEFINE_SUM_MEAN_WIDE(Sum, 64fc, Ipp64fc)
IPPS_DEFINE_SUM_MEAN_WIDE(Mean, 64f, Ipp64f)
IPPS_DEFINE_SUM_MEAN_WIDE(Mean, 64fc, Ipp64fc)

IppStatus ippsStdDev_32f(const Ipp32f* pSrc, int len, Ipp32f* pStdDev, IppHintAlgorithm hint) {
  // The accumulator type covers the mean, the differences and the squares alike, so the float
  // variant rounds at each of these steps.
  return hint == ippAlgHintAccurate ? StdDev<Ipp32f, double>(pSrc, len, pStdDev)
                                    : StdDev<Ipp32f, float>(pSrc, len, pStdDev);
}
IppStatus ippsStdDev_64f(const Ipp64f* pSrc, int len, Ipp64f* pStdDev) {
  return StdDev<Ipp64f, double>(pSrc, len, pStdDev);
}
