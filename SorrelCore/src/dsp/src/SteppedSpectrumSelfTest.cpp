// The stepped spectrum's self-test: planning of the tuning steps, the direct
// and the two-stage trace of a step, stitched traces, the actual RBW, the
// plan-only mode and the noise-marker correction.

#include "SelfTestSignals.h"
#include "sorrel/DigitalSource.h"
#include "sorrel/MathUtils.h"
#include "sorrel/SelfTestRunner.h"
#include "sorrel/SteppedSpectrum.h"

#include <cmath>
#include <memory>
#include <vector>

namespace Sorrel {
namespace {

constexpr float kTolerance = kSelfTestSingleTolerance;
// In decibels, while the RBW tolerance below is in Hz.
constexpr double kLevelTolerance = 0.01;
constexpr double kRbwTolerance = 0.1;

// One Init request, by role.
struct Plan {
  // The plans below are filled by position, so the order of these fields must not change. Init
  // passes maxAcquisitionSpan as the step bandwidth, acquisitionLength as the fixed length (0 for
  // none) and planOnly as the external-spectra flag.
  double span, centre, rbw;
  WindowType window;
  int points;
  double maxAcquisitionSpan, samplingRate;
  int acquisitionLength;
  DetectorType detector;
  bool planOnly;
};

// The self-test's objects: the engine and its last plan, the CW block x, the
// trace t the two-stage cases compare with, and the source and its outputs
// of the five-tone cases.
struct SteppedSpectrumSelfTest {
  // These members outlive a case: many cases go on with the plan, block or trace that the case
  // before them left here.
  std::unique_ptr<SteppedSpectrum> engine{new SteppedSpectrum};
  VecReal64 tuning, spans;
  VecInt32 lengths, points;
  double actualRbw = 0;
  VecCplx32 x;
  VecReal32 t, b;
  std::unique_ptr<DigitalSource> source;
  VecCplx32 z[3];

  void Init(const Plan& p) {
    engine->Init(tuning, spans, lengths, points, actualRbw, p.span, p.centre, p.rbw, p.window, p.points,
                 p.maxAcquisitionSpan, p.samplingRate, p.acquisitionLength, p.detector, p.planOnly);
  }
  int Steps() const { return tuning.GetSize(); }
  int PointTotal() const {
    int total = 0;
    for (int s = 0; s < points.GetSize(); ++s) total += points[s];
    return total;
  }
  bool OneStep() const { return tuning.GetSize() == 1 && spans.GetSize() == 1 && lengths.GetSize() == 1; }
  void MakeCW(int n) { SteppedSpectrum::GenCW(x, 0.002, n); }

  static void Stitch(VecReal32& stitched, const VecReal32& piece) {
    // Steps of an oversampled plan can return no points, and these leave the stitched trace as it
    // is.
    if (piece.GetSize() == 0) return;
    VecReal32 joined;
    MathUtils::Append(joined, stitched, piece);
    stitched = joined;
  }
  VecReal32 TwoStage(const VecCplx32& block, int step, DetectorType detector) {
    VecReal32 power, trace;
    engine->Apply1(power, block, step);
    engine->Apply2(trace, power, step, detector);
    return trace;
  }
  // Steps first .. last of one block (or of the block of each step) stitched.
  VecReal32 StitchedDirect(const VecCplx32& block, int steps) {
    VecReal32 stitched, trace;
    for (int s = 0; s < steps; ++s) {
      engine->Apply(trace, block, s);
      Stitch(stitched, trace);
    }
    return stitched;
  }
  VecReal32 StitchedTwoStage(const VecCplx32& block, int steps, DetectorType detector) {
    VecReal32 stitched;
    for (int s = 0; s < steps; ++s) Stitch(stitched, TwoStage(block, s, detector));
    return stitched;
  }
  // Rms first, then maximum on the same power: the maximum trace of step 0.
  bool TwoStageMatchesT() {
    // The second Apply2 repeats step 0, so it has to start from the backup carry; if the rms pass
    // had moved the carry on, the maximum trace would differ from t.
    VecReal32 power, trace;
    engine->Apply1(power, x, 0);
    engine->Apply2(trace, power, 0, DETECTOR_RMS);
    engine->Apply2(trace, power, 0, DETECTOR_MAXIMUM);
    return trace.IsEqual(t, kTolerance);
  }
  // Needs a three-step plan, with x and t still those of the direct case before it.
  bool StitchedMaximumMatchesT() { return StitchedTwoStage(x, 3, DETECTOR_MAXIMUM).IsEqual(t, kTolerance); }
  static bool LevelNear(const VecReal32& trace, int index, double level, double tolerance) {
    // The index is tested first, so a trace that is too short fails the case instead of being read
    // past its end.
    return index < trace.GetSize() && std::fabs(trace[index] - level) < tolerance;
  }
  // Blocks of each step's own acquisition length holding (0, 1) or zeros.
  VecCplx32 StepBlock(int step, Cplx32 value) const {
    VecCplx32 block(lengths[step]);
    for (int i = 0; i < block.GetSize(); ++i) block[i] = value;
    return block;
  }
  // Step 0's length serves for every step, because a plan gives all its steps the same acquisition
  // length.
  VecCplx32 ZeroBlock() const { return StepBlock(0, Cplx32{0, 0}); }
};

using F = SteppedSpectrumSelfTest;

constexpr double MHz = 1e6, GHz = 1e9, kHz = 1e3;
constexpr WindowType kFlatTop = WINDOW_FLAT_TOP, kBlackmanHarris = WINDOW_BLACKMAN_HARRIS, kKaiser = WINDOW_KAISER;
constexpr DetectorType kMax = DETECTOR_MAXIMUM;

// 10 MHz fits into the 36 MHz step bandwidth, so this is one step, as is the 30 MHz plan below;
// the 100 MHz one needs three.
const Plan kSingle{10 * MHz, 5 * GHz, 100 * kHz, kFlatTop, 1001, 36 * MHz, 50 * MHz, 0, kMax, false};
const Plan kNotVaried{30 * MHz, 6 * GHz, 100 * kHz, kFlatTop, 101, 36 * MHz, 50 * MHz, 1000, kMax, false};
const Plan kMultiNotVaried{100 * MHz, 6 * GHz, 100 * kHz, kFlatTop, 101, 36 * MHz, 50 * MHz, 1000, kMax, false};
// The 801 points give only 6 per step here, below the minimum of 7, so the planner takes 3 fine
// points per trace point. That makes 2403 points, 17 per step and 75 steps on either side of the
// centre, 151 in all.
const Plan kWideband{8.6 * GHz, 2 * GHz, 1 * MHz, kKaiser, 801, 59.3 * MHz, 80 * MHz, 0, kMax, true};
const Plan kSpectrogram{8.6 * GHz, 5 * GHz, 1 * MHz, kKaiser, 801, 59.3 * MHz, 80 * MHz, 0, kMax, true};
const Plan kAcquisitionSpans{176.5 * MHz, 200 * MHz, 100 * kHz, kKaiser, 801, 35.3 * MHz, 50 * MHz, 0, kMax, false};

Plan With(Plan p, int acquisitionLength, bool planOnly) {
  p.acquisitionLength = acquisitionLength;
  p.planOnly = planOnly;
  return p;
}
Plan WithPoints(Plan p, int points) {
  p.points = points;
  return p;
}

// One CW step of a fixed acquisition length: RBW, length and the centre level.
bool FixedLengthSingle(F& f, int length, double rbw) {
  // The tone lies 0.002 * 50 MHz = 100 kHz above the centre and still belongs to point 50 of 101.
  // At length 1000 that point groups bins 450 to 458 of 909, about -132 to +132 kHz, and the
  // maximum detector picks the one nearest the tone.
  f.Init(With(kNotVaried, length, false));
  f.MakeCW(length);
  f.engine->Apply(f.t, f.x, 0);
  return std::fabs(f.actualRbw - rbw) < kRbwTolerance && f.lengths[0] == length && F::LevelNear(f.t, 50, 0, kLevelTolerance);
}
bool FixedLengthMulti(F& f, int length, double rbw) {
  f.Init(With(kMultiNotVaried, length, false));
  f.MakeCW(length);
  // The same block goes to all three steps, so the tone sits near the centre of each; the size of
  // the stitched trace is checked, not its levels.
  f.t = f.StitchedDirect(f.x, 3);
  return std::fabs(f.actualRbw - rbw) < kRbwTolerance && f.lengths[0] == length && f.t.GetSize() == 101;
}
// Every step of a plan that W re-plans per step (plan only, then the full
// plan with `length`), each step's traces the plan's size.
template <typename PerStep>
bool EveryStepReplanned(F& f, const Plan& plan, int length, PerStep perStep) {
  bool all = true;
  // The plan-only flag differs between the two requests, so neither is answered from the stored
  // plan. Init leaves the carry and the last step number alone, which lets Apply2 continue from
  // step s - 1 although the engine has been planned twice in between.
  for (int s = 0; s < f.Steps(); ++s) {
    f.Init(plan);
    f.Init(With(plan, length, false));
    // perStep stands on the left so that it runs even after a failure; skipping a step would upset
    // the carry of those that follow.
    all = perStep(s) && all;
  }
  return all;
}
// With 801 points each step has enough points of its own, while 21 points bring in the threefold
// oversampling. In both cases the planned counts and the stitched trace must agree with the
// request.
bool AcquisitionSpans(F& f, int points, bool direct) {
  f.Init(WithPoints(kAcquisitionSpans, points));
  const VecCplx32 zeros = f.ZeroBlock();
  const VecReal32 stitched = direct ? f.StitchedDirect(zeros, f.Steps()) : f.StitchedTwoStage(zeros, f.Steps(), kMax);
  return f.PointTotal() == points && stitched.GetSize() == points;
}

// The order of the table matters: a Method III case compares with the trace, and uses the plan and
// block, of the direct case just before it.
const SelfTestCase<F> kCases[] = {
    {"Single Tuning",
     [](F& f) {
       f.Init(kSingle);
       f.MakeCW(f.lengths[0]);
       f.engine->Apply(f.t, f.x, 0);
       // The points are 10 kHz apart, so the 100 kHz tone falls 10 points above the centre point
       // 500, at index 510.
       return f.OneStep() && WithinSelfTestTolerance(f.spans[0], 36 * MHz, kTolerance) &&
              WithinSelfTestTolerance(f.tuning[0], 5 * GHz, kTolerance) && F::LevelNear(f.t, 510, 0, kLevelTolerance);
     }},
    {"single Tuning (Method III)", [](F& f) { return f.TwoStageMatchesT(); }},
    {"Frequency stepping only",
     [](F& f) {
       // Plan only: no transform is made, so just the step's bandwidth and tuning are looked at.
       f.Init({10 * MHz, 6 * GHz, 100 * kHz, kFlatTop, 1001, 36 * MHz, 50 * MHz, 0, kMax, true});
       return f.OneStep() && WithinSelfTestTolerance(f.spans[0], 36 * MHz, kTolerance) &&
              WithinSelfTestTolerance(f.tuning[0], 6 * GHz, kTolerance);
     }},
    {"Single Tuning-Max/Min",
     [](F& f) {
       f.Init({30 * MHz, 6 * GHz, 100 * kHz, kFlatTop, 101, 36 * MHz, 50 * MHz, 0, DETECTOR_MAX_MIN, false});
       f.MakeCW(f.lengths[0]);
       f.engine->Apply(f.t, f.x, 0);
       // A max/min trace holds a pair of values for each point, so the centre point 50 starts at
       // index 100.
       return F::LevelNear(f.t, 100, 0, kLevelTolerance);
     }},
    {"Single -Not Varn I", [](F& f) { return FixedLengthSingle(f, 1000, 188500); }},
    {"single -Not Varn I (Method III)", [](F& f) { return f.TwoStageMatchesT(); }},
    {"Single -Not Varn II", [](F& f) { return FixedLengthSingle(f, 10000, 100000); }},
    {"single -Not Varn II (Method III)", [](F& f) { return f.TwoStageMatchesT(); }},
    {"Multi -Not Varn I", [](F& f) { return FixedLengthMulti(f, 1000, 188500); }},
    {"Multi -Not Varn I(Method III)",
     [](F& f) {
       VecReal32 p[3], r, s, u, scratch;
       // All powers are formed before any detection, which works because Apply1 leaves the carry
       // alone and each step has the same block count.
       for (int step = 0; step < 3; ++step) f.engine->Apply1(p[step], f.x, step);
       f.engine->Apply2(r, p[0], 0, kMax);
       // The extra rms and maximum passes come after the wanted trace for step 0 and before it for
       // steps 1 and 2, so repeats are tried in both orders.
       f.engine->Apply2(scratch, p[0], 0, DETECTOR_RMS);
       f.engine->Apply2(scratch, p[1], 1, DETECTOR_RMS);
       f.engine->Apply2(s, p[1], 1, kMax);
       f.engine->Apply2(scratch, p[2], 2, kMax);
       f.engine->Apply2(u, p[2], 2, kMax);
       VecReal32 stitched;
       for (const VecReal32* piece : {&r, &s, &u}) F::Stitch(stitched, *piece);
       return stitched.IsEqual(f.t, kTolerance);
     }},
    {"Multi -Not Varn II", [](F& f) { return FixedLengthMulti(f, 10000, 100000); }},
    {"Multi -Not Varn II(Method III)", [](F& f) { return f.StitchedMaximumMatchesT(); }},
    {"Multi-Tuning-1",
     [](F& f) {
       f.Init({100 * MHz, 1 * GHz, 1 * MHz, kFlatTop, 501, 36 * MHz, 50 * MHz, 10000, kMax, false});
       // x is still the 10000-sample tone of the fixed-length case before, which matches this
       // plan's acquisition length.
       f.t = f.StitchedDirect(f.x, 3);
       return f.tuning.GetSize() == 3 && f.spans.GetSize() == 3 && f.lengths.GetSize() == 3 &&
              WithinSelfTestTolerance(f.spans[0], 36 * MHz, kTolerance) &&
              WithinSelfTestTolerance(f.tuning[0], 968 * MHz, kTolerance) &&
              WithinSelfTestTolerance(f.tuning[2], 1032 * MHz, kTolerance) && f.t.GetSize() == 501;
     }},
    {"Multi-Tuning-1(Method III)", [](F& f) { return f.StitchedMaximumMatchesT(); }},
    {"Multi-Tuning-2",
     [](F& f) {
       // Here the step bandwidth is no whole multiple of the point spacing: 173 points span about
       // 35.8 MHz, and three steps are just enough. They bring 171, 172 and 172 points, together
       // 515.
       f.Init({107 * MHz, 1 * GHz, 997 * kHz, kFlatTop, 515, 36 * MHz, 50 * MHz, 10000, kMax, false});
       f.MakeCW(f.lengths[0]);
       f.t = f.StitchedDirect(f.x, 3);
       return f.t.GetSize() == 515;
     }},
    {"Multi-Tuning-2(Method III)", [](F& f) { return f.StitchedMaximumMatchesT(); }},
    {"Multi-Tuning-3",
     [](F& f) {
       f.Init({50 * MHz, 1 * GHz, 50 * kHz, kFlatTop, 1001, 36 * MHz, 50 * MHz, 10000, kMax, false});
       // The frequencies are single-precision values (exact at these numbers).
       const VecCplx32 y = MultiToneBlock(
           f.lengths[0], {{1.0f, 1000e6f}, {0.5f, 995e6f}, {0.25f, 1010e6f}, {0.1f, 985e6f}, {0.01f, 1018e6f}}, 1e9,
           2e-8);
       f.source.reset(new DigitalSource);
       f.source->SetSource(1 * GHz, 36 * MHz, 50 * MHz);
       // Stitch appends, so the trace has to start empty.
       f.b = VecReal32();
       VecReal32 trace;
       for (int s = 0; s < 3; ++s) {
         // The source is retuned to each planned step, so z[s] holds the five tones as seen from
         // that tuning. The blocks stay in f.z for the two-stage case that follows.
         f.source->SetParameters(f.tuning[s], f.spans[s]);
         f.source->Apply(f.z[s], y);
         f.engine->Apply(trace, f.z[s], s);
         F::Stitch(f.b, trace);
       }
       // Point 500 is the centre, 1 GHz, where the tone of amplitude 1 reads 0 dB.
       return F::LevelNear(f.b, 500, 0, 0.008);
     }},
    {"Multi-Tuning-3(Method III)",
     [](F& f) {
       VecReal32 stitched;
       for (int s = 0; s < 3; ++s) F::Stitch(stitched, f.TwoStage(f.z[s], s, kMax));
       // The source is no longer needed once both five-tone cases have run.
       f.source.reset();
       return stitched.IsEqual(f.b, kTolerance);
     }},
    {"1MHz Span",
     [](F& f) {
       // The step is far narrower than the 1.25 MHz point spacing, so the oversampling factor
       // becomes 25. An inner step adds 6 fine values, so most steps return an empty trace and
       // none returns more than one point.
       f.Init({1 * GHz, 1 * GHz, 30 * kHz, kFlatTop, 801, 300 * kHz, 781250, 0, kMax, false});
       SteppedSpectrum::GenCW(f.x, 0.0128, f.lengths[0]);
       f.x *= 2.0f;
       VecReal32 a(801), trace;
       // Points that no step fills stay at 0 dB and fail the level check, which expects about 6.02
       // dB.
       a.SetZero();
       int total = 0, next = 0;
       for (int s = 0; s < f.Steps(); ++s) {
         f.engine->Apply(trace, f.x, s);
         total += trace.GetSize();
         if (trace.GetSize() > 0 && next < a.GetSize()) a[next++] = trace[0];
       }
       // An amplitude-2 CW reads 20 log10(2) dB; the tone lies between the
       // bins of most steps, where the flat-top window's passband ripple
       // (about 0.01 dB) bounds the reading.
       bool levels = true;
       for (int i = 0; i < a.GetSize(); ++i) levels = levels && std::fabs(a[i] - 20 * std::log10(2.0)) <= kLevelTolerance;
       return total == 801 && levels;
     }},
    {"1MHz Span( Method III)",
     [](F& f) {
       int total = 0;
       for (int s = 0; s < f.Steps(); ++s) {
         VecReal32 power, trace;
         f.engine->Apply1(power, f.x, s);
         // Three detections per step, with only the last one counted: the total stays 801 only if
         // repeats do not advance the carry.
         f.engine->Apply2(trace, power, s, DETECTOR_MAX_MIN);
         f.engine->Apply2(trace, power, s, DETECTOR_RMS);
         f.engine->Apply2(trace, power, s, kMax);
         total += trace.GetSize();
       }
       return total == 801;
     }},
    {"Wide Span",
     [](F& f) {
       // 33 points per step and z = 12 give 25 steps, with 32 points in the first, 32 in each
       // inner one and 33 in the last: 801.
       f.Init({1 * GHz, 1 * GHz, 10 * MHz, kFlatTop, 801, 40 * MHz, 50 * MHz, 0, kMax, false});
       return f.PointTotal() == 801;
     }},
    {"Stitch Upsample",
     [](F& f) {
       // Oversampling by 3 gives 18 fine points per step, which is made odd, 17; 75 steps on
       // either side of the centre then make 151.
       f.Init({167 * MHz, 4.04 * GHz, 1 * MHz, kBlackmanHarris, 801, 1.25 * MHz, 1.5625 * MHz, 0, kMax, false});
       return f.Steps() == 151;
     }},
    {"Stitch Upsample-Trace output",
     [](F& f) {
       bool all = true;
       for (int s = 0; s < f.Steps(); ++s)
         all = f.TwoStage(f.StepBlock(s, Cplx32{0, 1}), s, kMax).GetSize() == f.points[s] && all;
       return all;
     }},
    {"Wideband II",
     [](F& f) {
       // EveryStepReplanned reads the step count before it plans anything itself, so a plan has to
       // exist first.
       f.Init(kWideband);
       bool all = true;
       // Later passes start again at step 0 on the same engine, so leftovers of the pass before
       // must not reach the new trace.
       for (int pass = 0; pass < 3; ++pass) {
         all = EveryStepReplanned(f, kWideband, 176, [&f](int s) {
           const VecCplx32 block = f.StepBlock(s, Cplx32{0, 1});
           VecReal32 power, trace;
           f.engine->Apply1(power, block, s);
           bool sizes = true;
           for (DetectorType detector : {DETECTOR_MINIMUM, DETECTOR_MAXIMUM, DETECTOR_AVERAGE}) {
             f.engine->Apply2(trace, power, s, detector);
             sizes = trace.GetSize() == f.points[s] && sizes;
           }
           return sizes;
         }) && all;
         all = f.Steps() == 151 && all;
       }
       return all;
     }},
    {"Noise Marker",
     [](F& f) {
       // The full plan is needed, because a plan-only request does not give the window its length,
       // on which its noise bandwidth rests.
       f.Init(With(kSpectrogram, 0, false));
       return std::fabs(f.engine->GetNoiseMarkerCorrection() - -60.2649) < 0.0002;
     }},
    {"Stitched Spectrogram",
     [](F& f) {
       f.Init(kSpectrogram);
       const bool sizes = EveryStepReplanned(f, kSpectrogram, 0, [&f](int s) {
         return f.TwoStage(f.StepBlock(s, Cplx32{0, 0}), s, kMax).GetSize() == f.points[s];
       });
       return sizes && f.Steps() == 151;
     }},
    {"Multiple AcqSpans", [](F& f) { return AcquisitionSpans(f, 801, false); }},
    {"Multiple AcqSpans (method I)", [](F& f) { return AcquisitionSpans(f, 801, true); }},
    {"Multiple AcqSpans-SitchedUpSample", [](F& f) { return AcquisitionSpans(f, 21, false); }},
    {"Multiple AcqSpans-SitchedUpSample (method I)", [](F& f) { return AcquisitionSpans(f, 21, true); }},
    {"Spectrogram",
     [](F& f) {
       const Plan plan{150 * MHz, 1 * GHz, 100 * kHz, kBlackmanHarris, 801, 15 * MHz, 25 * MHz, 0, kMax, true};
       f.Init(plan);
       // The request changes length, detector and mode at once. The planned detector matters to
       // Apply alone; Apply2 uses the one it is given. The 11 steps bring 40, nine times 80, and
       // 41 points.
       Plan full = With(plan, 475, false);
       full.detector = DETECTOR_SAMPLE;
       f.Init(full);
       return f.StitchedTwoStage(f.ZeroBlock(), f.Steps(), DETECTOR_SAMPLE).GetSize() == 801;
     }},
};

}  // namespace

bool SteppedSpectrum::UnitTest(UnitTestRecorder& recorder) { return RunSelfTest(recorder, "SteppedSpectrum", kCases); }

}  // namespace Sorrel
