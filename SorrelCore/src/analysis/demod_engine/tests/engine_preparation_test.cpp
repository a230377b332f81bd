/*
 * Runs the engine's preparation stages one at a time on synthetic signals whose correct result
 * follows from a formula or a sample index. A probe subclass makes the stages callable and
 * replaces the timing and carrier search with a counter, so a pass can be followed up to the point
 * where the search would start. The stages share the engine's state: the fixture fills in what
 * they read, a test then sets signal and window, and the range has to be chosen before the tracks
 * are prepared from it. Signals are mostly tones, rectangular bursts or index ramps, so a shift, a
 * wrong edge or a lost sample shows up directly in the numbers.
 */
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "demod_test_support.h"

namespace Sorrel::engine_preparation_test {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// Gives the tests the preparation stages.
class PreparationProbe : public GPDemodEngine {
 public:
  using GPDemodEngine::ApplyFractionalDelay;
  using GPDemodEngine::ComputeTracks;
  using GPDemodEngine::DecimateOutput;
  using GPDemodEngine::DetectBurst;
  using GPDemodEngine::EstimateTimingAndCarrier;
  using GPDemodEngine::FilterSignal;
  using GPDemodEngine::FractionalTimingOf;
  using GPDemodEngine::MutableState;
  using GPDemodEngine::PrepareTracks;
  using GPDemodEngine::ResampleToWorkingRate;
  using GPDemodEngine::RotateSignal;
  using GPDemodEngine::SetRangeFromWindow;
  using GPDemodEngine::SetWorkingSignal;
  const double* AmplitudeTrack() const { return m_amplitudeTrack; }
  const double* PhaseTrack() const { return m_phaseTrack; }
  // Stays 0 when a pass gives up before it reaches the search.
  int passesSearched = 0;

 protected:
  // Reports success and leaves the state alone, so whatever a test finds there was written by the
  // code around the search.
  int SearchTimingAndCarrier(DemodState&, int, int) override {
    ++passesSearched;
    return 0;
  }
};

// A tone of f cycles per sample at position p.
Complex Tone(double f, double p) { return std::polar(1.0, 2.0 * kPi * f * p + 0.3); }

struct Block {
  std::vector<double> i, q;
  // q is initialised as a copy of the zero-filled i, which relies on i being declared first. A
  // capacity above n leaves room for a stage that writes more samples than it reads into the same
  // arrays.
  explicit Block(int n, int capacity = 0) : i(std::max(n, capacity), 0.0), q(i) {}
  void Set(int k, Complex v) {
    i[k] = v.real();
    q[k] = v.imag();
  }
  Complex At(int k) const { return {i[k], q[k]}; }
};

// Samples from n up to the capacity stay zero.
Block ToneBlock(int n, double f, int capacity = 0) {
  Block b(n, capacity);
  for (int k = 0; k < n; ++k) b.Set(k, Tone(f, k));
  return b;
}

class PreparationTest : public DemodLogTest {
 protected:
  void SetUp() override {
    DemodLogTest::SetUp();
    engine_->SetModulationType("QPSK");
    engine_->SetSamplingInterval(1e-6);
    engine_->SetSymbolRate(62500.0);  // 16 samples per symbol: the working rate
    engine_->internalSamplesPerSymbol = 16;
    DemodState& state = engine_->MutableState();
    state.samplesPerSymbol = 16.0;
    state.upsampleFactor = 1;
    // The stages are called without Analyze, so the state they read is set by hand. The flags are
    // a copy taken from the modulation's row: a test that changes the modulation has to copy them
    // again.
    state.flags = state.modulation->classFlags;
  }
  // Sets the working signal and the analysis window.
  void UseSignal(Block& b, int windowStart, int windowEnd) {
    // Just the pointers are handed over here, and the length comes with the stage call, so the
    // block must stay alive until the last stage has run on it.
    engine_->SetWorkingSignal(b.i.data(), b.q.data());
    engine_->MutableState().windowStart = windowStart;
    engine_->MutableState().windowEnd = windowEnd;
  }

  std::unique_ptr<PreparationProbe> engine_ = std::make_unique<PreparationProbe>();
};

TEST_F(PreparationTest, ResampledBlockStaysAlignedWithTheInput) {
  const double f = 0.02;
  // The first output lands on the whole working sample nearest to where it
  // belongs: exact for whole ratios, within half a working sample otherwise.
  const struct {
    double ratio;
    // Half a working sample is 0.5 / ratio input samples, which turns the tone by 2 pi f * 0.5 /
    // ratio = pi f / ratio: about 0.012 for 16/3 and 0.039 for 1.6, on top of the 2e-3 allowed for
    // the filter.
    double tolerance;
  } cases[] = {{4.0, 2e-3}, {16.0 / 3.0, 2e-3 + kPi * f / (16.0 / 3.0)}, {1.6, 2e-3 + kPi * f / 1.6}};
  for (const auto& c : cases) {
    const int n = 1500;
    const float ratio = static_cast<float>(c.ratio);
    // Computed from the float the stage receives, not from the double in the table, so that both
    // truncate the same product.
    const int count = static_cast<int>(static_cast<double>(ratio) * n);
    // Input and output are the same arrays, so they need room for the longer result: 1500 samples
    // become 6000 at ratio 4.
    Block b = ToneBlock(n, f, count);
    ASSERT_EQ(engine_->ResampleToWorkingRate(b.i.data(), b.q.data(), b.i.data(), b.q.data(), ratio, n), count);
    // Working sample k stands for input position k / ratio; the filter's
    // settling at both ends is left out.
    for (int k = count / 4; k < 3 * count / 4; ++k)
      ASSERT_LT(std::abs(b.At(k) - Tone(f, k / static_cast<double>(ratio))), c.tolerance) << c.ratio << " " << k;
    EXPECT_EQ(b.At(0), Complex(0.0, 0.0)) << "the filter's history is zero-filled";
    EXPECT_EQ(b.At(count - 1), Complex(0.0, 0.0)) << "so is the end it cannot reach";
  }
}

TEST_F(PreparationTest, FractionalDelayReadsTheSignalAtKPlusDelay) {
  const double f = 0.01;
  const int n = 400;
  for (const double delay : {0.0, 0.25, 0.5, 0.75, -0.3, -0.5, -0.8, 1.25, -2.6}) {
    Block in = ToneBlock(n, f);
    Block out(n);
    engine_->ApplyFractionalDelay(out.i.data(), out.q.data(), in.i.data(), in.q.data(), n, delay);
    // The margin of 25 samples leaves out the ends, where the filter or the whole-sample part of
    // the delay (up to 2.6 here) reaches past the block.
    for (int k = 25; k < n - 25; ++k)
      ASSERT_LT(std::abs(out.At(k) - Tone(f, k + delay)), 1e-4) << delay << " " << k;
    EXPECT_EQ(out.At(n - 1), Complex(0.0, 0.0)) << delay << ": the filter's delay vacates the end";
  }
  // A large negative delay vacates the start.
  Block in = ToneBlock(n, f);
  Block out(n);
  // Output k reads position k - 20.5: output 100 is the tone at 79.5, while output 0 would lie
  // before the block and is zero.
  engine_->ApplyFractionalDelay(out.i.data(), out.q.data(), in.i.data(), in.q.data(), n, -20.5);
  EXPECT_EQ(out.At(0), Complex(0.0, 0.0));
  EXPECT_LT(std::abs(out.At(100) - Tone(f, 79.5)), 1e-4);
  // In place gives the same.
  engine_->ApplyFractionalDelay(in.i.data(), in.q.data(), in.i.data(), in.q.data(), n, 0.4);
  // This call overwrites the input tone, so it has to come after the other uses of the block.
  EXPECT_LT(std::abs(in.At(100) - Tone(f, 100.4)), 1e-4);
}

// The rotation removes a carrier, hence the minus sign: sample k is turned by -(0.7 + 0.0123 k).
// At the last sample that is about 2461 radians, so rounding errors that pile up from sample to
// sample would show against 1e-9.
TEST_F(PreparationTest, RotationStaysExactOverALongBlock) {
  const int n = 200000;
  Block b(n);
  for (int k = 0; k < n; ++k) b.Set(k, {1.0, 0.0});
  engine_->RotateSignal(b.i.data(), b.q.data(), n, 0.7, 0.0123);
  for (const int k : {0, 1, 4095, 4096, 99999, n - 1})
    EXPECT_LT(std::abs(b.At(k) - std::polar(1.0, -(0.7 + k * 0.0123))), 1e-9) << k;
}

TEST_F(PreparationTest, DecimationAndFractionalTiming) {
  const int n = 40;
  Block b(n);
  // The value is the sample's own index, so an output tells which input was picked.
  for (int k = 0; k < n; ++k) b.Set(k, {double(k), -double(k)});
  Block out(n);
  // Phase trunc(timing) mod 4; returns trunc(timing) / 4.
  EXPECT_EQ(engine_->DecimateOutput(out.i.data(), out.q.data(), b.i.data(), b.q.data(), n, 4, 13.7), 3);
  // trunc(13.7) = 13 gives phase 13 mod 4 = 1 and the returned 13 / 4 = 3. Output k is therefore
  // input 1 + 4 k, and output 9 is input 37.
  EXPECT_EQ(out.At(0), Complex(1.0, -1.0));
  EXPECT_EQ(out.At(9), Complex(37.0, -37.0));
  EXPECT_EQ(out.At(10), Complex(0.0, 0.0)) << "n / decimation values only";
  EXPECT_DOUBLE_EQ(engine_->FractionalTimingOf(16.0, 37.25, 0), 0.25);
  EXPECT_NEAR(engine_->FractionalTimingOf(16.0, 37.75, 10), 0.75, 1e-12);
}

TEST_F(PreparationTest, RaisedCosineMeasurementFilterLeavesTheSignalUnfiltered) {
  const int n = 512;
  Block in(n);
  in.Set(256, {1.0, 0.0});  // an impulse shows the filter
  // Both filters get the same parameters, so the type alone decides whether the signal is
  // filtered.
  for (const auto type : {NYQUIST, ROOT_NYQUIST}) {
    FIRFilterFactory factory;
    std::unique_ptr<FIRBaseFilter> filter(factory.MakeFilter(type));
    filter->SetParameters(16.0f, 1.0f, 0.35f, filter->GetRecommendedTapSize(16.0f, 1.0f, 0.35f));
    Block out(n);
    ASSERT_EQ(engine_->FilterSignal(out.i.data(), out.q.data(), filter.get(), 1, n, in.i.data(), in.q.data()), 0);
    if (type == NYQUIST) {
      // Exact equality: the samples are passed on without scaling or shift.
      EXPECT_EQ(out.i, in.i);
    } else {
      EXPECT_LT(out.i[256], 0.9) << "the impulse is spread over the taps";
      // Looks half a symbol, 8 samples, to either side of the impulse.
      EXPECT_GT(std::abs(out.i[256 + 8]) + std::abs(out.i[256 - 8]), 1e-3);
    }
  }
  Block out(n);
  // A null filter together with a negative length is reported as -1; the check does not tell which
  // of the two is the cause.
  EXPECT_EQ(engine_->FilterSignal(out.i.data(), out.q.data(), nullptr, 1, -1, in.i.data(), in.q.data()), -1);
}

// A rectangular burst of constant envelope over [start, end) in n samples.
Block RectangularBurst(int n, int start, int end) {
  Block b(n);
  // The phase steps by 0.5 radians from symbol to symbol but the amplitude stays 1, so the
  // envelope has no edges inside the burst.
  for (int k = start; k < end; ++k) b.Set(k, std::polar(1.0, 0.5 * ((k / 16) % 4)));
  return b;
}

TEST_F(PreparationTest, BurstResultsOnRectangularBursts) {
  engine_->burstDetectionMode = 1;
  const struct {
    const char* name;
    int burstStart, burstEnd, windowStart, windowEnd;
    // 2: both burst edges lie inside the window; 1: one of them does; 0: neither does, whether the
    // burst covers the window or misses it.
    int result;
  } cases[] = {
      {"burst inside the window", 1000, 3000, 800, 3200, 2},
      {"burst starts before the window", 700, 3000, 800, 3200, 1},
      {"burst ends after the window", 1000, 3400, 800, 3200, 1},
      {"burst covers the window", 700, 3400, 800, 3200, 0},
      {"burst far outside the window", 100, 300, 2000, 3000, 0},
  };
  for (const auto& c : cases) {
    Block b = RectangularBurst(4000, c.burstStart, c.burstEnd);
    UseSignal(b, c.windowStart, c.windowEnd);
    // A value that is no result, so that one left by the previous case cannot pass for this one's.
    engine_->burstDetectionResult = -1;
    engine_->DetectBurst(engine_->MutableState(), 4000);
    EXPECT_EQ(engine_->burstDetectionResult, c.result) << c.name;
    const DemodState& s = engine_->State();
    if (c.result == 2) {
      EXPECT_EQ(s.burstStart, c.burstStart) << c.name;
      EXPECT_EQ(s.burstEnd, c.burstEnd) << c.name << ": the first sample below the threshold";
      // Two symbols of 16 samples are cut off at both ends: a burst over 1000 to 3000 gives the
      // range 1032 to 2968.
      EXPECT_EQ(s.rangeStart, c.burstStart + 32) << c.name;
      EXPECT_EQ(s.rangeEnd, c.burstEnd - 32) << c.name;
      EXPECT_NEAR(s.peakAmplitude, 1.0, 1e-12);
    }
    if (c.burstEnd < c.windowStart) {
      EXPECT_EQ(s.rangeStart, 0);
      EXPECT_EQ(s.rangeEnd, 0) << "no overlap: empty range";
    }
  }
  // Two bursts: the one overlapping the window most wins.
  Block two = RectangularBurst(4000, 200, 900);
  // The second burst is weaker (0.8 against 1.0) and comes later, but overlaps the window by 2000
  // samples against 700: neither the peak nor the order decides.
  for (int k = 1500; k < 3500; ++k) two.Set(k, {0.0, 0.8});
  UseSignal(two, 100, 3800);
  engine_->DetectBurst(engine_->MutableState(), 4000);
  EXPECT_EQ(engine_->State().burstStart, 1500);
  EXPECT_EQ(engine_->State().burstEnd, 3500);
  EXPECT_EQ(engine_->burstDetectionResult, 2);
}

TEST_F(PreparationTest, RangeFromTheWindowAndSilence) {
  Block b = RectangularBurst(4000, 0, 4000);
  UseSignal(b, 1000, 2000);
  engine_->SetRangeFromWindow(engine_->MutableState(), 4000);
  // A reference to the live state, so the checks below see what the later calls write.
  const DemodState& s = engine_->State();
  // The signal fills the block, so these edges come from the window: 16 symbols, 256 samples,
  // beyond it on both sides. Less two symbols that would be 776 to 2224, which the window then
  // narrows to 1000 to 2000.
  EXPECT_EQ(s.burstStart, 744);
  EXPECT_EQ(s.burstEnd, 2256);
  EXPECT_EQ(s.rangeStart, 1000) << "the window cuts the range first";
  EXPECT_EQ(s.rangeEnd, 2000);
  // Unset window: the whole block less two symbols at each end.
  UseSignal(b, 0, 0);
  engine_->SetRangeFromWindow(engine_->MutableState(), 4000);
  EXPECT_EQ(s.rangeStart, 32);
  EXPECT_EQ(s.rangeEnd, 3999 - 32);
  // A silent block leaves the range empty: the pass reports it too short.
  Block silent(4000);
  UseSignal(silent, 0, 0);
  // The pass chooses its range itself: the previous one, 32 to 3967, is replaced by an empty one.
  EXPECT_EQ(engine_->EstimateTimingAndCarrier(engine_->MutableState(), 4000, 0), -1);
  EXPECT_EQ(s.rangeEnd - s.rangeStart, 0);
  EXPECT_EQ(LogText(), "ERROR: Data size is too short.\n");
  EXPECT_EQ(engine_->passesSearched, 0);
}

TEST_F(PreparationTest, TracksAreUnwrappedAndZeroSamplesKeepThePhase) {
  const int n = 100;
  Block b(n);
  for (int k = 0; k < n; ++k) b.Set(k, std::polar(2.0, 0.9 * k));
  // The phase advances by 0.9 radians per sample, so across the gap it jumps by 1.8. That is still
  // below pi, and the unwrapping picks up the right turn again.
  b.Set(50, {0.0, 0.0});
  engine_->ComputeTracks(b.i.data(), b.q.data(), n);
  EXPECT_DOUBLE_EQ(engine_->AmplitudeTrack()[10], 2.0);
  EXPECT_EQ(engine_->AmplitudeTrack()[50], 0.0);
  EXPECT_NEAR(engine_->PhaseTrack()[49], 0.9 * 49, 1e-9);
  EXPECT_NEAR(engine_->PhaseTrack()[50], 0.9 * 49, 1e-9) << "a zero sample keeps the previous phase";
  EXPECT_NEAR(engine_->PhaseTrack()[99], 0.9 * 99, 1e-9);
}

TEST_F(PreparationTest, PassEntryCountsTheSymbols) {
  const struct {
    const char* modulation;
    int windowSymbols;
    // In working samples, 0 for no limit: 640 / 16 = 40 symbols are used of the 200 in the window.
    int analyzeLength;
    int symbols;  // -1: "Too few symbols."
  } cases[] = {
      {"QPSK", 15, 0, -1},  {"QPSK", 16, 0, 16}, {"FSK", 8, 0, 8}, {"FSK", 7, 0, -1},
      {"QPSK", 200, 640, 40},
  };
  // Longer than the widest window, which ends at 1000 + 16 * 200 = 4200, so the signal's own ends
  // do not limit the count.
  Block b = RectangularBurst(8000, 0, 8000);
  for (const auto& c : cases) {
    engine_->SetModulationType(c.modulation);
    engine_->SetAnalyzeLength(c.analyzeLength);
    DemodState& s = engine_->MutableState();
    s.flags = s.modulation->classFlags;
    UseSignal(b, 1000, 1000 + 16 * c.windowSymbols);
    // Drops the messages of earlier cases, so that the log compared below is this case's alone.
    std::filesystem::remove(drives_ + "/C/TEMP/FSP.TXT");
    engine_->SetRangeFromWindow(s, 8000);
    EXPECT_EQ(engine_->PrepareTracks(s, 8000), c.symbols) << c.modulation << " " << c.windowSymbols;
    EXPECT_EQ(LogText(), c.symbols < 0 ? "ERROR: Too few symbols.\n" : "") << c.modulation;
  }
  EXPECT_EQ(engine_->Arena().BlockCount(), 0) << "the stages release their blocks";
}

TEST_F(PreparationTest, QamSkipsTheFirstPass) {
  engine_->SetModulationType("16QAM");
  DemodState& s = engine_->MutableState();
  s.flags = s.modulation->classFlags;
  // A nonzero start value, so that the zero found afterwards must come from the skipped pass.
  s.frequency = 1.0;
  Block silent(4000);
  UseSignal(silent, 0, 0);
  // The silent signal tells skipping from running: pass 0 succeeds without looking at it, while
  // pass 1 finds no range and fails.
  EXPECT_EQ(engine_->EstimateTimingAndCarrier(s, 4000, 0), 0);
  EXPECT_EQ(s.frequency, 0.0);
  EXPECT_EQ(engine_->EstimateTimingAndCarrier(s, 4000, 1), -1);
}

}  // namespace
}  // namespace Sorrel::engine_preparation_test
