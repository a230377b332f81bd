/*
 * Holds one table per vector type, each pairing a name with a small function that makes one
 * library call on an output, an input and a parameter. The oracle looks a row up by name and runs
 * it twice, first into a separate output and then with one vector as both output and input, so the
 * two results can be compared. A row therefore has to take any size it needs from the input before
 * the library writes the output. The rows common to all four types come from one macro, which is
 * undefined again at the end.
 */
#pragma once

// Every operation of the transforms, signal utilities and vector mathematics
// that takes an input and an output of one vector type, by name, for the
// in-place table of the reference tests. p is the operation's parameter
// where it has one.

#include "sorrel/ChirpZ.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/FFT.h"
#include "sorrel/FT.h"
#include "sorrel/MathUtils.h"
#include "sorrel/Window.h"

namespace Sorrel {

// The lookup stops at the first match, so a name must be unique within its table, though the same
// name may appear in several tables.
template <typename V>
struct InPlaceRow {
  const char* name;
  // A plain function pointer, so a row's lambda cannot capture anything; whatever varies has to
  // come through p. In the in-place run out and in are the same object, and the const on in does
  // not keep its elements from changing during the call.
  void (*run)(V& out, const V& in, double p);
};

// The operations shared by the floating-point vector types.
#define SORREL_COMMON_ROWS(V)                                                                                 \
  {"downsample", [](V& o, const V& i, double p) { DSPUtils::Downsample(o, i, static_cast<int>(p)); }},       \
  {"upsample", [](V& o, const V& i, double p) { DSPUtils::Upsample(o, i, static_cast<int>(p)); }},           \
  {"duplicate", [](V& o, const V& i, double p) { DSPUtils::Duplicate(o, i, static_cast<int>(p)); }},         \
  {"derivative", [](V& o, const V& i, double) { DSPUtils::Derivative(o, i); }},                              \
  {"copy_tail", [](V& o, const V& i, double p) { MathUtils::Copy(o, i, static_cast<int>(p)); }},             \
  {"append_self", [](V& o, const V& i, double) { MathUtils::Append(o, i, i); }},                             \
  {"floor", [](V& o, const V& i, double) { MathUtils::Floor(o, i); }},                                       \
  {"ceil", [](V& o, const V& i, double) { MathUtils::Ceil(o, i); }}

// Rows that need a whole number truncate p, so 4.9 acts as 4, and pow narrows it to single
// precision. The rows ending in _self pass the input as both operands, which makes all three
// arguments one vector in the in-place run. Some rows lengthen the data, append_self to twice its
// size, and the caller's buffers must have room for the result.
inline const InPlaceRow<VecReal64> kReal64Rows[] = {
    SORREL_COMMON_ROWS(VecReal64),
    {"abs", [](VecReal64& o, const VecReal64& i, double) { MathUtils::Abs(o, i); }},
    {"sqr", [](VecReal64& o, const VecReal64& i, double) { MathUtils::Sqr(o, i); }},
    {"sqrt", [](VecReal64& o, const VecReal64& i, double) { MathUtils::Sqrt(o, i); }},
    {"cos", [](VecReal64& o, const VecReal64& i, double) { MathUtils::Cos(o, i); }},
    {"sin", [](VecReal64& o, const VecReal64& i, double) { MathUtils::Sin(o, i); }},
    {"atan", [](VecReal64& o, const VecReal64& i, double) { MathUtils::Atan(o, i); }},
    {"log10", [](VecReal64& o, const VecReal64& i, double) { MathUtils::Log10(o, i); }},
    {"ln", [](VecReal64& o, const VecReal64& i, double) { MathUtils::Ln(o, i); }},
    {"exp", [](VecReal64& o, const VecReal64& i, double) { MathUtils::Exp(o, i); }},
    {"erf", [](VecReal64& o, const VecReal64& i, double) { MathUtils::Erf(o, i); }},
    {"pow10", [](VecReal64& o, const VecReal64& i, double) { MathUtils::Pow10(o, i); }},
    {"pow", [](VecReal64& o, const VecReal64& i, double p) { MathUtils::Pow(o, i, static_cast<float>(p)); }},
    {"sinc", [](VecReal64& o, const VecReal64& i, double) { MathUtils::Sinc(o, i, 1e-12f); }},
    {"diff", [](VecReal64& o, const VecReal64& i, double) { MathUtils::Diff(o, i); }},
    {"ave_self", [](VecReal64& o, const VecReal64& i, double) { MathUtils::Ave(o, i, i); }},
    {"atan2_self", [](VecReal64& o, const VecReal64& i, double) { MathUtils::Atan2(o, i, i); }},
    {"fftshift", [](VecReal64& o, const VecReal64& i, double) { DSPUtils::FFTShift(o, i); }},
    {"cumsum", [](VecReal64& o, const VecReal64& i, double) { DSPUtils::CumSum(o, i); }},
    {"unwrap", [](VecReal64& o, const VecReal64& i, double p) { DSPUtils::Unwrap(o, i, p); }},
    {"moving_average", [](VecReal64& o, const VecReal64& i, double p) { DSPUtils::MovingAverage(o, i, static_cast<int>(p)); }},
    {"conv_self", [](VecReal64& o, const VecReal64& i, double) { DSPUtils::Conv(o, i, i); }},
};

// Each transform row builds a fresh object on every call, so the in-place run cannot profit from
// state left by the separate one.
inline const InPlaceRow<VecCplx64> kCplx64Rows[] = {
    SORREL_COMMON_ROWS(VecCplx64),
    {"ft_forward", [](VecCplx64& o, const VecCplx64& i, double) { FT().Forward(o, i); }},
    {"ft_inverse", [](VecCplx64& o, const VecCplx64& i, double) { FT().Inverse(o, i); }},
    {"flip", [](VecCplx64& o, const VecCplx64& i, double) { MathUtils::Flip(o, i); }},
    {"conjflip", [](VecCplx64& o, const VecCplx64& i, double) { MathUtils::ConjFlip(o, i); }},
    {"conj", [](VecCplx64& o, const VecCplx64& i, double) { MathUtils::Conj(o, i); }},
    {"sqr", [](VecCplx64& o, const VecCplx64& i, double) { MathUtils::Sqr(o, i); }},
    {"sqrt", [](VecCplx64& o, const VecCplx64& i, double) { MathUtils::Sqrt(o, i); }},
    {"chirpz", [](VecCplx64& o, const VecCplx64& i, double) {
       // With a sample rate of 1, as many outputs as inputs, start 0 and step 1/n, the frequencies
       // are those of a plain DFT: for n = 8 they run from 0 to 0.875 in steps of 0.125. The final
       // true selects double precision and must agree with the vector type.
       ChirpZ(i.GetSize(), 1.0, i.GetSize(), 0.0, 1.0 / i.GetSize(), true).Apply(o, i);
     }},
};

// MathUtils::Flip is called here in its one-argument form, so the flip row first copies the input
// from element 0 and then reverses o. In the in-place run that copy is of the vector onto itself.
inline const InPlaceRow<VecReal32> kReal32Rows[] = {
    SORREL_COMMON_ROWS(VecReal32),
    {"window", [](VecReal32& o, const VecReal32& i, double) { Window(i.GetSize(), 0.0f).Apply(o, i); }},
    {"crosscorr_self", [](VecReal32& o, const VecReal32& i, double) { DSPUtils::CrossCorr(o, i, i); }},
    {"detect_max", [](VecReal32& o, const VecReal32& i, double p) {
       // p sets the count handed to Detect, cut to a whole number; the detector is fixed, so
       // another detector needs a row of its own.
       DSPUtils::Detect(o, i, static_cast<int>(p), DETECTOR_MAXIMUM);
     }},
    {"flip", [](VecReal32& o, const VecReal32& i, double) { MathUtils::Copy(o, i, 0); MathUtils::Flip(o); }},
};

// For shiftfreq, p is a frequency in cycles per sample and the phase is 0: with p = 0.25 the
// samples are multiplied by 1, j, -1, -j in turn, and the first one is unchanged.
inline const InPlaceRow<VecCplx32> kCplx32Rows[] = {
    SORREL_COMMON_ROWS(VecCplx32),
    {"ft_forward", [](VecCplx32& o, const VecCplx32& i, double) { FT().Forward(o, i); }},
    {"fft_forward", [](VecCplx32& o, const VecCplx32& i, double) {
       // FFT receives the length by way of PowOf2, whereas DFT in the next row takes it directly.
       // Either object is complete before the transform starts writing to o.
       FFT(MathUtils::PowOf2(i.GetSize())).Forward(o, i);
     }},
    {"dft_inverse", [](VecCplx32& o, const VecCplx32& i, double) { DFT(i.GetSize()).Inverse(o, i); }},
    {"window", [](VecCplx32& o, const VecCplx32& i, double) { Window(i.GetSize(), 0.0f).Apply(o, i); }},
    {"shiftfreq", [](VecCplx32& o, const VecCplx32& i, double p) { DSPUtils::ShiftFreq(o, i, p, 0.0); }},
    {"crosscorr_self", [](VecCplx32& o, const VecCplx32& i, double) { DSPUtils::CrossCorr(o, i, i); }},
    {"chirpz", [](VecCplx32& o, const VecCplx32& i, double) {
       // Same frequency grid as the double-precision row, but the final false has to go with the
       // single-precision vectors.
       ChirpZ(i.GetSize(), 1.0, i.GetSize(), 0.0, 1.0 / i.GetSize(), false).Apply(o, i);
     }},
};

#undef SORREL_COMMON_ROWS

}  // namespace Sorrel
