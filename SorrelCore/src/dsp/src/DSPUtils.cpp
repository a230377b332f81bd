/*
 * Implements elementwise, resampling, phase, correlation, filter design and detector operations on
 * real and complex vectors. Most public overloads are thin wrappers that pick an element type for
 * a template in the unnamed namespace. Those templates first deal with an output that is also an
 * input, then size the output and fill it in one loop. Routines whose writes would overtake or
 * destroy unread input go through StableSource, while most of the others call SettleIfSame. Long
 * sums are gathered in double or long double and narrowed at the end, and no state is kept between
 * calls.
 */
#include "sorrel/DSPUtils.h"

#include "sorrel/MathUtils.h"
#include "sorrel/SorrelException.h"

#include "ipp/ipps.h"
#include "ipp/lanes.h"

#include "CrossCorrelation.h"
#include "DirectConvolution.h"
#include "InPlace.h"
#include "ToneGenerator.h"
#include "sorrel/VectorData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>

namespace Sorrel {

namespace {

using Extended = long double;

// The element type with reference and const removed, so that results can be cast to what the
// vector stores.
template <typename V>
using Elem = std::remove_cvref_t<decltype(std::declval<V&>()[0])>;

float Conj(float v) { return v; }
Cplx32 Conj(Cplx32 v) { return {v.re, -v.im}; }
using ipp_lanes::Lanes;
using ipp_lanes::LoadLanes;

// Widening before the multiplication keeps large float values from overflowing: 1e30 squared fits
// a double but not a float.
template <typename C>
double Norm2(C v) {
  if constexpr (std::is_arithmetic_v<C>)
    return static_cast<double>(v) * v;
  else
    return static_cast<double>(v.re) * v.re + static_cast<double>(v.im) * v.im;
}

template <typename V>
void DownsampleImpl(V& out, const V& in, int factor, int phase) {
  SettleIfSame(out, in);  // element k is read from position phase + k * factor >= k
  const int len = in.GetSize();
  // This is (len - phase) / factor rounded up, and 0 when the phase lies past the end. With len =
  // 10, factor = 3 and phase = 1 it gives 3, for positions 1, 4 and 7.
  const int count = std::max(0, (factor + len - phase - 1) / factor);
  out.Resize(count);
  for (int k = 0; k < count; ++k) out[k] = in[phase + k * factor];
}

// Places the samples factor apart with zeros between: a, b with factor 3 and phase 1 becomes 0, a,
// 0, 0, b, 0. The phase must lie in 0 .. factor - 1, or the last sample would land outside the
// output.
template <typename V>
void UpsampleImpl(V& out, const V& source, int factor, int phase) {
  // Clearing the output would wipe the input if both were the same vector, hence the stable
  // source.
  const StableSource<V> stable(out, source);
  const V& in = stable.get();
  const int len = in.GetSize();
  out.Resize(factor * len);
  out.SetZero();
  for (int k = 0; k < len; ++k) out[k * factor + phase] = in[k];
}

template <typename V>
void DuplicateImpl(V& out, const V& source, int count) {
  const StableSource<V> stable(out, source);
  const V& in = stable.get();
  const int len = in.GetSize();
  out.Resize(count * len);
  // Writes run ahead of reads here, as element k lands at k * count, so the input must not share
  // the output's storage.
  for (int k = 0; k < len; ++k)
    for (int c = 0; c < count; ++c) out[k * count + c] = in[k];
}

template <typename V, typename T>
void RampImpl(V& out, int n, T offset, T slope) {
  out.Resize(n);
  // Each value is computed from its index instead of by repeated addition, so rounding errors do
  // not build up along the ramp.
  for (int i = 0; i < n; ++i) out[i] = offset + slope * static_cast<T>(i);
}

template <typename V>
void CumSumImpl(V& out, const V& in) {
  SettleIfSame(out, in);
  const int len = in.GetSize();
  out.Resize(len);
  Extended sum = 0;
  for (int i = 0; i < len; ++i) {
    // The running sum stays in extended precision and only the stored copy is rounded, so one
    // element's rounding does not carry into the next.
    sum += in[i];
    out[i] = static_cast<Elem<V>>(sum);
  }
}

// out[i] = f(in[i]) over the length of in.
template <typename Out, typename In, typename F>
void Map(Out& out, const In& in, F f) {
  SettleIfSame(out, in);
  const int len = in.GetSize();
  out.Resize(len);
  for (int i = 0; i < len; ++i) out[i] = static_cast<Elem<Out>>(f(in[i]));
}

template <typename V>
void FFTShiftImpl(V& out, const V& source) {
  const StableSource<V> stable(out, source);
  const V& in = stable.get();
  const int len = in.GetSize();
  // Rounding up puts element 0 at position len / 2 for odd lengths too: five elements come out in
  // the order 3, 4, 0, 1, 2. For an empty vector the loop, and with it the modulo, never runs.
  const int c = (len + 1) / 2;
  out.Resize(len);
  for (int i = 0; i < len; ++i) out[i] = in[(c + i) % len];
}

// Whole turns are removed first, leaving a value within one turn of zero with its sign kept, and
// the last two tests fold that into -pi .. pi. For example 10 loses one turn to give 3.717, which
// exceeds pi and becomes -2.566.
template <typename V, typename T>
void MapPhaseImpl(V& v, T pi, T twoPi) {
  const double rpi = 3.14159265358979;
  for (int i = 0; i < v.GetSize(); ++i) {
    T x = v[i];
    if (x > 0) x -= static_cast<T>(2 * rpi * std::floor(x / (2 * rpi)));
    if (x < 0) x += static_cast<T>(2 * rpi * std::floor(-x / (2 * rpi)));
    if (x > pi) x -= twoPi;
    if (x < -pi) x += twoPi;
    v[i] = x;
  }
}

// Adds a running correction whenever neighbouring raw inputs differ by more than half a period.
// With a period of 360, the inputs 350, 10, 20 become 350, 370, 380. Each step corrects by at most
// one period, unlike the overload that takes an index.
template <typename V, typename T>
void UnwrapImpl(V& out, const V& in, T period) {
  SettleIfSame(out, in);
  const int len = in.GetSize();
  out.Resize(len);
  if (len == 0) return;
  // The previous input is kept aside: in place, its position already holds
  // the corrected value.
  T previous = in[0];
  out[0] = previous;
  T correction = 0;
  for (int i = 1; i < len; ++i) {
    const T x = in[i];
    const T d = x - previous;
    if (std::fabs(d) > period / 2) correction += d > 0 ? -period : period;
    out[i] = x + correction;
    previous = x;
  }
}

// Solves the normal equations of a straight line. For x = 0, 1, 2 and y = 1, 3, 5 the sums are 3,
// 9, 5 and 13, which gives slope 12 / 6 = 2 and intercept 6 / 6 = 1. At least two different x
// values are needed, since otherwise the denominator is zero, and y must be as long as x.
template <typename V, typename T>
void FitImpl(T& slope, T& intercept, const V& x, const V& y) {
  const int n = x.GetSize();
  Extended sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = 0; i < n; ++i) {
    sx += x[i];
    sy += y[i];
    sxx += static_cast<Extended>(x[i]) * x[i];
    sxy += static_cast<Extended>(x[i]) * y[i];
  }
  const double d = static_cast<double>(1.0L / (n * sxx - sx * sx));
  slope = static_cast<T>((n * sxy - sx * sy) * d);
  intercept = static_cast<T>((sy * sxx - sx * sxy) * d);
}

// Sums over i ascending of conj(src1[i]) x[i + j] for the neighbouring lags
// j = 0 .. kLags - 1, side by side (independent sums, each in the order of a
// plain loop).
template <typename T>
struct LagBlock {
  static constexpr int kLags = 4;
  // Reads x up to index len1 + kLags - 2, so the caller must make sure that the last lag still
  // meets the whole of src1.
  static void Sum(const T* src1, int len1, const T* x, T* dst) {
    T s0{}, s1{}, s2{}, s3{};
    for (int i = 0; i < len1; ++i) {
      const T c = Conj(src1[i]);
      s0 = s0 + c * x[i];
      s1 = s1 + c * x[i + 1];
      s2 = s2 + c * x[i + 2];
      s3 = s3 + c * x[i + 3];
    }
    dst[0] = s0;
    dst[1] = s1;
    dst[2] = s2;
    dst[3] = s3;
  }
};

// Complex values in lanes, (re, im) of two lags in each: the product
// conj(a) x as a.re x + a.im (x.im, -x.re) per lag, the same operations to
// the bit as Cplx32's (a.re x.re - (-a.im) x.im, a.re x.im + (-a.im) x.re).
template <>
struct LagBlock<Cplx32> {
  static constexpr int kLags = 8;
  static void Sum(const Cplx32* src1, int len1, const Cplx32* x, Cplx32* dst) {
    using V = Lanes<float>;
    // Views the complex values as interleaved floats, which relies on re and im lying next to each
    // other without padding.
    const float* y = &x[0].re;
    V s0{}, s1{}, s2{}, s3{};
    // The shuffle swaps re and im within each pair, and the alternating signs in im then supply
    // the conjugate's cross terms.
    const auto term = [](V& sum, V re, V im, V v) { sum += re * v + im * __builtin_shufflevector(v, v, 1, 0, 3, 2); };
    for (int i = 0; i < len1; ++i) {
      const float ar = src1[i].re, ai = src1[i].im;
      const V re{ar, ar, ar, ar}, im{ai, -ai, ai, -ai};
      const float* v = y + 2 * i;
      term(s0, re, im, LoadLanes(v));
      term(s1, re, im, LoadLanes(v + 4));
      term(s2, re, im, LoadLanes(v + 8));
      term(s3, re, im, LoadLanes(v + 12));
    }
    // Each lane register holds two complete complex sums, so the four copies fill the eight lags
    // in order.
    std::memcpy(dst, &s0, sizeof s0);
    std::memcpy(dst + 2, &s1, sizeof s1);
    std::memcpy(dst + 4, &s2, sizeof s2);
    std::memcpy(dst + 6, &s3, sizeof s3);
  }
};

// dst[k] = sum_i conj(src1[i]) * src2[k + lowLag + i], terms outside src2
// taken as zero, summed over i ascending: blocks of lags that all meet the
// whole of src1 side by side, the others one at a time.
template <typename T>
void CorrelateRaw(const T* src1, int len1, const T* src2, int len2, T* dst, int dstLen, int lowLag) {
  constexpr int kLags = LagBlock<T>::kLags;
  int k = 0;
  while (k < dstLen) {
    const int shift = k + lowLag;
    // The block is taken only if its last lag fits as well. With len1 = 3, len2 = 10 and four
    // lags, shift may be at most 4, where lag 7 reads elements 7 to 9.
    if (k + kLags <= dstLen && shift >= 0 && shift + kLags - 1 + len1 <= len2) {
      LagBlock<T>::Sum(src1, len1, src2 + shift, dst + k);
      k += kLags;
      continue;
    }
    const T* x = src2 + shift;
    T sum{};
    // The limits skip terms outside src2: for shift = -2 and len1 = 5, i runs from 2 to 4 and
    // reads src2[0] to src2[2]. Without any overlap the sum stays zero.
    for (int i = std::max(0, -shift); i < std::min(len1, len2 - shift); ++i) sum = sum + Conj(src1[i]) * x[i];
    dst[k++] = sum;
  }
}

// The output has 2 m - 1 lags for the longer length m, with lag zero at index m - 1 whichever
// input is longer. An empty input gives zeros.
template <typename V>
void CrossCorrImpl(V& out, const V& first, const V& second) {
  const StableSource<V> stableA(out, first), stableB(out, second);
  const V& a = stableA.get();
  const V& b = stableB.get();
  const int la = a.GetSize(), lb = b.GetSize();
  const int m = std::max(la, lb);
  out.Resize(std::max(0, 2 * m - 1));
  if (la == 0 || lb == 0) {
    out.SetZero();
    return;
  }
  if (std::min(la, lb) >= kSpectralCorrelationLength) {
    out.SetZero();  // lags beyond the shorter side's reach
    CorrelateBySpectrum(ConstData(a), la, ConstData(b), lb, Data(out), m - 1);
    return;
  }
  if (la >= lb) {
    CorrelateRaw(ConstData(b), lb, ConstData(a), la, Data(out), 2 * m - 1, 1 - la);
    return;
  }
  // With a shorter than b the roles are swapped, which yields the conjugate of the wanted result
  // at the opposite lag. Reversing and conjugating afterwards restores the definition used in the
  // other branch.
  CorrelateRaw(ConstData(a), la, ConstData(b), lb, Data(out), 2 * m - 1, 1 - lb);
  for (int i = 0, j = 2 * m - 2; i < j; ++i, --j) std::swap(out[i], out[j]);
  for (int i = 0; i < 2 * m - 1; ++i) out[i] = Conj(out[i]);
}

template <typename V>
void ConvImpl(V& out, const V& first, const V& second) {
  const StableSource<V> stableA(out, first), stableB(out, second);
  const V& a = stableA.get();
  const V& b = stableB.get();
  const int la = a.GetSize(), lb = b.GetSize();
  // Without this test, lengths 0 and 4 would ask for three outputs that no pair of samples
  // defines.
  if (la == 0 || lb == 0) {
    out.Resize(0);
    return;
  }
  out.Resize(la + lb - 1);
  ConvolveWindow<1>(ConstData(a), la, ConstData(b), lb, Data(out), 0, la + lb - 1);
}

template <typename V>
void DerivativeImpl(V& out, const V& in) {
  SettleIfSame(out, in);
  const int len = in.GetSize();
  // There is one difference fewer than there are samples, and inputs of zero or one sample give an
  // empty result. The differences are not divided by a sample spacing.
  out.Resize(len < 2 ? 0 : len - 1);
  for (int i = 0; i + 1 < len; ++i) out[i] = in[i + 1] - in[i];
}

// Averages only where the whole window fits, so the ends keep their input values, and a width
// below 1 or above the length returns a plain copy. Width 3 over five samples replaces positions 1
// to 3. An even width reaches one sample further back than forward: width 4 at position 2 covers 0
// to 3.
template <typename V>
void MovingAverageImpl(V& out, const V& source, int width) {
  const StableSource<V> stable(out, source);
  const V& in = stable.get();
  const int len = in.GetSize();
  CopyView(out, in);
  if (width < 1 || width > len) return;
  const int half = width % 2 == 1 ? (width - 1) / 2 : width / 2;
  const int last = width % 2 == 1 ? len - half - 1 : len - half;
  for (int i = half; i <= last && i - half + width <= len; ++i) {
    // The sum starts afresh for each position, so no rounding drift accumulates, at a cost
    // proportional to the width.
    Extended sum = 0;
    for (int j = i - half; j < i - half + width; ++j) sum += in[j];
    out[i] = static_cast<Elem<V>>(sum / width);
  }
}

// Multiplies by the tone e^(j (2 pi frequency n + phase)), conjugated for a
// downward shift, in double precision.
void MultiplyTone(VecCplx32& v, double frequency, double phase, bool up) {
  ToneGenerator tone(frequency, phase, up);
  Cplx32* data = Data(v);
  Cplx64 block[ToneGenerator::kBlock];
  // The tone is produced in pieces that fit a fixed local buffer, each asked for by its absolute
  // start index so that the phase runs on across pieces.
  for (int start = 0; start < v.GetSize(); start += ToneGenerator::kBlock) {
    const int count = std::min(ToneGenerator::kBlock, v.GetSize() - start);
    tone.Fill(block, start, count);
    for (int k = 0; k < count; ++k) {
      const Cplx32 x = data[start + k];
      const Cplx64 t = block[k];
      data[start + k] = {static_cast<float>(x.re * t.re - x.im * t.im), static_cast<float>(x.re * t.im + x.im * t.re)};
    }
  }
}

// out = taps / max(taps).
void NormaliseToPeak(VecReal32& out, const VecReal32& taps) {
  // The peak is the largest signed tap, not the largest magnitude, so it must not be zero. An
  // empty vector divides nothing.
  const float peak = taps.GetSize() > 0 ? taps.Max() : 1.0f;
  Map(out, taps, [peak](float t) { return t / peak; });
}

}  // namespace

#define SORREL_FOR_FLOAT_VECTORS(X) X(VecReal32) X(VecReal64) X(VecCplx32) X(VecCplx64)
// Defines the four resampling functions for each vector type in the list above, so a type added
// there needs matching declarations in the class.
#define SORREL_RESAMPLE(V)                                                                                      \
  void DSPUtils::Downsample(V& out, const V& in, int factor, int phase) { DownsampleImpl(out, in, factor, phase); } \
  void DSPUtils::Upsample(V& out, const V& in, int factor, int phase) { UpsampleImpl(out, in, factor, phase); }     \
  void DSPUtils::Duplicate(V& out, const V& in, int count) { DuplicateImpl(out, in, count); }                      \
  void DSPUtils::Derivative(V& out, const V& in) { DerivativeImpl(out, in); }
SORREL_FOR_FLOAT_VECTORS(SORREL_RESAMPLE)
#undef SORREL_RESAMPLE
#undef SORREL_FOR_FLOAT_VECTORS

void DSPUtils::Ramp(VecReal32& out, int n, float offset, float slope) { RampImpl(out, n, offset, slope); }
void DSPUtils::Ramp(VecReal64& out, int n, double offset, double slope) { RampImpl(out, n, offset, slope); }

void DSPUtils::Rand(VecReal32& out, int n, float low, float high) {
  // Seeding from the address of out means that repeated calls on the same object with the same
  // arguments give the same sequence.
  std::minstd_rand gen(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&out)));
  std::uniform_real_distribution<float> uniform(low, high);
  out.Resize(n);
  for (int i = 0; i < n; ++i) out[i] = uniform(gen);
}

void DSPUtils::CumSum(VecReal32& out, const VecReal32& in) { CumSumImpl(out, in); }
void DSPUtils::CumSum(VecReal64& out, const VecReal64& in) { CumSumImpl(out, in); }

// hypot avoids overflow and underflow in the intermediate squares, which the overload with
// separate parts does not.
void DSPUtils::Mag(VecReal32& out, const VecCplx32& in) { Map(out, in, [](Cplx32 z) { return std::hypot(z.re, z.im); }); }
void DSPUtils::Mag(VecReal64& out, const VecCplx64& in) { Map(out, in, [](Cplx64 z) { return std::hypot(z.re, z.im); }); }
// The output length follows re, so im must have at least as many elements.
void DSPUtils::Mag(VecReal32& out, const VecReal32& re, const VecReal32& im) {
  SettleIfSame(out, re);
  SettleIfSame(out, im);
  out.Resize(re.GetSize());
  for (int i = 0; i < re.GetSize(); ++i) out[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]);
}
void DSPUtils::MagSqr(VecReal32& out, const VecCplx32& in) { Map(out, in, [](Cplx32 z) { return z.re * z.re + z.im * z.im; }); }
void DSPUtils::MagSqr(VecReal64& out, const VecCplx64& in) { Map(out, in, [](Cplx64 z) { return z.re * z.re + z.im * z.im; }); }
void DSPUtils::MagdB(VecReal32& out, const VecCplx32& in) {
  // Ten times the logarithm of the squared magnitude equals twenty times that of the magnitude: 3
  // + 4j gives 25 and about 13.98 dB. A zero sample gives minus infinity.
  Map(out, in, [](Cplx32 z) { return 10.0f * std::log10(z.re * z.re + z.im * z.im); });
}
void DSPUtils::MagdB(VecReal64& out, const VecCplx64& in) {
  Map(out, in, [](Cplx64 z) { return 10.0 * std::log10(z.re * z.re + z.im * z.im); });
}

// A linear ratio, not decibels. The peak is the largest signed value, so the result is a true
// peak-to-average figure only for non-negative input.
float DSPUtils::PeakToAve(const VecReal32& in) { return in.Max() / in.Mean(); }

float DSPUtils::Norm(const VecReal32& in) {
  double sum = 0;
  for (int i = 0; i < in.GetSize(); ++i) sum += Norm2(in[i]);
  return static_cast<float>(std::sqrt(sum));
}
double DSPUtils::Norm(const VecCplx32& in) {
  double sum = 0;
  for (int i = 0; i < in.GetSize(); ++i) sum += Norm2(in[i]);
  return std::sqrt(sum);
}
double DSPUtils::Norm(const VecCplx64& in) {
  double sum = 0;
  for (int i = 0; i < in.GetSize(); ++i) sum += Norm2(in[i]);
  return std::sqrt(sum);
}

void DSPUtils::FFTShift(VecReal32& out, const VecReal32& in) { FFTShiftImpl(out, in); }
void DSPUtils::FFTShift(VecReal64& out, const VecReal64& in) { FFTShiftImpl(out, in); }
void DSPUtils::FFTShift(VecInt32& out, const VecInt32& in) { FFTShiftImpl(out, in); }

void DSPUtils::CartToPolar(VecReal32& mag, VecReal32& phase, const VecCplx32& in) {
  Mag(mag, in);
  Phase(phase, in);
}
// The length follows mag, so phase must be at least as long. Angles are in radians.
void DSPUtils::PolarToCart(VecCplx32& out, const VecReal32& mag, const VecReal32& phase) {
  out.Resize(mag.GetSize());
  for (int i = 0; i < mag.GetSize(); ++i) out[i] = {mag[i] * std::cos(phase[i]), mag[i] * std::sin(phase[i])};
}
void DSPUtils::Phase(VecReal32& out, const VecCplx32& in) { Map(out, in, [](Cplx32 z) { return std::atan2(z.im, z.re); }); }
void DSPUtils::Phase(VecReal64& out, const VecCplx64& in) { Map(out, in, [](Cplx64 z) { return std::atan2(z.im, z.re); }); }

void DSPUtils::MapPhase(VecReal32& inout) { MapPhaseImpl(inout, 3.1415927f, 6.2831855f); }
void DSPUtils::MapPhase(VecReal64& inout) { MapPhaseImpl(inout, 3.14159265358979, 6.28318530717958); }

void DSPUtils::Unwrap(VecReal32& out, const VecReal32& in, float period) { UnwrapImpl(out, in, period); }
void DSPUtils::Unwrap(VecReal64& out, const VecReal64& in, double period) { UnwrapImpl(out, in, period); }

// Unwraps outwards from index in both directions, measuring the first step of each pass against
// reference. With period 1, index 1 and reference 0, the values 0.9, 0.1, 0.2 become -0.1, 0.1,
// 0.2. The index must lie between 0 and the length, because the passes stop only on reaching their
// end exactly.
void DSPUtils::Unwrap(VecReal32& v, int index, float reference, float period) {
  const float h = period / 2;
  auto pass = [&](int from, int to, int step) {
    float previous = reference, correction = 0;
    for (int i = from; i != to; i += step) {
      const float x = v[i];
      float m = x - previous;
      // Repeating the step handles jumps of several periods. The period must be positive, as with
      // zero a nonzero jump would never leave the loop.
      while (m > h) {
        m -= period;
        correction -= period;
      }
      while (m < -h) {
        m += period;
        correction += period;
      }
      v[i] = x + correction;
      // The raw value is kept, not the corrected one, because correction already carries all
      // earlier steps.
      previous = x;
    }
  };
  pass(index, v.GetSize(), 1);
  // For index 0 this starts at its own end value and does nothing.
  pass(index - 1, -1, -1);
}

void DSPUtils::LinearLeastSquareFit(float& slope, float& intercept, const VecReal32& x, const VecReal32& y) {
  FitImpl(slope, intercept, x, y);
}
void DSPUtils::LinearLeastSquareFit(double& slope, double& intercept, const VecReal64& x, const VecReal64& y) {
  FitImpl(slope, intercept, x, y);
}
void DSPUtils::LinearLeastSquareFit(double& slope, double& intercept, VecReal64& residual, const VecReal64& x,
                                    const VecReal64& y) {
  FitImpl(slope, intercept, x, y);
  SettleIfSame(residual, y);
  residual.Resize(y.GetSize());
  for (int i = 0; i < y.GetSize(); ++i) residual[i] = y[i] - intercept - i * slope;
}

void DSPUtils::RotatePhase(VecCplx32& inout, float angle) {
  const Cplx32 turn{std::cos(angle), std::sin(angle)};
  for (int i = 0; i < inout.GetSize(); ++i) inout[i] = inout[i] * turn;
}

void DSPUtils::ShiftFreq(VecCplx32& out, const VecCplx32& in, double frequency, double phase) {
  CopyView(out, in);
  MultiplyTone(out, frequency, phase, true);
}
// With up false the whole tone is conjugated, including its phase, so the same frequency and phase
// undo an upward shift apart from rounding.
void DSPUtils::ShiftFreq(VecCplx32& inout, double frequency, double phase, bool up) {
  MultiplyTone(inout, frequency, phase, up);
}

void DSPUtils::CrossCorr(VecReal32& out, const VecReal32& a, const VecReal32& b) { CrossCorrImpl(out, a, b); }
void DSPUtils::CrossCorr(VecCplx32& out, const VecCplx32& a, const VecCplx32& b) { CrossCorrImpl(out, a, b); }
// The caller sizes out beforehand, and that size sets how many lags are computed, starting at lag
// zero: four elements hold lags 0 to 3. Lags beyond the end of the first input come out as zero.
void DSPUtils::CrossCorr2(VecCplx32& out, const VecCplx32& first, const VecCplx32& second) {
  if (out.GetSize() == 0) return;
  const StableSource<VecCplx32> stableA(out, first), stableB(out, second);
  const VecCplx32& a = stableA.get();
  const VecCplx32& b = stableB.get();
  if (a.GetSize() == 0 || b.GetSize() == 0) {
    out.SetZero();
    return;
  }
  CorrelateRaw(ConstData(b), b.GetSize(), ConstData(a), a.GetSize(), Data(out), out.GetSize(), 0);
}
void DSPUtils::Conv(VecReal32& out, const VecReal32& a, const VecReal32& b) { ConvImpl(out, a, b); }
void DSPUtils::Conv(VecReal64& out, const VecReal64& a, const VecReal64& b) { ConvImpl(out, a, b); }

namespace {

// Runs the platform's window-method generator into out. A design it refuses
// (fewer than 5 taps, a frequency outside (0, 0.5), a band with low >= high)
// throws SorrelException 8005 and leaves out as it was.
template <typename Generate>
void DesignInto(VecReal64& out, int taps, Generate generate) {
  // Designing into a temporary is what keeps out intact on failure. A negative tap count becomes
  // an empty buffer here, while the generator still receives the original count and refuses it.
  VecReal64 wide(std::max(taps, 0));
  if (generate(Data(wide), taps) != ippStsNoErr) SORREL_THROW(SORREL_INVALID_INPUT_PARAMETER);
  out = wide;
}
template <typename Generate>
void DesignInto(VecReal32& out, int taps, Generate generate) {
  // The design runs in double and is rounded once at the end, and out is resized only after the
  // step that can throw.
  VecReal64 wide;
  DesignInto(wide, taps, generate);
  out.Resize(taps);
  for (int i = 0; i < taps; ++i) out[i] = static_cast<float>(wide[i]);
}

}  // namespace

// Stamps out the three filter designs for one vector type, with a Hamming window and normalised
// taps. Frequencies are fractions of the sampling rate.
#define SORREL_FIR_PROTOTYPES(V)                                                                      \
  void DSPUtils::LowPass(V& out, double cutoff, int taps) {                                           \
    DesignInto(out, taps, [&](double* t, int n) { return ippsFIRGenLowpass_64f(cutoff, t, n, ippWinHamming, ippTrue); }); \
  }                                                                                                   \
  void DSPUtils::HighPass(V& out, double cutoff, int taps) {                                          \
    DesignInto(out, taps,                                                                             \
               [&](double* t, int n) { return ippsFIRGenHighpass_64f(cutoff, t, n, ippWinHamming, ippTrue); }); \
  }                                                                                                   \
  void DSPUtils::BandPass(V& out, double low, double high, int taps) {                                \
    DesignInto(out, taps, [&](double* t, int n) {                                                     \
      return ippsFIRGenBandpass_64f(low, high, t, n, ippWinHamming, ippTrue);                         \
    });                                                                                               \
  }
SORREL_FIR_PROTOTYPES(VecReal32)
SORREL_FIR_PROTOTYPES(VecReal64)
#undef SORREL_FIR_PROTOTYPES

void DSPUtils::MovingAverage(VecReal32& out, const VecReal32& in, int width) { MovingAverageImpl(out, in, width); }
void DSPUtils::MovingAverage(VecReal64& out, const VecReal64& in, int width) { MovingAverageImpl(out, in, width); }

// Reduces each run of g samples to one value, or to a maximum and minimum pair. Samples left over
// after the last full group are dropped, so seven samples with g = 3 give two groups. An unknown
// type returns with out untouched.
void DSPUtils::Detect(VecReal32& out, const VecReal32& in, int g, DetectorType type) {
  const int len = in.GetSize();
  if (g < 1 || len < g) {
    out.Resize(0);
    return;
  }
  // This comes before the type is looked at, so groups of one are copied for every detector:
  // DETECTOR_MAX_MIN does not double the length and DETECTOR_RMS keeps signs.
  if (g == 1) {
    CopyView(out, in);
    return;
  }
  if (type < DETECTOR_AVERAGE || type > DETECTOR_SAMPLE) return;
  // Group k is read before its results are written, at positions below
  // 2k + 2 <= (k + 1) g: in place, no unread group is overwritten.
  SettleIfSame(out, in);
  const int groups = len / g;
  out.Resize(type == DETECTOR_MAX_MIN ? 2 * groups : groups);
  for (int k = 0; k < groups; ++k) {
    const int start = k * g;
    double sum = 0, squares = 0;
    // Starting from the group's first sample, not from zero, keeps the extremes right for groups
    // that are entirely negative or positive.
    float hi = in[start], lo = in[start];
    for (int i = start; i < start + g; ++i) {
      sum += in[i];
      squares += static_cast<double>(in[i]) * in[i];
      hi = std::max(hi, in[i]);
      lo = std::min(lo, in[i]);
    }
    switch (type) {
      case DETECTOR_AVERAGE: out[k] = static_cast<float>(sum / g); break;
      case DETECTOR_MAXIMUM: out[k] = hi; break;
      case DETECTOR_MINIMUM: out[k] = lo; break;
      case DETECTOR_MAX_MIN:
        out[2 * k] = hi;
        out[2 * k + 1] = lo;
        break;
      case DETECTOR_RMS: out[k] = static_cast<float>(std::sqrt(squares) / std::sqrt(static_cast<double>(g))); break;
      case DETECTOR_SAMPLE: out[k] = in[start]; break;
    }
  }
}

namespace {

// The smallest power of two >= ceil(s).
float PowerOfTwoAbove(double s) { return static_cast<float>(MathUtils::NextPowOf2(static_cast<int>(std::ceil(s)))); }

}  // namespace

// Scales the taps so that their sum is a power of two and returns that sum as gain. Taps 0.5, 1,
// 1, 0.5 sum to 3, so p is 4, gain is 2 and the taps are multiplied by 2 / 3. A sum that is
// already a power of two needs no second scaling.
void DSPUtils::GetFPGAGain(VecReal32& out, float& gain, const VecReal32& taps) {
  NormaliseToPeak(out, taps);
  double s = 0;
  for (int i = 0; i < out.GetSize(); ++i) s += out[i];
  const float p = PowerOfTwoAbove(s);
  if (s == p) {
    gain = p;
    return;
  }
  gain = p / 2;
  const float f = static_cast<float>((p / 2) / s);
  for (int i = 0; i < out.GetSize(); ++i) out[i] *= f;
}

// Works like the overload above but uses the filter's response magnitude at the given frequency in
// place of the plain sum. The shifted copy serves only to measure it, and the returned taps stay
// real and unshifted.
void DSPUtils::GetFPGAGain(VecReal32& out, float& gain, const VecReal32& taps, double frequency) {
  NormaliseToPeak(out, taps);
  VecCplx32 shifted(out);
  ShiftFreq(shifted, frequency, 0.0, true);
  double re = 0, im = 0;
  for (int i = 0; i < shifted.GetSize(); ++i) {
    re += shifted[i].re;
    im += shifted[i].im;
  }
  const double s = std::hypot(re, im);
  const float p = PowerOfTwoAbove(s);
  if (s == p) {
    gain = p;
    return;
  }
  gain = p / 2;
  float f = static_cast<float>((p / 2) / s);
  // A weak response would need a factor above 1 and lift the peak tap past 1, so a further power
  // of two moves into the gain. For s = 0.2, f starts at 2.5 and q is 4, leaving f = 0.625 and
  // gain = 0.125, which still equals s times f.
  if (f > 1) {
    const float q = PowerOfTwoAbove(f);
    f /= q;
    gain /= q;
  }
  for (int i = 0; i < out.GetSize(); ++i) out[i] *= f;
}

}  // namespace Sorrel
