// The signal preparation stages of the demodulation engine: resampling to
// the working rate, filtering, rotation, fractional delay and decimation.

#include <algorithm>
#include <cmath>
#include <memory>

#include "GPDemodEngine.h"
#include "sorrel/ArbRateResampler.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/PhaseResampler.h"

namespace Sorrel {

namespace {

// Taps of the working-rate resampler: its window in input samples and the
// table points per sample.
constexpr float kResamplerWindow = 180.0f;
// Together with the window this fixes the size of the resampler built in ResampleToWorkingRate.
constexpr int kResamplerSteps = 16;
// The rotation recurrence restarts from an exact angle this often, so that
// its rounding cannot build up over a long block.
constexpr int kRotationRestart = 4096;

}  // namespace

// Returns the output length, ratio times n truncated, even where the resampler delivers fewer
// samples; the remainder is zero. Output may overwrite input, since the samples are imported
// before the arrays are cleared.
int GPDemodEngine::ResampleToWorkingRate(double* i, double* q, double* outI, double* outQ,
                                         float ratio, int n) {
  const int count = static_cast<int>(static_cast<double>(ratio) * n);
  if (n <= 0 || count <= 0) return std::max(count, 0);
  VecCplx32 in;
  in.Import(i, q, n);
  VecCplx32 out;
  // The resampler is kept between calls and rebuilt when the ratio differs.
  if (!m_workingResampler || m_workingResamplerRatio != ratio) {
    m_workingResampler = std::make_unique<ArbRateResampler>(ratio, kResamplerWindow, kResamplerSteps);
    m_workingResamplerRatio = ratio;
  }
  const int history = m_workingResampler->Apply(out, in);
  std::fill(outI, outI + count, 0.0);
  std::fill(outQ, outQ + count, 0.0);
  // Output k estimates the input at history + k / ratio: written at
  // ratio × history it stays aligned with the input.
  const int first = static_cast<int>(static_cast<double>(ratio) * history + 0.5);
  // Goes negative when the history reaches past the block; the loop then writes nothing.
  const int length = std::min(out.GetSize(), count - first);
  for (int k = 0; k < length; ++k) {
    outI[first + k] = out[k].re;
    outQ[first + k] = out[k].im;
  }
  return count;
}

// Converts the rate-dependent fields to a rate r times as high. With r = 2.5, a window start of
// 100 becomes 250 and 8 samples per symbol become 20, while their product with the sampling
// interval stays one symbol period. Timing, range and burst limits are not converted.
void GPDemodEngine::ScaleState(DemodState& state, double r) {
  state.windowStart = static_cast<int>(state.windowStart * r + 0.5);
  state.windowEnd = static_cast<int>(r * state.windowEnd + 0.5);
  state.upsampleFactor = 1;
  state.samplingInterval /= r;
  state.samplesPerSymbol *= r;
}

int GPDemodEngine::FilterSignal(double* targetI, double* targetQ, FIRBaseFilter* filter,
                                int factor, int n, const double* sourceI, const double* sourceQ) {
  // The product is formed in 64 bits, so a large factor cannot overflow before it is compared with
  // the capacity.
  if (n < 0 || factor < 1 || static_cast<long long>(factor) * n > kDemodUpsampledCapacity)
    return -1;
  if (n == 0) return 0;
  VecCplx32 in;
  in.Import(sourceI, sourceQ, n);
  VecCplx32 out;
  ShapeSymbols(out, filter, factor, in);
  out.Export(targetI, targetQ, factor * n);
  return 0;
}

// With a factor above 1, a given filter is applied whatever its type. At factor 1 the types
// FILTER_NONE and NYQUIST pass the signal through unchanged, as does a null filter.
void GPDemodEngine::ShapeSymbols(VecCplx32& out, FIRBaseFilter* filter, int factor,
                                 const VecCplx32& in) {
  if (factor != 1) {
    if (filter != nullptr) {
      DSPUtils::Upsample(out, in, factor);
      filter->Apply(out, out, true);
    } else {
      DSPUtils::Duplicate(out, in, factor);
    }
    out *= static_cast<float>(factor);
    return;
  }
  if (filter != nullptr && filter->GetType() != FILTER_NONE && filter->GetType() != NYQUIST)
    filter->Apply(out, in, true);
  else
    out = in;
}

// Turns sample k back by phase + k * step, so a positive step removes a positive carrier. With
// phase pi/2 and step 0 the sample (0, 1) becomes (1, 0).
void GPDemodEngine::RotateSignal(double* i, double* q, int n, double phase, double step) {
  const double stepCos = std::cos(step), stepSin = std::sin(step);
  double c = 0.0, s = 0.0;
  for (int k = 0; k < n; ++k) {
    if (k % kRotationRestart == 0) {
      c = std::cos(phase + k * step);
      s = std::sin(phase + k * step);
    }
    const double re = i[k], im = q[k];
    i[k] = re * c + im * s;
    q[k] = im * c - re * s;
    // The next cosine is held back because the sine update still needs the current one.
    const double nextC = c * stepCos - s * stepSin;
    s = s * stepCos + c * stepSin;
    c = nextC;
  }
}

// Returns how many samples were written, which is below count when the block ends early. With
// timing 37.25, stride 16 and 100 samples it reads 37, 53, 69 and 85 and returns 4.
int GPDemodEngine::DecimateComplex(double* outI, double* outQ, const double* i, const double* q,
                                   int n, int stride, double timing, int count) {
  const int first = static_cast<int>(timing);
  if (stride < 1 || first < 0) return 0;
  int k = 0;
  for (; k < count && first + static_cast<long long>(stride) * k < n; ++k) {
    outI[k] = i[first + stride * k];
    outQ[k] = q[first + stride * k];
  }
  return k;
}

// The fraction of the timing is dropped, so the signal must already have been through the
// fractional delay.
int GPDemodEngine::SampleSymbols(DemodState& state, const double* i, const double* q, int n) {
  const int count = std::clamp(state.symbolCount, 0, kDemodInputLimit);
  return DecimateComplex(state.measuredI, state.measuredQ, i, q, n, kDemodWorkingResolution,
                         state.timing, count);
}

namespace {

// Where ApplyFractionalDelay's output k comes from in the filtered block:
// k + the move, from the filter's delay and the whole part of the delay.
int DelayMove(int filterDelay, float fraction, int whole) {
  // A filter delay of 7 and a delay of 2.25 give (7 + 1) / 2 + 2 = 6. A delay of -1.5 splits into
  // -1 and -0.5, giving 7 / 2 - 1 = 2 with the integer division.
  return (filterDelay + (fraction > 0.0f ? 1 : 0)) / 2 + whole;
}

}  // namespace

// Output k takes the signal at about k + delay, so a positive delay moves later samples forward.
// Positions outside the filtered block become zero. The import makes a copy, so output and input
// may be the same arrays.
void GPDemodEngine::ApplyFractionalDelay(double* outI, double* outQ, const double* i,
                                         const double* q, int n, double delay) {
  if (n <= 0) return;
  const int whole = static_cast<int>(delay);  // towards zero
  const float fraction = static_cast<float>(delay - whole);
  VecCplx32 block;
  block.Import(i, q, n);
  int filterDelay = 0;
  m_resampler->Apply(block, filterDelay, block, fraction);
  // out[k] = filtered[k + move].
  const int move = DelayMove(filterDelay, fraction, whole);
  for (int k = 0; k < n; ++k) {
    const long long from = static_cast<long long>(k) + move;
    if (from >= 0 && from < block.GetSize()) {
      outI[k] = block[static_cast<int>(from)].re;
      outQ[k] = block[static_cast<int>(from)].im;
    } else {
      outI[k] = 0.0;
      outQ[k] = 0.0;
    }
  }
}

// Applies the same split and move as ApplyFractionalDelay but computes one output per symbol
// instead of the whole block, which suits trying several delays.
int GPDemodEngine::SampleSymbolsDelayed(DemodState& state, const VecCplx32& signal, double delay) {
  const int n = signal.GetSize();
  const int whole = static_cast<int>(delay);
  const float fraction = static_cast<float>(delay - whole);
  int filterDelay = 0;
  // OutputAt is given no fraction, so the phase has to be set before the loop.
  m_resampler->SetPhase(filterDelay, fraction);
  const int move = DelayMove(filterDelay, fraction, whole);
  const int first = static_cast<int>(state.timing);
  const int count = std::clamp(state.symbolCount, 0, kDemodInputLimit);
  if (first < 0) return 0;
  int k = 0;
  for (; k < count && first + static_cast<long long>(kDemodWorkingResolution) * k < n; ++k) {
    const long long from = first + static_cast<long long>(kDemodWorkingResolution) * k + move;
    const bool inside = from >= 0 && from < n;
    const Cplx32 y = inside ? m_resampler->OutputAt(signal, static_cast<int>(from)) : Cplx32{0.0f, 0.0f};
    state.measuredI[k] = y.re;
    state.measuredQ[k] = y.im;
  }
  return k;
}

// Keeps the samples that share the timing's remainder, so the symbol instant survives the
// decimation. Timing 45.3 and decimation 4 give remainder 1 and return 11, and output 11 is input
// 1 + 44 = 45.
int GPDemodEngine::DecimateOutput(double* outI, double* outQ, const double* i, const double* q,
                                  int n, int decimation, double timing) {
  const int start = static_cast<int>(timing);
  // The second remainder keeps the index non-negative for a negative start: -3 with decimation 4
  // gives 1.
  const int phase = (start % decimation + decimation) % decimation;
  const int count = n / decimation;
  // Output k never lies after input k: in place is safe.
  for (int k = 0; k < count; ++k) {
    outI[k] = i[phase + k * decimation];
    outQ[k] = q[phase + k * decimation];
  }
  return start / decimation;
}

// The result keeps the sign of x and lies strictly between -1 and 1, matching the truncation in
// ApplyFractionalDelay.
double GPDemodEngine::FractionalTimingOf(double samplesPerSymbol, double timing, int start) const {
  const double x = timing - std::trunc((timing - start) / samplesPerSymbol) * internalSamplesPerSymbol;
  return x - std::trunc(x);
}

}  // namespace Sorrel
