/*
 * Checks the engine's symbol-level stages one at a time: hard decisions, amplitude and origin
 * estimates, and the fits of measured to reference symbols. Each test selects a modulation through
 * the probe, which loads the class flags and amplitude into the engine's state, then calls a stage
 * with hand-made points whose right answer is known in closed form. The fits take their input from
 * the symbol arrays in that state and write corrected symbols back to them, so those arrays must
 * be filled before each fit and read after it.
 */
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "demod_test_support.h"
#include "sorrel/SorrelException.h"

namespace Sorrel::symbol_stages_test {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// Gives the tests the symbol stages.
class SymbolProbe : public GPDemodEngine {
 public:
  using GPDemodEngine::DecidePsk;
  using GPDemodEngine::DecideQam;
  using GPDemodEngine::EstimateAmplitude;
  using GPDemodEngine::EstimateOriginOffset;
  using GPDemodEngine::FitSymbols;
  using GPDemodEngine::FitSymbolsWithTiming;
  using GPDemodEngine::MutableState;
  using GPDemodEngine::QamPeakAmplitude;

  // Selects a modulation in the state as the pipeline does.
  DemodState& Use(const char* modulation, double amplitude = 1.0) {
    SetModulationType(modulation);
    DemodState& s = MutableState();
    // Decide branches on these flags, so Use has to run before it. Only the flags and amplitude
    // are set here by hand; an origin left by an earlier stage is not cleared.
    s.flags = s.modulation->classFlags;
    s.amplitude = amplitude;
    return s;
  }
  // Runs a block of one symbol through the decision stage that the current class flags call for.
  // The result is scaled by the state's amplitude, not by the size of v.
  Complex Decide(Complex v) {
    double i = v.real(), q = v.imag(), outI = 0.0, outQ = 0.0;
    if ((State().flags & MOD_QAM) != 0)
      DecideQam(State(), &i, &q, &outI, &outQ, 1);
    else
      DecidePsk(State(), &i, &q, &outI, &outQ, 1);
    return {outI, outQ};
  }
};

class SymbolStagesTest : public DemodLogTest {
 protected:
  // The state's measured and reference symbols.
  void SetSymbols(const std::vector<Complex>& measured, const std::vector<Complex>& reference) {
    // Writes straight into the state, past the demodulation steps. The loop runs over measured, so
    // reference must hold at least as many symbols.
    DemodState& s = engine_->MutableState();
    s.symbolCount = static_cast<int>(measured.size());
    for (size_t k = 0; k < measured.size(); ++k) {
      s.measuredI[k] = measured[k].real();
      s.measuredQ[k] = measured[k].imag();
      s.referenceI[k] = reference[k].real();
      s.referenceQ[k] = reference[k].imag();
    }
  }
  Complex MeasuredAt(int k) const { return {engine_->State().measuredI[k], engine_->State().measuredQ[k]}; }
  Complex ReferenceAt(int k) const { return {engine_->State().referenceI[k], engine_->State().referenceQ[k]}; }

  // GoogleTest builds a new fixture for each test, so engine state carries over between the cases
  // of one test but not between tests.
  std::unique_ptr<SymbolProbe> engine_ = std::make_unique<SymbolProbe>();
};

std::vector<Complex> QpskSymbols(int n) { return RandomQpskSymbols(n, 12345); }

TEST_F(SymbolStagesTest, PskDecisions) {
  // Coordinate of a diagonal point on the unit circle. The 8PSK cases straddle the sector edges:
  // 0.414 and 0.415 lie either side of tan(pi/8) = 0.41421, and 1/0.41 = 2.439 is just above
  // tan(3pi/8) = 2.41421.
  const double r = 1.0 / std::sqrt(2.0);
  const struct {
    const char* modulation;
    Complex in, decided;
  } cases[] = {
      {"BPSK", {-0.3, 0.9}, {-2.0, 0.0}},
      {"BPSK", {0.0, -0.9}, {2.0, 0.0}},  // 0 counts as positive
      {"QPSK", {-0.1, 0.2}, {-2.0 * r, 2.0 * r}},
      {"8PSK", {0.7, 0.0}, {2.0, 0.0}},       // on the I axis
      {"8PSK", {0.0, -0.4}, {0.0, -2.0}},     // I = 0
      {"8PSK", {1.0, 0.414}, {2.0, 0.0}},     // below tan(pi/8)
      {"8PSK", {1.0, 0.415}, {2.0 * r, 2.0 * r}},
      {"8PSK", {-0.41, 1.0}, {0.0, 2.0}},     // above tan(3pi/8)
      {"1/4PI_QPSK", {-1.0, -0.9}, {-2.0 * r, -2.0 * r}},
  };
  for (const auto& c : cases) {
    // With amplitude 2 every decided point has radius 2 whatever the input's magnitude: BPSK turns
    // (-0.3, 0.9) into (-2, 0).
    engine_->Use(c.modulation, 2.0);
    EXPECT_LT(std::abs(engine_->Decide(c.in) - c.decided), 1e-12) << c.modulation << " " << c.in;
  }
}

TEST_F(SymbolStagesTest, QamDecisionsWithTheCrossQamCorners) {
  const double s2 = std::sqrt(2.0);
  const struct {
    const char* modulation;
    double outer;  // outermost coordinate level
    Complex in, decided;
  } cases[] = {
      {"16QAM", 3.0, {2.1, -0.2}, {3.0, -1.0}},
      {"16QAM", 3.0, {10.0, -10.0}, {3.0, -3.0}},  // limited to the grid
      {"64QAM", 7.0, {-4.2, 5.9}, {-5.0, 5.0}},
      // 32QAM: the corner (-5, -5) is missing; the nearer of (-5, -3) and
      // (-3, -5) is taken, the first on a tie.
      {"32QAM", 5.0, {-4.6, -4.9}, {-3.0, -5.0}},
      {"32QAM", 5.0, {-4.9, -4.6}, {-5.0, -3.0}},
      {"32QAM", 5.0, {-4.8, -4.8}, {-5.0, -3.0}},
      {"32QAM", 5.0, {4.9, 4.7}, {5.0, 3.0}},
      {"32QAM", 5.0, {4.6, -4.9}, {3.0, -5.0}},
      // 128QAM: the 2 x 2 corner blocks are missing.
      {"128QAM", 11.0, {-10.0, -9.5}, {-11.0, -7.0}},
      {"128QAM", 11.0, {-8.2, -10.8}, {-7.0, -11.0}},
      {"128QAM", 11.0, {-6.9, -10.8}, {-7.0, -11.0}},  // a point of the grid
  };
  for (const auto& c : cases) {
    // The amplitude is the radius of the full square grid's corner, even where the cross
    // constellations lack that corner. For 32QAM it is 5√2 = 7.07, though the farthest real point
    // (5, 3) has radius 5.83. This puts the levels at odd integers. Example: (-4.6, -4.9) has
    // squared distance 3.77 to (-5, -3) and 2.57 to (-3, -5), so the second is expected.
    engine_->Use(c.modulation, c.outer * s2);
    EXPECT_LT(std::abs(engine_->Decide(c.in) - c.decided), 1e-12) << c.modulation << " " << c.in;
  }
  engine_->Use("16QAM", 0.0);
  EXPECT_EQ(engine_->Decide({1.0, 1.0}), Complex(0.0, 0.0)) << "no amplitude: all zero";
}

TEST_F(SymbolStagesTest, AmplitudeAndOriginOffset) {
  const Complex origin(0.1, -0.05);
  std::vector<double> i, q;
  // Replaces i and q with the whole point set repeated, each point moved by origin. Whole repeats
  // keep every point equally frequent, so the samples average to exactly origin.
  auto fill = [&](const std::vector<Complex>& points, int repeat) {
    i.clear();
    q.clear();
    for (int r = 0; r < repeat; ++r)
      for (const Complex& p : points) {
        i.push_back((p + origin).real());
        q.push_back((p + origin).imag());
      }
  };
  // 16QAM: all 16 points, outer level 3.
  std::vector<Complex> grid;
  for (const double a : {-3.0, -1.0, 1.0, 3.0})
    for (const double b : {-3.0, -1.0, 1.0, 3.0}) grid.emplace_back(a, b);
  DemodState& s = engine_->Use("16QAM");
  fill(grid, 5);
  const int n = static_cast<int>(i.size());
  engine_->EstimateOriginOffset(s, i.data(), q.data(), n);
  EXPECT_NEAR(s.originI, origin.real(), 1e-12);
  EXPECT_NEAR(s.originQ, origin.imag(), 1e-12);
  fill(grid, 1);
  // The amplitude stage does not remove the origin itself, so it is taken out here to leave the
  // bare grid and its corner radius 3√2 = 4.243.
  for (double& v : i) v -= origin.real();
  for (double& v : q) v -= origin.imag();
  engine_->EstimateAmplitude(s, i.data(), q.data(), 16);
  EXPECT_NEAR(s.amplitude, 3.0 * std::sqrt(2.0), 1e-12);

  for (const char* modulation : {"QPSK", "8PSK", "BPSK"}) {
    DemodState& p = engine_->Use(modulation);
    std::vector<Complex> points;
    // Points at equal angles on a circle of radius 2; the four-state set is turned by 45 degrees
    // onto the diagonals.
    for (int k = 0; k < p.modulation->states; ++k)
      points.push_back(std::polar(2.0, 2.0 * kPi * k / p.modulation->states + (p.modulation->states == 4 ? kPi / 4 : 0.0)));
    fill(points, 3);
    engine_->EstimateOriginOffset(p, i.data(), q.data(), static_cast<int>(i.size()));
    EXPECT_NEAR(p.originI, origin.real(), 1e-12) << modulation;
    EXPECT_NEAR(p.originQ, origin.imag(), 1e-12) << modulation;
    engine_->EstimateAmplitude(p, i.data(), q.data(), static_cast<int>(i.size()));
    // The origin is still in the samples here. The points sum to zero, so the cross terms cancel
    // and the mean power is 4 + 0.0125, giving an RMS of about 2.0031.
    EXPECT_NEAR(p.amplitude, std::sqrt(4.0 + std::norm(origin)), 1e-12) << modulation << ": the RMS";
  }
  // Other classes keep their offset.
  DemodState& msk = engine_->Use("MSK");
  // A marker value: i and q still hold the last BPSK points, whose offset is 0.1, so an estimate
  // written by mistake would show.
  msk.originI = 7.0;
  engine_->EstimateOriginOffset(msk, i.data(), q.data(), static_cast<int>(i.size()));
  EXPECT_EQ(msk.originI, 7.0);
}

TEST_F(SymbolStagesTest, AnAlignedBlockFitsWithGainOneAndNoOffset) {
  engine_->Use("QPSK");
  const std::vector<Complex> symbols = QpskSymbols(200);
  SetSymbols(symbols, symbols);
  EXPECT_NEAR(engine_->FitSymbols(engine_->MutableState()), 1.0, 1e-12);
  const DemodState& s = engine_->State();
  EXPECT_NEAR(s.originI, 0.0, 1e-12);
  EXPECT_NEAR(s.originQ, 0.0, 1e-12);
  EXPECT_NEAR(s.phase, 0.0, 1e-12);
  EXPECT_NEAR(s.frequency, 0.0, 1e-12);
  EXPECT_LT(std::abs(MeasuredAt(17) - symbols[17]), 1e-12);
}

TEST_F(SymbolStagesTest, FitFindsPhaseFrequencyOriginAndGain) {
  const Complex origin(0.04, -0.03);
  const double gain = 0.8, phase = 0.6;
  // The second pass sets the limit to zero, which turns the frequency search off, so its signal is
  // made without a frequency error.
  for (const double maximumError : {30000.0, 0.0}) {
    engine_->SetMaximumFrequencyError(maximumError);
    const double frequency = maximumError > 0.0 ? 0.002 : 0.0;
    engine_->Use("QPSK");
    const std::vector<Complex> symbols = QpskSymbols(400);
    std::vector<Complex> measured(symbols.size());
    // The origin is added before the rotation, so the fit must report it in the derotated frame.
    // Frequency is in radians per symbol: 0.002 turns the last symbol, k = 399, by a further
    // 0.798.
    for (size_t k = 0; k < symbols.size(); ++k)
      measured[k] = (gain * symbols[k] + origin) * std::polar(1.0, phase + frequency * k);
    SetSymbols(measured, symbols);
    EXPECT_NEAR(engine_->FitSymbols(engine_->MutableState()), gain, 2e-3) << maximumError;
    const DemodState& s = engine_->State();
    EXPECT_NEAR(s.phase, phase, 1e-4) << maximumError;
    EXPECT_NEAR(s.frequency, frequency, 1e-6) << maximumError << ": 0 without a frequency search";
    EXPECT_NEAR(s.originI, origin.real(), 2e-3) << maximumError;
    EXPECT_NEAR(s.originQ, origin.imag(), 2e-3) << maximumError;
    // The corrected symbols lie on the reference, scaled to them.
    for (const int k : {0, 123, 399}) {
      // The fit rewrites both arrays in place: the measured symbols keep their gain of 0.8 and the
      // reference is scaled down to meet them. Each pass therefore loads fresh symbols.
      EXPECT_LT(std::abs(MeasuredAt(k) - gain * symbols[k]), 1e-3) << k;
      EXPECT_LT(std::abs(ReferenceAt(k) - gain * symbols[k]), 1e-3) << k;
    }
  }
}

TEST_F(SymbolStagesTest, TheTimingFitRefusesASilentReference) {
  engine_->Use("MSK");
  const std::vector<Complex> symbols = QpskSymbols(50);
  // The measured symbols carry power while the reference is all zeros, leaving the fit nothing to
  // scale against.
  SetSymbols(symbols, std::vector<Complex>(50));
  std::vector<double> i(1000, 0.0), q(1000, 0.0);
  float u = 0.0f;
  // Caught by hand instead of with EXPECT_THROW because the exception's fields are checked too.
  try {
    engine_->FitSymbolsWithTiming(&u, engine_->MutableState(), i.data(), q.data(), 1000, 0.0f);
    FAIL() << "no exception";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_SIGNAL_LEVEL_TOO_LOW);
    EXPECT_STREQ(e.message, "Signal level too low");
    // The source name and line number are compared as fixed values, so they must stay the same
    // when the engine's code moves.
    EXPECT_STREQ(e.sourceFile, "SorrelCore/src/analysis/gpdemod/GPDemod");
    EXPECT_EQ(e.line, 4499);
  }
}

}  // namespace
}  // namespace Sorrel::symbol_stages_test
