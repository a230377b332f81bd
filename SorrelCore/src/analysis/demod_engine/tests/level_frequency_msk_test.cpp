#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

// liquid.h uses std::complex when <complex> comes first.
#include <liquid/liquid.h>

#include "demod_test_support.h"

namespace Sorrel::level_frequency_msk_test {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kInterval = 1e-6;
constexpr int kSps = 4;  // input samples per symbol unless said otherwise
constexpr double kSymbolRate = 1.0 / (kSps * kInterval);
constexpr int kSymbols = 1024;
constexpr double kCarrierPhase = 0.2;

// Bits in a scrambled order that the seed repeats.
std::vector<unsigned> Bits(int n, unsigned seed) {
  std::vector<unsigned> bits(n);
  for (unsigned& b : bits) {
    seed = seed * 1103515245u + 12345u;
    b = (seed >> 16) & 1u;
  }
  return bits;
}

struct Block {
  int sps = kSps;
  std::vector<unsigned> bits;
  std::vector<double> i, q;  // the working-rate arrays (16 samples per symbol)
};

// Stores the modulator's output, turned by the carrier phase, as the input
// block of kSps samples per symbol.
template <typename Modulate>
Block MakeBlock(int sps, Modulate modulate) {
  Block b;
  b.sps = sps;
  b.bits = Bits(kSymbols, 5);
  b.i.assign(16 * kSymbols, 0.0);
  b.q = b.i;
  std::vector<std::complex<float>> y(sps);
  for (int k = 0; k < kSymbols; ++k) {
    modulate(b.bits[k], y.data());
    for (int j = 0; j < sps; ++j) {
      const Complex x = Complex(y[j].real(), y[j].imag()) * std::polar(1.0, kCarrierPhase);
      b.i[k * sps + j] = x.real();
      b.q[k * sps + j] = x.imag();
    }
  }
  return b;
}

Block Gmsk(float bt) {
  gmskmod modem = gmskmod_create(kSps, 3, bt);
  Block b = MakeBlock(kSps, [&](unsigned bit, std::complex<float>* y) { gmskmod_modulate(modem, bit, y); });
  gmskmod_destroy(modem);
  return b;
}

Block Cpfsk(float h, int sps) {
  cpfskmod modem = cpfskmod_create(1, h, sps, 1, 0.5f, LIQUID_CPFSK_SQUARE);
  Block b = MakeBlock(sps, [&](unsigned bit, std::complex<float>* y) { cpfskmod_modulate(modem, bit, y); });
  cpfskmod_destroy(modem);
  return b;
}

class LevelFrequencyMskTest : public DemodLogTest {
 protected:
  void Configure(const char* modulation, int sps = kSps) {
    engine_ = std::make_unique<GPDemodEngine>();
    ASSERT_EQ(engine_->SetModulationType(modulation), 0);
    engine_->SetSamplingInterval(kInterval);
    engine_->SetSymbolRate(1.0 / (sps * kInterval));
    engine_->internalSamplesPerSymbol = 16;
    engine_->outputSamplesPerSymbol = 4;
    engine_->SetAnalysisWindow(50 * sps, (kSymbols - 100) * sps);
  }
  int Analyze(Block& b) {
    refI_.assign(b.i.size(), 0.0);
    refQ_ = refI_;
    return engine_->Analyze(b.i.data(), b.q.data(), refI_.data(), refQ_.data(), b.sps * kSymbols);
  }
  // From one symbol instant to the next the reference turns by π/4 × (the
  // two decisions as ±1): 0 or ±π/2, the Gaussian pulse's overlap with the
  // symbols either side adding less than 0.3. The mismatches at the best alignment to the sent bits.
  int ReferenceMismatches(const Block& b, double tolerance) const {
    const DemodState& s = engine_->State();
    std::vector<double> turns;
    for (int k = 0; k + 1 < s.symbolCount; ++k)
      turns.push_back(std::arg(Complex(s.referenceI[k + 1], s.referenceQ[k + 1]) /
                               Complex(s.referenceI[k], s.referenceQ[k])));
    const int count = static_cast<int>(turns.size());
    return FewestMismatches(static_cast<int>(b.bits.size()) - count, count, [&](int offset, int k) {
      const double expected = kPi / 4 * ((b.bits[offset + k] ? 1 : -1) + (b.bits[offset + k + 1] ? 1 : -1));
      return std::fabs(turns[k] - expected) > tolerance;
    });
  }

  std::unique_ptr<GPDemodEngine> engine_;
  std::vector<double> refI_, refQ_;
};

TEST_F(LevelFrequencyMskTest, MskFamilyBlocksDemodulateAgainstTheirContinuousPhaseReference) {
  const struct {
    const char* modulation;
    bool gaussian;
    double evmLimit;
    double turnTolerance;
  } cases[] = {{"GMSK", true, 1.0, 0.3}, {"MSK", false, 1.0, 1e-3}};
  for (const auto& c : cases) {
    // The square pulse's phase corners stay sharp at 16 samples per symbol,
    // where the block needs no resampling.
    Block b = c.gaussian ? Gmsk(0.3f) : Cpfsk(0.5f, 16);
    Configure(c.modulation, b.sps);
    if (c.gaussian) engine_->SetReferenceFilter(GAUSSIAN, 0.3f);
    ASSERT_EQ(Analyze(b), 0) << c.modulation;
    const DemodState& s = engine_->State();
    ASSERT_GT(s.symbolCount, 500) << c.modulation;
    EXPECT_LT(SymbolEvmPercent(engine_->State()), c.evmLimit) << c.modulation << ": EVM %";
    EXPECT_EQ(ReferenceMismatches(b, c.turnTolerance), 0) << c.modulation;
    double hz = 1.0;
    engine_->GetFrequencyError(&hz);
    EXPECT_LT(std::fabs(hz), 1e-4 / (b.sps * kInterval)) << c.modulation;
    // The reference starts on phase 0 and turns by quarter turns.
    EXPECT_NEAR(Symmetric(s.phase - kCarrierPhase, kPi / 4), 0.0, 0.5 * kPi / 180) << c.modulation;
  }
}

TEST_F(LevelFrequencyMskTest, TheMskReferenceIsUnmodulatedAheadOfTheBurst) {
  Block b = Gmsk(0.3f);
  Configure("GMSK");
  engine_->SetReferenceFilter(GAUSSIAN, 0.3f);
  ASSERT_EQ(Analyze(b), 0);
  // Burst start in output samples (4 per symbol); the Gaussian pulses
  // reach less than 5 symbols ahead of their decision.
  const int burst = engine_->State().burstStart * 4 / 16;
  ASSERT_GT(burst, 40);
  const double amplitude = std::hypot(refI_[0], refQ_[0]);
  ASSERT_GT(amplitude, 0.5);
  for (int k = 0; k < burst - 24; ++k)
    ASSERT_NEAR(std::arg(Complex(refI_[k], refQ_[k]) * std::polar(1.0, -std::arg(Complex(refI_[0], refQ_[0])))),
                0.0, 1e-9)
        << "output sample " << k;
  EXPECT_GT(std::fabs(std::arg(Complex(refI_[burst + 8], refQ_[burst + 8]) / Complex(refI_[0], refQ_[0]))), 0.1);
}

// Exposes the static stages of the MSK reference.
struct CpmStages : GPDemodEngine {
  using GPDemodEngine::AccumulatePhase;
  using GPDemodEngine::CorrelateWithReference;
  using GPDemodEngine::SafeAtan2;
};

TEST(CpmReferenceTest, AnIsolatedSymbolTurnsThePhaseByAQuarterTurn) {
  for (double bt : {0.3, 0.5, 0.0}) {
    for (double sign : {1.0, -1.0}) {
      // 31 decisions one symbol apart, only the middle one non-zero.
      std::vector<double> decisions(31, 0.0), times(31);
      decisions[15] = sign;
      for (int k = 0; k < 31; ++k) times[k] = k * 1e-6;
      std::vector<double> outputs(64), phase(64);
      for (int k = 0; k < 64; ++k) outputs[k] = k * 0.5e-6;
      CpmStages::AccumulatePhase(phase.data(), decisions.data(), times.data(), 31, 1e-6, bt, 0.5,
                                 outputs.data(), 64);
      EXPECT_EQ(phase[0], 0.0) << bt;
      EXPECT_NEAR(phase[63], sign * kPi / 2, 1e-6) << bt;
      // Half the turn at the decision's own instant (output 30).
      EXPECT_NEAR(phase[30], sign * kPi / 4, 1e-6) << bt;
    }
  }
}

TEST(CpmReferenceTest, SafeAtan2SettlesTheAxes) {
  const struct {
    double y, x, expected;
  } cases[] = {{0, 1, 0},          {0, -1, kPi},       {0, 0, 0},           {1, 0, kPi / 2},
               {-2, 0, -kPi / 2}, {1, 1, kPi / 4},    {-1, -1, -3 * kPi / 4}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(CpmStages::SafeAtan2(c.y, c.x), c.expected) << c.y << "," << c.x;
  const double mI[] = {1, 0}, mQ[] = {0, 2}, rI[] = {0, 1}, rQ[] = {1, 0};
  double re = 0.0, im = 0.0;
  CpmStages::CorrelateWithReference(&re, &im, mI, mQ, rI, rQ, 2);
  // 1 × conj(j) + 2j × conj(1) = -j + 2j.
  EXPECT_DOUBLE_EQ(re, 0.0);
  EXPECT_DOUBLE_EQ(im, 1.0);
}

TEST_F(LevelFrequencyMskTest, FskReportsItsDeviationAndSymbolFrequencies) {
  // At 16 samples per symbol the block needs no resampling, whose ripple
  // would follow the square pulse's frequency steps.
  constexpr double kIndex = 1.0;
  constexpr int kFskSps = 16;
  const double deviation = kIndex / (kFskSps * kInterval) / 2.0;
  for (bool search : {true, false}) {
    Block b = Cpfsk(static_cast<float>(kIndex), kFskSps);
    Configure("FSK", kFskSps);
    if (!search) engine_->SetMaximumFrequencyError(0.0);
    ASSERT_EQ(Analyze(b), 0) << search;
    const DemodState& s = engine_->State();
    ASSERT_GT(s.symbolCount, 500);
    double peak = 0.0;
    for (int k = 0; k < s.symbolCount; ++k) peak = std::max(peak, std::fabs(s.measuredI[k]));
    double reported = 0.0;
    engine_->GetFrequencyDeviation(&reported);
    EXPECT_NEAR(reported, deviation, 0.01 * deviation) << search;
    if (!search) {
      EXPECT_DOUBLE_EQ(reported, peak);
    }
    // The symbol frequencies sit at ±the deviation; the output is the
    // instantaneous frequency, real.
    int near = 0;
    for (int k = 0; k < s.symbolCount; ++k) near += std::fabs(std::fabs(s.measuredI[k]) - deviation) < 0.02 * deviation;
    EXPECT_GT(near, s.symbolCount * 9 / 10) << search;
    // Inside the window, away from the block's silent end, the output is
    // mostly at ±the deviation (the fractional-delay filter rings at the
    // frequency steps).
    int steady = 0, samples = 0;
    for (size_t k = 50 * 4; k < (kSymbols - 50) * 4; ++k, ++samples) {
      EXPECT_EQ(b.q[k], 0.0);
      steady += std::fabs(std::fabs(b.i[k]) - deviation) < 0.02 * deviation;
    }
    EXPECT_GT(steady, samples / 2) << search;
  }
}

TEST_F(LevelFrequencyMskTest, AskReportsItsLowerLevelAndSpan) {
  // Levels 0.3 and 1.0, raised-cosine shaped, on a turned carrier.
  constexpr double kLow = 0.3, kHigh = 1.0;
  const std::vector<unsigned> bits = Bits(kSymbols, 9);
  Block b;
  b.i.assign(16 * kSymbols, 0.0);
  b.q = b.i;
  for (int p = 0; p < kSps * kSymbols; ++p) {
    const double t = static_cast<double>(p) / kSps;
    double level = 0.0;
    for (int k = std::max(0, static_cast<int>(t) - 12); k <= std::min(kSymbols - 1, static_cast<int>(t) + 12); ++k)
      level += (bits[k] ? kHigh : kLow) * RaisedCosine(t - k);
    b.i[p] = level * std::cos(kCarrierPhase);
    b.q[p] = level * std::sin(kCarrierPhase);
  }
  Configure("ASK");
  ASSERT_EQ(Analyze(b), 0);
  const DemodState& s = engine_->State();
  EXPECT_NEAR(s.amplitude, kLow, 0.01 * kLow);
  EXPECT_NEAR(s.levelSpan, kHigh - kLow, 0.01);
  double deviation = 0.0;
  engine_->GetFrequencyDeviation(&deviation);
  EXPECT_DOUBLE_EQ(deviation, s.amplitude);
  int onLevel = 0;
  for (int k = 0; k < s.symbolCount; ++k) {
    EXPECT_EQ(s.measuredQ[k], 0.0);
    onLevel += std::min(std::fabs(s.measuredI[k] - kLow), std::fabs(s.measuredI[k] - kHigh)) < 0.01;
  }
  EXPECT_GT(onLevel, s.symbolCount * 9 / 10);
  double hz = 1.0;
  engine_->GetFrequencyError(&hz);
  EXPECT_LT(std::fabs(hz), 1e-4 * kSymbolRate);
}

}  // namespace
}  // namespace Sorrel::level_frequency_msk_test
