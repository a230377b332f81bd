#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "demod_test_support.h"

namespace Sorrel::engine_pipeline_test {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// An engine whose estimation stages report scripted values, so that the
// pipeline around them can be checked against a known signal. Unless
// decisionStages is set, the decision and fit stages leave the symbols as
// sampled.
class ScriptedEngine : public GPDemodEngine {
 public:
  using GPDemodEngine::MutableState;
  bool decisionStages = false;
  double gain = 0.0;  // of the last fit
  double coarse = 0.0;
  double timing = 5.25;    // from the range start, working samples
  double frequency = 0.0;  // of the second pass, radians per symbol
  double phase = 0.0;
  int failingPass = -1;
  std::vector<int> passes;
  // The offset-QPSK analyzer: what it saw and what it reports.
  Complex oqpskFirst, oqpskLater;
  int oqpskResult = 7;

 protected:
  double EstimateCoarseFrequency(DemodState&, const double*, const double*, int) override { return coarse; }
  int SearchTimingAndCarrier(DemodState& state, int, int pass) override {
    passes.push_back(pass);
    if (pass == failingPass) return -1;
    state.timing = timing;
    state.frequency = pass == 1 ? frequency : 0.0;
    state.phase = pass == 1 ? phase : 0.0;
    return 0;
  }
  int DecideAndReference(DemodState& state, double* refI, double* refQ) override {
    if (decisionStages) return GPDemodEngine::DecideAndReference(state, refI, refQ);
    state.frequency = state.phase = 0.0;
    return state.symbolCount;
  }
  int MskReference(DemodState& state, double* refI, double* refQ) override {
    if (decisionStages) return GPDemodEngine::MskReference(state, refI, refQ);
    state.frequency = state.phase = 0.0;
    return state.symbolCount;
  }
  double FitSymbols(DemodState& state) override {
    gain = decisionStages ? GPDemodEngine::FitSymbols(state) : 1.0;
    return gain;
  }
  double FitSymbolsWithTiming(float* u, DemodState& state, double* i, double* q, int n, float f) override {
    if (decisionStages) return gain = GPDemodEngine::FitSymbolsWithTiming(u, state, i, q, n, f);
    *u = 0.0f;
    return 1.0;
  }
  void EstimateOriginOffset(DemodState& state, const double* i, const double* q, int n) override {
    if (decisionStages) GPDemodEngine::EstimateOriginOffset(state, i, q, n);
  }
  int AnalyzeOqpsk(double* i, double* q, double*, double*, int) override {
    oqpskFirst = {i[0], q[0]};
    oqpskLater = {i[100], q[100]};
    MutableState().frequency = 0.25;
    return oqpskResult;
  }
};

constexpr double kInterval = 1e-6;
constexpr double kSymbolRate = 250000.0;  // 4 input samples per symbol
constexpr int kInput = 2048;
constexpr int kWorking = 4 * kInput;

// A carrier of w radians per symbol at input position p.
Complex Carrier(double w, double p) { return std::polar(1.0, w * p / 4.0 + 0.3); }

class PipelineTest : public DemodLogTest {
 protected:
  void SetUp() override {
    DemodLogTest::SetUp();
    Configure("QPSK");
  }
  void Configure(const char* modulation) {
    engine_->SetModulationType(modulation);
    engine_->SetSamplingInterval(kInterval);
    engine_->SetSymbolRate(kSymbolRate);
    engine_->internalSamplesPerSymbol = 16;
    engine_->outputSamplesPerSymbol = 4;
  }
  // Fills the input with a carrier of w radians per symbol (the arrays hold
  // the working-rate block the pipeline makes of it).
  void FillCarrier(double w) {
    i_.assign(kWorking, 0.0);
    q_ = i_;
    refI_.assign(kWorking, 9.0);
    refQ_ = refI_;
    for (int k = 0; k < kInput; ++k) {
      i_[k] = Carrier(w, k).real();
      q_[k] = Carrier(w, k).imag();
    }
  }
  int Analyze() { return engine_->Analyze(i_.data(), q_.data(), refI_.data(), refQ_.data(), kInput); }
  Complex Measured(int k) const { return {engine_->State().measuredI[k], engine_->State().measuredQ[k]}; }
  Complex Output(int k) const { return {i_[k], q_[k]}; }
  Complex ReferenceAt(int k) const { return {engine_->State().referenceI[k], engine_->State().referenceQ[k]}; }

  std::unique_ptr<ScriptedEngine> engine_ = std::make_unique<ScriptedEngine>();
  std::vector<double> i_, q_, refI_, refQ_;
};

TEST_F(PipelineTest, SymbolsAreSampledOnTheGridOfTheFoundTiming) {
  const double w = 0.02 * 2.0 * kPi * 4.0;  // 0.02 cycles per input sample
  FillCarrier(w);
  ASSERT_EQ(Analyze(), 0);
  const DemodState& s = engine_->State();
  // Range start 2 symbols into the block, plus the found 5.25.
  EXPECT_DOUBLE_EQ(s.timing, 37.25);
  EXPECT_EQ(s.symbolCount, 508);
  EXPECT_FLOAT_EQ(engine_->fractionalTiming, 0.25f);
  double offset = 0.0;
  ASSERT_EQ(engine_->GetSymbolOffset(&offset), 0);
  EXPECT_DOUBLE_EQ(offset, 37.25 / 16.0);
  // Symbol k at working sample 37.25 + 16 k is input position (37.25 + 16 k) / 4.
  for (int k = 100; k < 400; ++k)
    ASSERT_LT(std::abs(Measured(k) - Carrier(w, (37.25 + 16.0 * k) / 4.0)), 2e-3) << k;
  // Output waveform at 4 samples per symbol: phase trunc(37.25) mod 4 = 1,
  // shifted by the fraction 0.25: output k is input position k + 1.25 / 4.
  for (int k = 500; k < 1500; ++k)
    ASSERT_LT(std::abs(Output(k) - Carrier(w, k + 1.25 / 4.0)), 2e-3) << k;
  EXPECT_DOUBLE_EQ(s.samplesPerSymbol, 4.0) << "the state is at the output resolution";
  EXPECT_FLOAT_EQ(engine_->resampleRatio, 1.0f);
  EXPECT_EQ(refI_[kWorking - 1], 0.0) << "the reference waveform is cleared";
  EXPECT_EQ(engine_->passes, (std::vector<int>{0, 1}));
  EXPECT_EQ(engine_->Arena().BlockCount(), 0);
  EXPECT_FALSE(engine_->IsBusy());
}

TEST_F(PipelineTest, RemovedCarrierFrequenciesAddUp) {
  // A-priori offset 0.1, coarse search 0.2, second pass 0.3 radians per
  // symbol: a carrier of 0.6 ends up removed.
  const double w = 0.6;
  FillCarrier(w);
  ASSERT_EQ(engine_->SetFrequencyError(0.1 * kSymbolRate / (2.0 * kPi)), 0);
  engine_->coarse = 0.2;
  engine_->frequency = 0.3;
  engine_->phase = 0.5;
  ASSERT_EQ(Analyze(), 0);
  // The second pass's carrier and phase are removed from the working signal
  // relative to the found timing: every symbol is the same point.
  const Complex expected = std::polar(1.0, 0.3 - 0.5 + 5.25 * 0.3 / 16.0);
  for (int k = 50; k < 450; ++k) ASSERT_LT(std::abs(Measured(k) - expected), 2e-3) << k;
  for (int k = 500; k < 1500; ++k) ASSERT_LT(std::abs(Output(k) - expected), 2e-3) << k;
  double hz = 0.0, phase = 0.0;
  engine_->GetFrequencyError(&hz);
  EXPECT_NEAR(hz, 0.6 * kSymbolRate / (2.0 * kPi), 1e-6);
  engine_->GetPhaseOffset(&phase);
  EXPECT_NEAR(phase, 0.5, 1e-12);
}

TEST_F(PipelineTest, TheMskFamilySamplesHalfASymbolLater) {
  const double w = 0.02 * 2.0 * kPi * 4.0;
  for (const char* modulation : {"MSK", "GMSK"}) {
    Configure(modulation);
    FillCarrier(w);
    ASSERT_EQ(Analyze(), 0) << modulation;
    EXPECT_DOUBLE_EQ(engine_->State().timing, 37.25 + 8.0) << modulation;
    for (int k = 100; k < 400; ++k)
      ASSERT_LT(std::abs(Measured(k) - Carrier(w, (45.25 + 16.0 * k) / 4.0)), 2e-3) << modulation << k;
  }
}

TEST_F(PipelineTest, ResultCodesOfThePasses) {
  const struct {
    const char* modulation;
    int failingPass;
    int outputSamplesPerSymbol;
    int result;
    std::vector<int> passes;
  } cases[] = {
      {"QPSK", 0, 4, -5, {0}},
      {"QPSK", 1, 4, -7, {0, 1}},
      {"16QAM", 0, 4, 0, {1}},  // QAM is estimated once, on the filtered signal
      {"16QAM", 1, 4, -7, {1}},
      {"QPSK", -1, 0, -2, {}},
      {"QPSK", -1, 17, -2, {}},
  };
  for (const auto& c : cases) {
    engine_ = std::make_unique<ScriptedEngine>();
    Configure(c.modulation);
    engine_->failingPass = c.failingPass;
    engine_->outputSamplesPerSymbol = c.outputSamplesPerSymbol;
    FillCarrier(0.1);
    EXPECT_EQ(Analyze(), c.result) << c.modulation << " " << c.failingPass;
    EXPECT_EQ(engine_->passes, c.passes) << c.modulation << " " << c.failingPass;
  }
}

TEST_F(PipelineTest, BurstSearchThroughAnalyze) {
  engine_->burstDetectionMode = 1;
  const struct {
    const char* name;
    int windowStart, windowLength;  // input samples
    int result, burstResult;
  } cases[] = {
      {"burst inside the window", 50, 1400, 0, 2},
      {"burst starts before the window", 300, 1400, -5, 1},
      {"window inside the burst", 300, 200, -5, 0},
  };
  for (const auto& c : cases) {
    FillCarrier(0.1);
    for (int k = 0; k < kInput; ++k)
      if (k < 100 || k >= 1000) i_[k] = q_[k] = 0.0;
    engine_->SetAnalysisWindow(c.windowStart, c.windowLength);
    engine_->passes.clear();
    EXPECT_EQ(Analyze(), c.result) << c.name;
    EXPECT_EQ(engine_->burstDetectionResult, c.burstResult) << c.name;
    if (c.burstResult == 2) {
      // Burst edges at the working rate, where the resampled envelope crosses
      // the threshold.
      EXPECT_NEAR(engine_->State().burstStart, 400, 8) << c.name;
      EXPECT_NEAR(engine_->State().burstEnd, 4000, 8) << c.name;
    }
  }
}

TEST_F(PipelineTest, OffsetQpskGoesToItsAnalyzerWithTheKnownOffsetRemoved) {
  Configure("OQPSK");
  FillCarrier(0.4);
  ASSERT_EQ(engine_->SetFrequencyError(0.4 * kSymbolRate / (2.0 * kPi)), 0);
  EXPECT_EQ(Analyze(), 7);
  EXPECT_LT(std::abs(engine_->oqpskLater - engine_->oqpskFirst), 1e-9);
  EXPECT_NEAR(engine_->State().frequency, 0.4 + 0.25, 1e-12);
  EXPECT_TRUE(engine_->passes.empty());
  // The engine's own analyzer finds the carrier's burst outside the
  // analysis window, which is not set.
  auto plain = std::make_unique<GPDemodEngine>();
  plain->SetModulationType("OQPSK");
  plain->SetSamplingInterval(kInterval);
  plain->SetSymbolRate(kSymbolRate);
  plain->outputSamplesPerSymbol = 4;
  EXPECT_EQ(plain->Analyze(i_.data(), q_.data(), refI_.data(), refQ_.data(), kInput), -106);
}

TEST_F(PipelineTest, WithoutReferenceArraysTheWorkingSignalIsKept) {
  const double w = 0.02 * 2.0 * kPi * 4.0;
  FillCarrier(w);
  ASSERT_EQ(engine_->Analyze(i_.data(), q_.data(), nullptr, nullptr, kInput), 0);
  // No output decimation: the arrays hold the working signal at 16 samples
  // per symbol (working sample k is input position k / 4).
  for (int k = 2000; k < 6000; k += 7)
    ASSERT_LT(std::abs(Output(k) - Carrier(w, k / 4.0)), 2e-3) << k;
  EXPECT_DOUBLE_EQ(engine_->State().samplesPerSymbol, 16.0);
}

TEST_F(PipelineTest, AQpskBlockThroughTheDecisionAndFitStages) {
  engine_->decisionStages = true;
  const Complex origin(0.05, -0.03);
  const double phase = 0.3;
  // Random QPSK symbols shaped with raised-cosine pulses at 4 samples per
  // symbol; rotated and offset.
  const std::vector<Complex> symbols = RandomQpskSymbols(kInput / 4, 99);
  FillCarrier(0.0);
  const std::vector<Complex> shaped = ShapeRaisedCosine(symbols, 4);
  for (int p = 0; p < kInput; ++p) {
    const Complex x = (shaped[p] + origin) * std::polar(1.0, phase);
    i_[p] = x.real();
    q_[p] = x.imag();
  }
  engine_->SetAnalysisWindow(200, 1600);  // input samples: away from the resampler's edges
  engine_->timing = 0.0;                  // the window starts on a symbol
  ASSERT_EQ(Analyze(), 0);
  const DemodState& s = engine_->State();
  EXPECT_EQ(s.symbolCount, 401);
  EXPECT_NEAR(s.phase, phase, 1e-3);
  EXPECT_NEAR(s.originI, origin.real(), 2e-3);
  EXPECT_NEAR(s.originQ, origin.imag(), 2e-3);
  EXPECT_NEAR(engine_->gain, 0.25, 0.01) << "the reference is shaped with the factor 4";
  // The decided symbols are the sent ones (window start: symbol 50); the
  // corrected symbols lie on them.
  double error = 0.0, power = 0.0;
  for (int k = 0; k < s.symbolCount; ++k) {
    const Complex sent = symbols[50 + k];
    ASSERT_LT(std::abs(ReferenceAt(k) / std::abs(ReferenceAt(k)) - sent), 1e-9) << k;
    error += std::norm(Measured(k) - ReferenceAt(k));
    power += std::norm(ReferenceAt(k));
  }
  EXPECT_LT(std::sqrt(error / power), 5e-3) << "EVM";
  // Output waveforms at 4 samples per symbol: measured and reference on the
  // sent symbols at the symbol instants.
  for (int k = 60; k < 440; ++k) {
    EXPECT_LT(std::abs(Output(4 * k) - symbols[k]), 1e-2) << k;
    EXPECT_LT(std::abs(Complex(refI_[4 * k], refQ_[4 * k]) - symbols[k]), 1e-2) << k;
  }
}

}  // namespace
}  // namespace Sorrel::engine_pipeline_test
