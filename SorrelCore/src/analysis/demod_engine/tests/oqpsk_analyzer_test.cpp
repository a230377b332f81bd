#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

// liquid.h uses std::complex when <complex> comes first.
#include <liquid/liquid.h>

#include "demod_test_support.h"

namespace Sorrel::oqpsk_analyzer_test {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kInterval = 1e-6;
constexpr int kSps = 4;  // input samples per symbol
constexpr double kSymbolRate = 1.0 / (kSps * kInterval);

struct OqpskSignal {
  std::vector<Complex> symbols;  // I and Q of each symbol, ±1
  std::vector<double> i, q;      // room for the working rate
  int n = 0;
};

struct OqpskShape {
  int symbols = 2048;
  int lead = 0;            // silent symbols ahead of the burst
  double delay = 0.3;      // of the first symbol, symbols
  double frequency = 0.0;  // Hz
  double phase = 0.3;
  bool qLeads = false;     // I half a symbol late instead of Q
  int silentTail = 0;      // silent symbols after the burst
};

// Root-raised-cosine (0.35, liquid-dsp's taps) shaped offset QPSK at 4
// samples per symbol: the late channel half a symbol behind the other.
OqpskSignal MakeOqpsk(const OqpskShape& shape) {
  constexpr int kSpan = 12;
  std::vector<float> taps(2 * kSps * kSpan + 1);
  liquid_firdes_rrcos(kSps, kSpan, 0.35f, 0.0f, taps.data());
  OqpskSignal s;
  s.symbols = RandomQpskSymbols(shape.symbols, 3);
  for (Complex& a : s.symbols) a = Complex(a.real() > 0 ? 1 : -1, a.imag() > 0 ? 1 : -1);
  s.n = kSps * (shape.lead + shape.symbols + shape.silentTail);
  std::vector<Complex> x(s.n);
  const double lateI = shape.qLeads ? 0.5 : 0.0, lateQ = shape.qLeads ? 0.0 : 0.5;
  // Each channel's pulses, centred at whole input samples plus the delay
  // (kept on the sample grid by shifting the start).
  const int offset = kSps * shape.lead + static_cast<int>(std::lround(shape.delay * kSps));
  for (int k = 0; k < shape.symbols; ++k)
    for (int j = 0; j < static_cast<int>(taps.size()); ++j) {
      const int pI = offset + kSps * k + static_cast<int>(kSps * lateI) + j - kSps * kSpan;
      const int pQ = offset + kSps * k + static_cast<int>(kSps * lateQ) + j - kSps * kSpan;
      if (pI >= 0 && pI < s.n) x[pI] += s.symbols[k].real() * static_cast<double>(taps[j]);
      if (pQ >= 0 && pQ < s.n) x[pQ] += Complex(0.0, s.symbols[k].imag() * static_cast<double>(taps[j]));
    }
  s.i.assign(2 * s.n, 0.0);
  s.q.assign(2 * s.n, 0.0);
  for (int p = 0; p < s.n; ++p) {
    const Complex y = x[p] * std::polar(1.0, shape.phase + 2.0 * kPi * shape.frequency * p * kInterval);
    s.i[p] = y.real();
    s.q[p] = y.imag();
  }
  return s;
}

class OqpskTest : public DemodLogTest {
 protected:
  void Configure(int, int windowStart, int windowLength) {
    engine_ = std::make_unique<GPDemodEngine>();
    ASSERT_EQ(engine_->SetModulationType("OQPSK"), 0);
    engine_->SetSamplingInterval(kInterval);
    engine_->SetSymbolRate(kSymbolRate);
    engine_->internalSamplesPerSymbol = 16;
    engine_->outputSamplesPerSymbol = 4;
    engine_->SetMeasurementFilter(ROOT_NYQUIST, 0.35f);
    engine_->SetReferenceFilter(NYQUIST, 0.35f);
    engine_->SetAnalysisWindow(windowStart, windowLength);
  }
  int Analyze(OqpskSignal& s) {
    refI_.assign(s.i.size(), 0.0);
    refQ_ = refI_;
    return engine_->Analyze(s.i.data(), s.q.data(), refI_.data(), refQ_.data(), s.n);
  }
  // Decisions of the measured symbols against the sent ones at the best
  // alignment and rotation by a multiple of π/2: the mismatches.
  int Mismatches(const OqpskSignal& s) const {
    const DemodState& st = engine_->State();
    int best = st.symbolCount;
    for (int turn = 0; turn < 4; ++turn) {
      const Complex rotation = std::polar(1.0, turn * kPi / 2);
      best = std::min(best, FewestMismatches(static_cast<int>(s.symbols.size()) - st.symbolCount + 1,
                                             st.symbolCount, [&](int offset, int k) {
                                               const Complex m = Complex(st.measuredI[k], st.measuredQ[k]) * rotation;
                                               return Complex(m.real() > 0 ? 1 : -1, m.imag() > 0 ? 1 : -1) !=
                                                      s.symbols[offset + k];
                                             }));
    }
    return best;
  }

  std::unique_ptr<GPDemodEngine> engine_;
  std::vector<double> refI_, refQ_;
};

TEST_F(OqpskTest, CleanBurstsDemodulate) {
  // A leading Q channel is the same signal turned by π/2 with I leading:
  // its phase comes out a quarter turn on.
  const struct {
    bool qLeads;
    double frequency;  // of the symbol rate
    double phase;
  } cases[] = {{false, 0.002, 0.3}, {true, 0.002, 0.3}, {false, -0.01, -1.0}, {true, 0.0, 2.5}};
  for (const auto& c : cases) {
    // A burst of 1800 symbols between 60 silent ones either side.
    OqpskShape shape;
    shape.symbols = 1800;
    shape.lead = shape.silentTail = 60;
    shape.frequency = c.frequency * kSymbolRate;
    shape.phase = c.phase;
    shape.qLeads = c.qLeads;
    OqpskSignal s = MakeOqpsk(shape);
    Configure(s.n, 200, s.n - 400);
    ASSERT_EQ(Analyze(s), 0) << c.qLeads << " " << c.phase;
    const DemodState& st = engine_->State();
    EXPECT_GT(st.symbolCount, 1780);
    EXPECT_LT(SymbolEvmPercent(engine_->State()), 1.0) << c.qLeads << " " << c.phase;
    EXPECT_EQ(Mismatches(s), 0) << c.qLeads << " " << c.phase;
    double hz = 0.0;
    engine_->GetFrequencyError(&hz);
    EXPECT_NEAR(hz, shape.frequency, 1e-4 * kSymbolRate) << c.qLeads << " " << c.phase;
    const double expected = c.phase + (c.qLeads ? kPi / 2 : 0.0);
    EXPECT_NEAR(Symmetric(st.phase - expected, kPi), 0.0, 0.5 * kPi / 180) << c.qLeads << " " << c.phase;
    // The leading channel's first instant: the silent lead plus the delay.
    double offset = 0.0;
    engine_->GetSymbolOffset(&offset);
    EXPECT_NEAR(offset, 60.25, 0.01) << c.qLeads;
  }
}

TEST_F(OqpskTest, ResultCodes) {
  const struct {
    const char* what;
    int symbols, lead, tail;
    int windowStart, windowLength;  // input samples
    int expected;
  } cases[] = {
      {"window beyond the burst", 600, 0, 600, 4 * 800, 4 * 300, -106},
      {"burst under 128 symbols", 100, 300, 300, 4 * 100, 4 * 500, -107},
      {"under 16 symbols in the window", 600, 0, 600, 4 * 590, 4 * 300, -113},
      {"window beyond the block", 600, 0, 0, 4 * 100, 4 * 600, -101},
      {"silent block", 0, 0, 600, 4 * 100, 4 * 300, -105},
  };
  for (const auto& c : cases) {
    OqpskShape shape;
    shape.symbols = c.symbols;
    shape.lead = c.lead;
    shape.silentTail = c.tail;
    OqpskSignal s = MakeOqpsk(shape);
    Configure(s.n, c.windowStart, c.windowLength);
    EXPECT_EQ(Analyze(s), c.expected) << c.what;
  }
}

TEST_F(OqpskTest, ASecondAnalysisOfTheSameBlockFindsTheSameSymbols) {
  // The analysis works at its own rate; the rate and window the owner set
  // stay as set for the next block.
  OqpskShape shape;
  shape.symbols = 1800;
  shape.lead = shape.silentTail = 60;
  const OqpskSignal sent = MakeOqpsk(shape);
  Configure(sent.n, 200, sent.n - 400);
  for (int pass = 0; pass < 2; ++pass) {
    OqpskSignal s = sent;
    ASSERT_EQ(Analyze(s), 0) << pass;
    EXPECT_EQ(Mismatches(s), 0) << pass;
    double offset = 0.0;
    engine_->GetSymbolOffset(&offset);
    EXPECT_NEAR(offset, 60.25, 0.01) << pass;
    EXPECT_EQ(engine_->Settings().samplingInterval, kInterval) << pass;
    EXPECT_EQ(engine_->Settings().windowStart, 200) << pass;
    EXPECT_EQ(engine_->Settings().windowEnd, sent.n - 200) << pass;
  }
}

// Calls the analyzer directly, past the engine's own input checks.
struct DirectOqpsk : GPDemodEngine {
  using GPDemodEngine::AnalyzeOqpsk;
};

TEST(OqpskDirectTest, MoreThan81920SamplesAreRefusedBeforeAnyProcessing) {
  auto engine = std::make_unique<DirectOqpsk>();
  engine->SetModulationType("OQPSK");
  engine->SetSamplingInterval(kInterval);
  engine->SetSymbolRate(kSymbolRate);
  std::vector<double> i(kDemodInputLimit + 1, 0.5), q = i;
  EXPECT_EQ(engine->AnalyzeOqpsk(i.data(), q.data(), nullptr, nullptr, kDemodInputLimit + 1), -104);
  EXPECT_EQ(i[0], 0.5);
}

struct OqpskStages : GPDemodEngine {
  using GPDemodEngine::FitLinearPhase;
  using GPDemodEngine::MixFrequency;
};

TEST(OqpskDirectTest, TheLinearPhaseFitFindsInterceptAndSlope) {
  constexpr int n = 50;
  std::vector<double> mI(n), mQ(n), rI(n), rQ(n);
  for (int k = 0; k < n; ++k) {
    const Complex r = std::polar(1.0 + 0.1 * (k % 3), 0.7 * k);
    const Complex m = r * std::polar(1.3, 0.4 - 0.2 * k);  // wraps several times
    rI[k] = r.real(), rQ[k] = r.imag(), mI[k] = m.real(), mQ[k] = m.imag();
  }
  double intercept = 0.0, slope = 0.0;
  EXPECT_NEAR(OqpskStages::FitLinearPhase(mI.data(), mQ.data(), rI.data(), rQ.data(), n, &intercept, &slope), 0.0,
              1e-20);
  EXPECT_NEAR(intercept, 0.4, 1e-12);
  EXPECT_NEAR(slope, -0.2, 1e-12);
  mI[7] = mQ[7] = 0.0;
  EXPECT_EQ(OqpskStages::FitLinearPhase(mI.data(), mQ.data(), rI.data(), rQ.data(), n, &intercept, &slope),
            std::numeric_limits<double>::max());
}

TEST(OqpskDirectTest, MixingTurnsEachSampleByItsOwnAngle) {
  std::vector<double> i(10, 1.0), q(10, 0.0);
  OqpskStages::MixFrequency(i.data(), q.data(), i.data(), q.data(), 2, 8, 8.0, 0.4, 0.1);
  for (int k = 0; k < 10; ++k) {
    const double angle = k >= 2 && k < 8 ? 0.4 / 8.0 * k + 0.1 : 0.0;
    EXPECT_NEAR(i[k], std::cos(angle), 1e-15) << k;
    EXPECT_NEAR(q[k], std::sin(angle), 1e-15) << k;
  }
}

}  // namespace
}  // namespace Sorrel::oqpsk_analyzer_test
