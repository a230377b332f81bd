#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

// liquid.h uses std::complex when <complex> comes first.
#include <liquid/liquid.h>

#include "demod_test_support.h"

namespace Sorrel::engine_estimation_test {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kSymbolRate = 250000.0;
constexpr double kInterval = 1e-6;  // 4 input samples per symbol

// The liquid-dsp modem of each modulation (the engine's 32QAM and 128QAM
// are liquid's square-grid SQAM32 and SQAM128).
modulation_scheme SchemeOf(const std::string& modulation) {
  if (modulation == "BPSK") return LIQUID_MODEM_BPSK;
  if (modulation == "QPSK") return LIQUID_MODEM_QPSK;
  if (modulation == "8PSK") return LIQUID_MODEM_PSK8;
  if (modulation == "16QAM") return LIQUID_MODEM_QAM16;
  if (modulation == "32QAM") return LIQUID_MODEM_SQAM32;
  if (modulation == "64QAM") return LIQUID_MODEM_QAM64;
  if (modulation == "128QAM") return LIQUID_MODEM_SQAM128;
  return LIQUID_MODEM_QAM256;
}

// Symbols of a constellation in a scrambled order: liquid-dsp's modem, or
// for pi/4-QPSK steps of +-pi/4 and +-3pi/4.
std::vector<Complex> Symbols(const std::string& modulation, int n, unsigned seed) {
  std::vector<Complex> s(n);
  if (modulation == "1/4PI_QPSK") {
    double phase = 0.0;
    for (Complex& v : s) {
      seed = seed * 1103515245u + 12345u;
      phase += kPi / 4.0 + kPi / 2.0 * ((seed >> 16) % 4);
      v = std::polar(1.0, phase);
    }
    return s;
  }
  modemcf modem = modemcf_create(SchemeOf(modulation));
  const unsigned points = modemcf_get_bps(modem) == 0 ? 1u : 1u << modemcf_get_bps(modem);
  for (Complex& v : s) {
    seed = seed * 1103515245u + 12345u;
    std::complex<float> x;
    modemcf_modulate(modem, (seed >> 8) % points, &x);
    v = Complex(x.real(), x.imag());
  }
  modemcf_destroy(modem);
  return s;
}

struct Signal {
  std::vector<Complex> symbols;
  std::vector<double> i, q;
};

struct Impairments {
  double delay = 0.3;      // symbols
  double frequency = 0.0;  // Hz
  double phase = 0.2;
  Complex origin = 0.0;    // relative to the RMS symbol
  double noise = 0.0;      // RMS of the complex noise relative to the RMS symbol
};

// Raised-cosine shaped symbols at 4 samples per symbol, the first symbol at
// input sample 4 × delay, with an origin offset, on a carrier of `frequency`
// Hz and `phase`, plus white noise; the arrays hold the working-rate block
// (16 samples per symbol).
Signal Make(const std::string& modulation, int symbols, const Impairments& m) {
  const double delay = m.delay, frequency = m.frequency, phase = m.phase;
  Signal s;
  s.symbols = Symbols(modulation, symbols, 7);
  double power = 0.0;
  for (const Complex& a : s.symbols) power += std::norm(a);
  const double rms = std::sqrt(power / symbols);
  std::mt19937 random(11);
  std::normal_distribution<double> gauss;
  const int n = 4 * symbols;
  s.i.assign(4 * n, 0.0);
  s.q.assign(4 * n, 0.0);
  for (int p = 0; p < n; ++p) {
    const double t = p / 4.0 - delay;  // symbols
    Complex x = 0.0;
    for (int k = std::max(0, static_cast<int>(t) - 12); k <= std::min(symbols - 1, static_cast<int>(t) + 12); ++k)
      x += s.symbols[k] * RaisedCosine(t - k);
    x = (x + m.origin * rms) * std::polar(1.0, phase + 2.0 * kPi * frequency * p * kInterval);
    x += Complex(gauss(random), gauss(random)) * (m.noise * rms / std::sqrt(2.0));
    s.i[p] = x.real();
    s.q[p] = x.imag();
  }
  return s;
}

class EstimationTest : public DemodLogTest {
 protected:
  void Configure(const char* modulation, int n) {
    engine_ = std::make_unique<GPDemodEngine>();
    ASSERT_EQ(engine_->SetModulationType(modulation), 0);
    engine_->SetSamplingInterval(kInterval);
    engine_->SetSymbolRate(kSymbolRate);
    engine_->internalSamplesPerSymbol = 16;
    engine_->outputSamplesPerSymbol = 4;
    engine_->SetAnalysisWindow(200, n - 400);  // away from the resampler's edges
  }
  int Analyze(Signal& s) {
    refI_.assign(s.i.size(), 0.0);
    refQ_ = refI_;
    return engine_->Analyze(s.i.data(), s.q.data(), refI_.data(), refQ_.data(), static_cast<int>(s.i.size() / 4));
  }
  // EVM of the returned symbols against the reference, and whether the
  // decisions are the sent symbols turned by one rotation of the
  // constellation's symmetry.
  void ExpectSymbols(const Signal& s, double delay, double evmLimit, const char* what) {
    const DemodState& st = engine_->State();
    const int count = st.symbolCount;
    ASSERT_GT(count, 100) << what;
    // The first analysed symbol: its instant in working samples, 16 per
    // symbol, less the delay of the block.
    const int first = static_cast<int>(std::lround(st.timing / 16.0 - delay));
    double error = 0.0, power = 0.0;
    Complex turn = 0.0;
    int mismatches = 0;
    for (int k = 0; k < count; ++k) {
      const Complex ref(st.referenceI[k], st.referenceQ[k]), meas(st.measuredI[k], st.measuredQ[k]);
      error += std::norm(meas - ref);
      power += std::norm(ref);
      const int sent = first + k;
      if (sent < 0 || sent >= static_cast<int>(s.symbols.size())) continue;
      if (turn == 0.0) turn = ref / s.symbols[sent];
      // liquid's cross-QAM tables carry 5 digits.
      if (std::abs(ref / turn - s.symbols[sent]) > 1e-4 * std::abs(s.symbols[sent])) ++mismatches;
    }
    EXPECT_LT(100.0 * std::sqrt(error / power), evmLimit) << what << ": EVM %";
    EXPECT_EQ(mismatches, 0) << what << ": decisions";
  }

  std::unique_ptr<GPDemodEngine> engine_;
  std::vector<double> refI_, refQ_;
};

TEST_F(EstimationTest, CleanBlocksDemodulate) {
  const struct {
    const char* modulation;
    double symmetry;  // rotation that maps the constellation onto itself
    double grid;      // angle of a point of the engine's constellation
  } cases[] = {{"BPSK", kPi, 0.0},          {"QPSK", kPi / 2, kPi / 4},  {"8PSK", kPi / 4, 0.0},
               {"1/4PI_QPSK", kPi / 4, 0.0}, {"16QAM", kPi / 2, kPi / 4}, {"32QAM", kPi / 2, kPi / 4},
               {"64QAM", kPi / 2, kPi / 4},  {"128QAM", kPi / 2, kPi / 4}, {"256QAM", kPi / 2, kPi / 4}};
  for (const auto& c : cases) {
    const Impairments m;
    Signal s = Make(c.modulation, 1024, m);
    Configure(c.modulation, 4096);
    ASSERT_EQ(Analyze(s), 0) << c.modulation;
    ExpectSymbols(s, m.delay, 0.5, c.modulation);
    // The carrier phase, measured against the engine's grid: the sent
    // constellation may sit turned on it.
    const DemodState& st = engine_->State();
    double turned = 0.0;
    for (const Complex& a : s.symbols)
      if (std::abs(a.real()) == std::abs(a.imag()) || c.grid == 0.0) {
        turned = std::arg(a) - c.grid;
        break;
      }
    EXPECT_NEAR(Symmetric(st.phase - m.phase - turned, c.symmetry), 0.0, 0.5 * kPi / 180) << c.modulation;
    EXPECT_NEAR(std::fmod(st.timing, 16.0), 16.0 * m.delay, 0.05) << c.modulation << ": the symbol instant";
    double hz = 1.0;
    engine_->GetFrequencyError(&hz);
    EXPECT_LT(std::fabs(hz), 1e-4 * kSymbolRate) << c.modulation;
  }
}

// The engine keeps its working-rate resampler from one analysis to the
// next: a new symbol rate takes effect at the next analysis, with the
// outcome of a fresh engine, and the old rate again after it.
TEST_F(EstimationTest, ARateChangeTakesEffectAtTheNextAnalysis) {
  const std::vector<Complex> symbols = RandomQpskSymbols(600, 5);
  struct Outcome {
    int code = 0;
    std::vector<double> i, q, symbolI, symbolQ;
    bool operator==(const Outcome&) const = default;
  };
  // The symbols shaped at sps samples per symbol, through an engine told
  // that rate.
  auto analyze = [&](int sps) {
    const std::vector<Complex> shaped = ShapeRaisedCosine(symbols, sps);
    const int n = static_cast<int>(shaped.size());
    Outcome o;
    o.i.assign(4 * n, 0.0);
    o.q = o.i;
    for (int p = 0; p < n; ++p) {
      o.i[p] = shaped[p].real();
      o.q[p] = shaped[p].imag();
    }
    std::vector<double> refI(o.i.size()), refQ(o.i.size());
    engine_->SetSymbolRate(1.0 / (sps * kInterval));
    engine_->SetFrequencyError(0.0);  // the removed carrier would carry over
    o.code = engine_->Analyze(o.i.data(), o.q.data(), refI.data(), refQ.data(), n);
    o.symbolI.assign(symbols.size(), 0.0);
    o.symbolQ = o.symbolI;
    const int count = engine_->GetSymbolIQ(o.symbolI.data(), o.symbolQ.data(), nullptr, nullptr,
                                           static_cast<int>(symbols.size()));
    o.symbolI.resize(count);
    o.symbolQ.resize(count);
    return o;
  };
  Configure("QPSK", 2400);  // window 200 .. 2200 input samples at either rate
  const Outcome four = analyze(4);
  const Outcome five = analyze(5);
  const Outcome fourAgain = analyze(4);
  Configure("QPSK", 2400);
  const Outcome fiveFresh = analyze(5);
  ASSERT_EQ(four.code, 0);
  ASSERT_EQ(fiveFresh.code, 0);
  EXPECT_GT(fiveFresh.symbolI.size(), 300u);
  EXPECT_TRUE(five == fiveFresh);
  EXPECT_TRUE(fourAgain == four);
}

TEST_F(EstimationTest, NoisyBlocksWithCarrierAndOriginOffsets) {
  const struct {
    const char* modulation;
    double noise;
  } cases[] = {{"QPSK", 0.05}, {"8PSK", 0.03}, {"16QAM", 0.02}};
  for (const auto& c : cases) {
    Impairments m;
    m.frequency = 0.004 * kSymbolRate;
    m.origin = Complex(0.03, -0.02);
    m.noise = c.noise;
    Signal s = Make(c.modulation, 2048, m);
    Configure(c.modulation, 8192);
    ASSERT_EQ(Analyze(s), 0) << c.modulation;
    const DemodState& st = engine_->State();
    double error = 0.0, power = 0.0;
    for (int k = 0; k < st.symbolCount; ++k) {
      error += std::norm(Complex(st.measuredI[k] - st.referenceI[k], st.measuredQ[k] - st.referenceQ[k]));
      power += std::norm(Complex(st.referenceI[k], st.referenceQ[k]));
    }
    const double evm = 100.0 * std::sqrt(error / power);
    EXPECT_NEAR(evm, 100.0 * c.noise, 10.0 * c.noise) << c.modulation << ": EVM % within 10 %";
    double hz = 0.0;
    engine_->GetFrequencyError(&hz);
    EXPECT_NEAR(hz, m.frequency, 1e-4 * kSymbolRate) << c.modulation;
    // The origin offset relative to the symbols' RMS, whatever the rotation.
    const double origin = std::abs(Complex(st.originI, st.originQ)) / std::sqrt(power / st.symbolCount);
    EXPECT_NEAR(20.0 * std::log10(origin / std::abs(m.origin)), 0.0, 0.5) << c.modulation;
  }
}

TEST_F(EstimationTest, ALargeCarrierOffsetIsFoundByThePreSearch) {
  for (const char* modulation : {"QPSK", "8PSK"}) {
    Impairments m;
    m.frequency = 0.05 * kSymbolRate;
    Signal s = Make(modulation, 2048, m);
    Configure(modulation, 8192);
    ASSERT_EQ(Analyze(s), 0) << modulation;
    double hz = 0.0;
    engine_->GetFrequencyError(&hz);
    EXPECT_NEAR(hz, m.frequency, 1e-4 * kSymbolRate) << modulation;
    ExpectSymbols(s, m.delay, 0.5, modulation);
  }
}

TEST_F(EstimationTest, RootRaisedCosineBlocksThroughTheMeasurementAndReferenceFilters) {
  // liquid-dsp's root-raised-cosine pulse (4 samples per symbol, 12 symbols
  // either side): with the engine's root-raised-cosine measurement filter the
  // symbols are free of interference; the raised-cosine reference filter
  // makes the fit search the timing too.
  constexpr int kSps = 4, kSpan = 12;
  std::vector<float> taps(2 * kSps * kSpan + 1);
  ASSERT_EQ(liquid_firdes_rrcos(kSps, kSpan, 0.35f, 0.0f, taps.data()), 0);
  for (const char* modulation : {"QPSK", "16QAM"}) {
    const std::vector<Complex> symbols = Symbols(modulation, 1024, 21);
    Signal s;
    s.symbols = symbols;
    const int n = kSps * 1024;
    s.i.assign(4 * n, 0.0);
    s.q.assign(4 * n, 0.0);
    for (int k = 0; k < 1024; ++k)
      for (int j = 0; j < static_cast<int>(taps.size()); ++j) {
        const int p = k * kSps + j - kSps * kSpan;  // pulse centred on the symbol
        if (p < 0 || p >= n) continue;
        const Complex x = symbols[k] * static_cast<double>(taps[j]) * std::polar(1.0, 0.2);
        s.i[p] += x.real();
        s.q[p] += x.imag();
      }
    Configure(modulation, n);
    engine_->SetMeasurementFilter(ROOT_NYQUIST, 0.35f);
    engine_->SetReferenceFilter(NYQUIST, 0.35f);
    ASSERT_EQ(Analyze(s), 0) << modulation;
    ExpectSymbols(s, 0.0, 2.0, modulation);
  }
}

TEST_F(EstimationTest, ASecondAnalysisOfTheSameBlockGivesTheSameResults) {
  // One output sample per symbol: the analysis ends at another rate than it
  // started, which must not carry over into the next analysis.
  const Impairments m;
  const Signal sent = Make("QPSK", 1024, m);
  Configure("QPSK", 4096);
  engine_->outputSamplesPerSymbol = 1;
  double firstTiming = 0.0;
  for (int pass = 0; pass < 2; ++pass) {
    Signal s = sent;
    engine_->SetFrequencyError(0.0);
    ASSERT_EQ(Analyze(s), 0) << pass;
    ExpectSymbols(s, m.delay, 0.5, pass == 0 ? "first" : "second");
    if (pass == 0) firstTiming = engine_->State().timing;
    EXPECT_NEAR(engine_->State().timing, firstTiming, 1e-6) << pass;
    EXPECT_EQ(engine_->Settings().samplingInterval, kInterval) << pass;
  }
}

TEST_F(EstimationTest, WithoutAFrequencySearchTheFrequencyStaysZero) {
  // A search reports a frequency of about 1e-9 on this block, never exactly 0.
  const Impairments m;
  Signal s = Make("QPSK", 1024, m);
  Configure("QPSK", 4096);
  engine_->SetMaximumFrequencyError(0.0);
  ASSERT_EQ(Analyze(s), 0);
  EXPECT_EQ(engine_->State().frequency, 0.0);
  ExpectSymbols(s, m.delay, 0.5, "QPSK");
}

}  // namespace
}  // namespace Sorrel::engine_estimation_test
