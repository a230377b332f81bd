// The signal utilities' self-test: resampling, ramps and random fill,
// magnitude and phase, norms, shifts, unwrapping, line fit, rotation and
// frequency shift, correlation and convolution, FIR design, derivatives,
// moving average, detectors and the hardware filter gain.

#include "SelfTestVectors.h"
#include "sorrel/DSPUtils.h"
#include "sorrel/SelfTestRunner.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecInt32.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"

#include <cmath>

namespace Sorrel {
namespace {

constexpr float kTolerance = kSelfTestSingleTolerance;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 2 * kPi;

using R32 = std::initializer_list<float>;
using C32 = std::initializer_list<Cplx32>;

VecReal32 Real32(R32 values) { return VectorOf<VecReal32>(values); }
VecCplx32 Cplx32Of(C32 values) { return VectorOf<VecCplx32>(values); }

// The self-test's objects: x = 1 .. 5, z = (i, i), the detector input b, the
// magnitude and phase of "CartToPolar" and the detector output d.
struct DSPUtilsSelfTest {
  VecReal32 x = Real32({1, 2, 3, 4, 5});
  VecCplx32 z = Cplx32Of({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
  VecReal32 b = Real32({0, 2, 1, 0.1f, 0.2f, 0.3f});
  VecReal32 magnitude, phase, d;

  // i times the square root of 2, rounded to single precision.
  static VecReal32 ExpectedMagnitude() {
    VecReal32 m(5);
    for (int i = 0; i < 5; ++i) m[i] = static_cast<float>(i * std::sqrt(2.0));
    return m;
  }
  static VecReal32 ExpectedPhase() {
    VecReal32 p(5);
    for (int i = 0; i < 5; ++i) p[i] = i == 0 ? 0.0f : static_cast<float>(std::atan2(1.0, 1.0));
    return p;
  }
  static VecReal32 UnwrapInput() { return Real32({-2, -1.8f, 1.7f, 1.9f, 2.2f}); }
  static VecReal32 Unwrapped() { return Real32({-2, -1.8f, -4.583185f, -4.383185f, -4.083185f}); }
  static bool Detects(DSPUtilsSelfTest& f, DetectorType type, R32 expected) {
    DSPUtils::Detect(f.d, f.b, 3, type);
    return Real32(expected).IsEqual(f.d, kTolerance);
  }
  static bool CentreTap(const VecReal32& taps, float expected) {
    return taps.GetSize() == 81 && WithinSelfTestTolerance(taps[40], expected, kTolerance);
  }
  static VecReal32 DerivativeInput() { return Real32({0.6f, -3.5f, 4.3f, 9.3f}); }
  static VecReal32 DerivativeOutput() { return Real32({-4.1f, 7.8f, 5}); }
  static VecCplx32 ComplexDerivativeInput() { return Cplx32Of({{0.6f, 2.4f}, {-3.5f, 0.9f}, {4.3f, -8.5f}, {9.3f, 1.2f}}); }
  static VecCplx32 ComplexDerivativeOutput() { return Cplx32Of({{-4.1f, -1.5f}, {7.8f, -9.4f}, {5, 9.7f}}); }
};

using F = DSPUtilsSelfTest;
using DU = DSPUtils;

const SelfTestCase<F> kCases[] = {
    {"Upsample",
     [](F& f) {
       VecReal32 out;
       DU::Upsample(out, f.x, 2, 1);
       return out.IsEqual(Real32({0, 1, 0, 2, 0, 3, 0, 4, 0, 5}), kTolerance);
     }},
    {"Downsample",
     [](F& f) {
       VecReal32 out;
       DU::Downsample(out, f.x, 2, 1);
       return out.IsEqual(Real32({2, 4}), kTolerance);
     }},
    {"Duplicate",
     [](F& f) {
       VecReal32 twice, out;
       DU::Duplicate(twice, f.x, 2);
       DU::Downsample(out, twice, 2, 1);
       return out.IsEqual(f.x, kTolerance);
     }},
    {"Ramp",
     [](F&) {
       VecReal32 out;
       DU::Ramp(out, 3, -1.0f, 2.0f);
       return out.IsEqual(Real32({-1, 1, 3}), kTolerance);
     }},
    {"Rand",
     [](F&) {
       VecReal32 out(5);
       DU::Rand(out, 5, 0.0f, 1.0f);
       for (int i = 0; i < out.GetSize(); ++i)
         if (!(out[i] >= 0 && out[i] <= 1)) return false;
       return out.GetSize() == 5;
     }},
    {"CumSum",
     [](F&) {
       VecReal32 out;
       DU::CumSum(out, Real32({1, 2, 3}));
       return Real32({1, 3, 6}).IsEqual(out, kTolerance);
     }},
    {"Mag",
     [](F& f) {
       VecReal32 out(5);
       DU::Mag(out, f.z);
       return out.IsEqual(F::ExpectedMagnitude(), kTolerance);
     }},
    {"MagSqr",
     [](F& f) {
       VecReal32 out;
       DU::MagSqr(out, f.z);
       return out.IsEqual(Real32({0, 2, 8, 18, 32}), kTolerance);
     }},
    {"PeakToAve", [](F& f) { return WithinSelfTestTolerance(DU::PeakToAve(f.x), 1.6666666f, kTolerance); }},
    {"Norm(Real32)", [](F& f) { return WithinSelfTestTolerance(DU::Norm(f.x), 7.416198f, kTolerance); }},
    {"Norm(Cplx32)", [](F& f) { return WithinSelfTestTolerance(DU::Norm(f.z), 7.745966, kTolerance); }},
    {"FFTShift(VecInt32)",
     [](F&) {
       VecInt32 out;
       DU::FFTShift(out, VectorOf<VecInt32>({0, 1, 2, 3, 4, 5}));
       return out.IsEqual(VectorOf<VecInt32>({3, 4, 5, 0, 1, 2}), 0);
     }},
    {"CartToPolar",
     [](F& f) {
       DU::CartToPolar(f.magnitude, f.phase, f.z);
       return f.magnitude.IsEqual(F::ExpectedMagnitude(), kTolerance) && f.phase.IsEqual(F::ExpectedPhase(), kTolerance);
     }},
    {"PolarToCart",
     [](F& f) {
       VecCplx32 out;
       DU::PolarToCart(out, f.magnitude, f.phase);
       return out.IsEqual(f.z, kTolerance);
     }},
    {"Phase",
     [](F& f) {
       VecReal32 out;
       DU::Phase(out, f.z);
       return out.IsEqual(f.phase, kTolerance);
     }},
    {"Unwrap",
     [](F&) {
       VecReal32 out(5);
       DU::Unwrap(out, F::UnwrapInput(), kTwoPi);
       return out.IsEqual(F::Unwrapped(), kTolerance);
     }},
    {"Unwrap with Ref",
     [](F&) {
       VecReal32 v = F::UnwrapInput();
       DU::Unwrap(v, 1, -1.8f, kTwoPi);
       return v.IsEqual(F::Unwrapped(), kTolerance);
     }},
    {"LinearLeastSquareFit",
     [](F& f) {
       float slope = 0, intercept = 0;
       DU::LinearLeastSquareFit(slope, intercept, f.x, Real32({0.01f, 1.02f, 2.03f, 3.04f, 4.05f}));
       return WithinSelfTestTolerance(slope, 1.01f, kTolerance) && WithinSelfTestTolerance(intercept, -1.0f, kTolerance);
     }},
    {"RotatePhase",
     [](F& f) {
       VecCplx32 rotated(f.z);
       DU::RotatePhase(rotated, kPi * 0.25f);
       DU::RotatePhase(rotated, kPi * 1.75f);
       return rotated.IsEqual(f.z, kTolerance);
     }},
    {"ShiftFreq",
     [](F& f) {
       VecCplx32 out;
       DU::ShiftFreq(out, f.z, 0.25, kPi);
       return out.IsEqual(Cplx32Of({{0, 0}, {1, -1}, {2, 2}, {-3, 3}, {-4, -4}}), kTolerance);
     }},
    {"Xcorr Real #1",
     [](F&) {
       VecReal32 out;
       DU::CrossCorr(out, Real32({1, 2, 3}), Real32({2, 3}));
       return out.IsEqual(Real32({0, 3, 8, 13, 6}), kTolerance);
     }},
    {"Xcorr Real #2",
     [](F&) {
       VecReal32 out;
       DU::CrossCorr(out, Real32({2, 3}), Real32({1, 2, 3}));
       return out.IsEqual(Real32({6, 13, 8, 3, 0}), kTolerance);
     }},
    {"Xcorr Cplx",
     [](F&) {
       VecCplx32 out;
       DU::CrossCorr(out, Cplx32Of({{2, 3}, {1, 1}}), Cplx32Of({{1, 1}, {2, 2}, {3, 3}}));
       return out.IsEqual(Cplx32Of({{15, 3}, {16, 2}, {9, 1}, {2, 0}, {0, 0}}), kTolerance);
     }},
    {"Conv Real",
     [](F&) {
       VecReal32 one, other;
       DU::Conv(one, Real32({1, 2, 3}), Real32({2, 3}));
       DU::Conv(other, Real32({2, 3}), Real32({1, 2, 3}));
       return one.IsEqual(other, kTolerance);
     }},
    {"Conv Real64",
     [](F&) {
       VecReal64 one, other;
       const VecReal64 a(Real32({1, 2, 3})), b(Real32({2, 3}));
       DU::Conv(one, a, b);
       DU::Conv(other, b, a);
       return one.IsEqual(other, kSelfTestDoubleTolerance);
     }},
    {"LowPass",
     [](F&) {
       VecReal32 taps;
       DU::LowPass(taps, 0.4, 81);
       return F::CentreTap(taps, 0.80016387f);
     }},
    {"HighPass",
     [](F&) {
       VecReal32 taps;
       DU::HighPass(taps, 0.4, 81);
       return F::CentreTap(taps, 0.20035495f);
     }},
    {"BandPass",
     [](F&) {
       VecReal32 taps;
       DU::BandPass(taps, 0.2, 0.3, 81);
       return F::CentreTap(taps, 0.20048667f);
     }},
    {"Derivative VecReal32",
     [](F&) {
       VecReal32 out;
       DU::Derivative(out, F::DerivativeInput());
       return out.IsEqual(F::DerivativeOutput(), kTolerance);
     }},
    {"Derivative VecReal64",
     [](F&) {
       VecReal64 out;
       DU::Derivative(out, VecReal64(F::DerivativeInput()));
       return out.IsEqual(VecReal64(F::DerivativeOutput()), 1e-6f);
     }},
    {"Derivative VecCplx32",
     [](F&) {
       VecCplx32 out;
       DU::Derivative(out, F::ComplexDerivativeInput());
       return out.IsEqual(F::ComplexDerivativeOutput(), kTolerance);
     }},
    {"Derivative VecCplx64",
     [](F&) {
       VecCplx64 out;
       DU::Derivative(out, VecCplx64(F::ComplexDerivativeInput()));
       return out.IsEqual(VecCplx64(F::ComplexDerivativeOutput()), 1e-6f);
     }},
    {"Moving Average",
     [](F&) {
       const VecReal64 y = VectorOf<VecReal64>({0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0});
       VecReal64 out(8);
       DU::MovingAverage(out, y, 3);
       return y.IsEqual(out, kSelfTestDoubleTolerance);
     }},
    {"Detector-Ave", [](F& f) { return F::Detects(f, DETECTOR_AVERAGE, {1, 0.2f}); }},
    {"Detector-Max", [](F& f) { return F::Detects(f, DETECTOR_MAXIMUM, {2, 0.3f}); }},
    {"Detector-Min", [](F& f) { return F::Detects(f, DETECTOR_MINIMUM, {0, 0.1f}); }},
    {"Detector-MaxMin", [](F& f) { return F::Detects(f, DETECTOR_MAX_MIN, {2, 0, 0.3f, 0.1f}); }},
    {"Detector-Rms", [](F& f) { return F::Detects(f, DETECTOR_RMS, {1.2909944f, 0.2160247f}); }},
    {"Detector-Sample", [](F& f) { return F::Detects(f, DETECTOR_SAMPLE, {0, 0.1f}); }},
    {"GetFPGAGain w/o refFreq",
     [](F&) {
       const VecReal32 taps = Real32({1, 1, 0, 0});
       VecReal32 scaled;
       float gain = 0;
       DU::GetFPGAGain(scaled, gain, taps);
       return scaled.IsEqual(taps, kTolerance) && WithinSelfTestTolerance(gain, 2.0f, kTolerance);
     }},
    {"GetFPGAGain with refFreq",
     [](F&) {
       const VecReal32 taps = Real32({0, 1, 0, 0, 0, 0, 0, -1});
       VecReal32 scaled;
       float gain = 0;
       DU::GetFPGAGain(scaled, gain, taps, 0.25);
       return scaled.IsEqual(taps, kTolerance) && WithinSelfTestTolerance(gain, 2.0f, kTolerance);
     }},
};

}  // namespace

bool DSPUtils::UnitTest(UnitTestRecorder& recorder) { return RunSelfTest(recorder, "DSPUtils", kCases); }

}  // namespace Sorrel
