#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

// liquid.h uses std::complex when <complex> comes first.
#include <liquid/liquid.h>

#include "demod_test_support.h"

namespace Sorrel {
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
  void Configure(int n, int windowStart, int windowLength) {
    engine_ = std::make_unique<GPDemodEngine>();
    ASSERT_EQ(engine_->SetModulationType("OQPSK"), 0);
    engine_->SetSamplingInterval(kInterval);
    engine_->SetSymbolRate(kSymbolRate);
    engine_->internalSamplesPerSymbol = 16;
    engine_->outputSamplesPerSymbol = 4;
    engine_->SetMeasurementFilter(ROOT_NYQUIST, 0.35f);
    engine_->SetReferenceFilter(NYQUIST, 0.35f);
    engine_->SetAnalysisWindow(windowStart, windowLength);
    (void)n;
  }
  int Analyze(OqpskSignal& s) {
    refI_.assign(s.i.size(), 0.0);
    refQ_ = refI_;
    return engine_->Analyze(s.i.data(), s.q.data(), refI_.data(), refQ_.data(), s.n);
  }
  double Evm() const {
    const DemodState& st = engine_->State();
    double error = 0.0, power = 0.0;
    for (int k = 0; k < st.symbolCount; ++k) {
      error += std::norm(Complex(st.measuredI[k] - st.referenceI[k], st.measuredQ[k] - st.referenceQ[k]));
      power += std::norm(Complex(st.referenceI[k], st.referenceQ[k]));
    }
    return 100.0 * std::sqrt(error / power);
  }
  // Decisions of the measured symbols against the sent ones at the best
  // alignment and rotation by a multiple of π/2: the mismatches.
  int Mismatches(const OqpskSignal& s) const {
    const DemodState& st = engine_->State();
    int best = st.symbolCount;
    for (int turn = 0; turn < 4; ++turn)
      for (int offset = 0; offset + st.symbolCount <= static_cast<int>(s.symbols.size()); ++offset) {
        int mismatches = 0;
        for (int k = 0; k < st.symbolCount && mismatches < best; ++k) {
          const Complex m = Complex(st.measuredI[k], st.measuredQ[k]) * std::polar(1.0, turn * kPi / 2);
          const Complex d(m.real() > 0 ? 1 : -1, m.imag() > 0 ? 1 : -1);
          mismatches += d != s.symbols[offset + k];
        }
        best = std::min(best, mismatches);
      }
    return best;
  }

  std::unique_ptr<GPDemodEngine> engine_;
  std::vector<double> refI_, refQ_;
};

double Symmetric(double phase, double period) { return phase - period * std::round(phase / period); }

TEST_F(OqpskTest, ACleanBurstDemodulates) {
  OqpskShape shape;
  shape.frequency = 0.002 * kSymbolRate;
  OqpskSignal s = MakeOqpsk(shape);
  Configure(s.n, 200, s.n - 400);
  ASSERT_EQ(Analyze(s), 0);
  const DemodState& st = engine_->State();
  printf("count %d timing %g phase %g freq %g evm %g\n", st.symbolCount, st.timing, st.phase, st.frequency, Evm());
  for (int k = 0; k < 8; ++k) printf("(%g %g | %g %g) ", st.measuredI[k], st.measuredQ[k], st.referenceI[k], st.referenceQ[k]);
  printf("\n");
  EXPECT_GT(st.symbolCount, 1800);
  EXPECT_LT(Evm(), 2.0);
  EXPECT_EQ(Mismatches(s), 0);
  double hz = 0.0;
  engine_->GetFrequencyError(&hz);
  EXPECT_NEAR(hz, shape.frequency, 1e-4 * kSymbolRate);
  EXPECT_NEAR(Symmetric(st.phase - shape.phase, kPi), 0.0, 0.5 * kPi / 180);
}

}  // namespace
}  // namespace Sorrel
