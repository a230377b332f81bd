#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <complex>
#include <memory>
#include <numeric>
#include <string>
#include <numbers>
#include <random>
#include <vector>

#include "demod_test_support.h"
#include "fsp/demod_measures.h"
#include "PhaseReduction.h"
#include "sorrel/SorrelException.h"

namespace Sorrel::estimation_stages_test {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// Gives the tests the estimation stages on a working signal of their own.
class EstimationProbe : public GPDemodEngine {
 public:
  using GPDemodEngine::ClusterSpread;
  using GPDemodEngine::CarrierSearch;
  using GPDemodEngine::CoarseGmskFrequency;
  using GPDemodEngine::SearchFrequency;
  using GPDemodEngine::EstimateCoarseFrequency;
  using GPDemodEngine::EstimateDriftFromPhase;
  using GPDemodEngine::EstimateFskFrequency;
  using GPDemodEngine::EstimatePhaseOffset;
  using GPDemodEngine::EvaluateCarrierCriterion;
  using GPDemodEngine::EvaluateTimingCriterion;
  using GPDemodEngine::HasPhaseSteps;
  using GPDemodEngine::MutableState;
  using GPDemodEngine::PhaseHistogramPeak;
  using GPDemodEngine::SortAscending;
  using GPDemodEngine::SortDescending;
  using GPDemodEngine::SortIntegers;
  using GPDemodEngine::SamplePhaseAtSymbols;
  using GPDemodEngine::SearchTiming;
  using GPDemodEngine::TimingSearch;
  using GPDemodEngine::TwoLevelMeans;
  bool SearchFailed() const { return m_searchFailed; }
  // The searches check for an abort, which outside Analyze is any time.
  void MarkBusy() { m_busy.store(1); }

  // Symbols at 16 working samples each (constant over the symbol), the
  // range over the window [start, end), tracks prepared; returns the
  // symbols the estimation may use.
  int Prepare(const char* modulation, const std::vector<Complex>& symbols, int start, int end) {
    std::vector<Complex> signal(symbols.size() * 16);
    for (size_t k = 0; k < signal.size(); ++k) signal[k] = symbols[k / 16];
    return PrepareSignal(modulation, signal, start, end);
  }
  // The same for a working signal of 16 samples per symbol.
  int PrepareSignal(const char* modulation, const std::vector<Complex>& signal, int start, int end) {
    SetModulationType(modulation);
    DemodState& s = MutableState();
    s.flags = s.modulation->classFlags;
    s.samplesPerSymbol = 16.0;
    s.upsampleFactor = 1;
    s.windowStart = start;
    s.windowEnd = end;
    const int n = static_cast<int>(signal.size());
    signalI_.resize(n);
    signalQ_.resize(n);
    for (int k = 0; k < n; ++k) {
      signalI_[k] = signal[k].real();
      signalQ_[k] = signal[k].imag();
    }
    SetWorkingSignal(signalI_.data(), signalQ_.data());
    SetRangeFromWindow(s, n);
    return PrepareTracks(s, n);
  }

 private:
  std::vector<double> signalI_, signalQ_;
};

// The cluster spread by its definition: the whole steps of 2^-18 sorted,
// their circular gaps (the closing one across the period) sorted, the mean
// of their running sums in double, in units of the values.
double StraightforwardSpreadOfSteps(std::vector<long long> steps, double period) {
  const int n = static_cast<int>(steps.size());
  std::vector<long long> gaps(n);
  std::sort(steps.begin(), steps.end());
  for (int k = 0; k + 1 < n; ++k) gaps[k] = steps[k + 1] - steps[k];
  gaps[n - 1] = steps[0] + static_cast<long long>(period * 262144.0) - steps[n - 1];
  std::sort(gaps.begin(), gaps.end());
  double total = 0.0, running = 0.0;
  for (const long long g : gaps) {
    running += static_cast<double>(g);
    total += running;
  }
  return total / 262144.0 / n;
}

class EstimationStagesTest : public DemodLogTest {
 protected:
  std::unique_ptr<EstimationProbe> engine_ = std::make_unique<EstimationProbe>();
};

TEST_F(EstimationStagesTest, APreambleWithoutTransitionsHasNoPhaseSteps) {
  const std::vector<Complex> preamble(200, std::polar(1.0, kPi / 4));
  int c = engine_->Prepare("QPSK", preamble, 800, 2400);
  ASSERT_GT(c, 16);
  EXPECT_FALSE(engine_->HasPhaseSteps(engine_->MutableState(), 8.0, c));
  c = engine_->Prepare("QPSK", RandomQpskSymbols(200, 3), 800, 2400);
  EXPECT_TRUE(engine_->HasPhaseSteps(engine_->MutableState(), 8.0, c));
}

TEST_F(EstimationStagesTest, SilentSymbolsThrowFromThePhaseStage) {
  // Signal outside the window only: the range's symbols carry no amplitude.
  std::vector<Complex> symbols(200, 0.0);
  symbols[10] = symbols[190] = 1.0;
  const int c = engine_->Prepare("8PSK", symbols, 800, 2400);
  ASSERT_GT(c, 16);
  try {
    engine_->EstimatePhaseOffset(engine_->MutableState(), c);
    FAIL() << "no exception";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_SIGNAL_LEVEL_TOO_LOW);
    EXPECT_STREQ(e.sourceFile, "SorrelCore/src/analysis/gpdemod/GPDemod");
    EXPECT_EQ(e.line, 3677);
  }
  EXPECT_EQ(engine_->Arena().BlockCount(), 0);
}

TEST_F(EstimationStagesTest, CriterionTypesOutsideTheTableFailThePass) {
  const int c = engine_->Prepare("QPSK", RandomQpskSymbols(200, 3), 800, 2400);
  DemodState& s = engine_->MutableState();
  EXPECT_FALSE(engine_->SearchFailed());
  engine_->EvaluateTimingCriterion(101, s, 8.0, c);
  EXPECT_FALSE(engine_->SearchFailed());
  engine_->EvaluateTimingCriterion(105, s, 8.0, c);
  EXPECT_TRUE(engine_->SearchFailed());
  EXPECT_EQ(LogText(), "ERROR: ERROR, wrong sd_type\n");
  std::vector<double> phases(c, 0.0);
  std::vector<int> rings(c, 0);
  engine_->EvaluateCarrierCriterion(3, s, phases.data(), rings.data(), 1, c, 0.0);
  EXPECT_EQ(LogText(), "ERROR: ERROR, wrong ed_type\n");
}

TEST_F(EstimationStagesTest, TimingCriteriaAreSmallestOnTheSymbolInstants) {
  // Symbols shaped with raised-cosine pulses: only at the instants (offset
  // 0 in each symbol) do the values sit on the constellation.
  const std::vector<Complex> symbols = RandomQpskSymbols(300, 5);
  const std::vector<Complex> levels = [] {
    std::vector<Complex> v = RandomQpskSymbols(300, 9);
    for (Complex& a : v) a = a.real() > 0 ? 1.0 : 0.2;
    return v;
  }();
  const std::vector<Complex> antipodal = [] {
    std::vector<Complex> v = RandomQpskSymbols(300, 9);
    for (Complex& a : v) a = a.real() > 0 ? 1.0 : -1.0;
    return v;
  }();
  const struct {
    const char* modulation;
    const std::vector<Complex>* symbols;
    int sd;
  } cases[] = {{"QPSK", &symbols, 101}, {"QPSK", &symbols, 103}, {"ASK", &levels, 100}, {"BPSK", &antipodal, 101}};
  for (const auto& c : cases) {
    std::vector<Complex> signal(300 * 16);
    for (int k = 0; k < 300 * 16; ++k)
      for (int j = std::max(0, k / 16 - 10); j < std::min(300, k / 16 + 10); ++j)
        signal[k] += (*c.symbols)[j] * RaisedCosine(k / 16.0 - j);
    const int count = engine_->PrepareSignal(c.modulation, signal, 800, 4000);
    ASSERT_GT(count, 100);
    DemodState& s = engine_->MutableState();
    // rangeStart 800 is a symbol instant.
    const double onInstant = engine_->EvaluateTimingCriterion(c.sd, s, 0.0, count);
    for (const double t : {4.0, 8.0, 12.0})
      EXPECT_LT(onInstant, engine_->EvaluateTimingCriterion(c.sd, s, t, count)) << c.modulation << " " << c.sd << " " << t;
  }
}

TEST_F(EstimationStagesTest, ClusterHistogramAndSortHelpers) {
  double lower = 0.0, upper = 0.0;
  const double levels[] = {0.2, 1.0, 0.25, 0.95, 0.15};
  EstimationProbe::TwoLevelMeans(levels, 5, &lower, &upper);
  EXPECT_DOUBLE_EQ(lower, 0.2);
  EXPECT_DOUBLE_EQ(upper, 0.975);
  const double single[] = {0.5, 0.5};
  EstimationProbe::TwoLevelMeans(single, 2, &lower, &upper);
  EXPECT_EQ(lower, 0.5);
  EXPECT_EQ(upper, 0.5);

  // Values around 0.3 of a period of 1, and around the wrap-around point.
  const double near[] = {0.29, 0.3, 0.31, 0.3};
  EXPECT_NEAR(EstimationProbe::PhaseHistogramPeak(near, 4, 1.0), 0.3, 1.0 / 64);
  const double wrapped[] = {0.99, 0.0, 0.01, 0.98};
  EXPECT_NEAR(EstimationProbe::PhaseHistogramPeak(wrapped, 4, 1.0), 0.0, 1.0 / 64);
  const double late[] = {0.8, 0.8};
  EXPECT_NEAR(EstimationProbe::PhaseHistogramPeak(late, 2, 1.0), -0.2, 1.0 / 64) << "upper half is negative";

  // Tight clusters spread less than scattered values.
  std::vector<double> tight, scattered;
  std::mt19937 random(4);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (int k = 0; k < 200; ++k) {
    tight.push_back(0.25 * (k % 4) + 0.001 * uniform(random));
    scattered.push_back(uniform(random));
  }
  EXPECT_LT(engine_->ClusterSpread(tight.data(), 200, 1.0), engine_->ClusterSpread(scattered.data(), 200, 1.0) / 10);

  std::vector<double> values = scattered;
  std::vector<int> index(200);
  for (int k = 0; k < 200; ++k) index[k] = k;
  ASSERT_TRUE(engine_->SortAscending(values.data(), index.data(), 200, 0.0, 1.0));
  for (int k = 0; k < 200; ++k) {
    EXPECT_EQ(values[k], scattered[index[k]]);
    if (k > 0) {
      EXPECT_LE(values[k - 1], values[k]);
    }
  }
  ASSERT_TRUE(engine_->SortDescending(values.data(), index.data(), 200, 0.0, 1.0));
  EXPECT_GE(values[0], values[199]);
  EXPECT_EQ(values[0], scattered[index[0]]);
  std::vector<long long> integers = {9, -3, 400000, 7, 7, 0, 1LL << 40};
  ASSERT_TRUE(engine_->SortIntegers(integers.data(), 7));
  EXPECT_EQ(integers, (std::vector<long long>{-3, 0, 7, 7, 9, 400000, 1LL << 40}));
  EXPECT_EQ(engine_->Arena().BlockCount(), 0);
}

// The cluster spread equals its straightforward form (both sorts, running
// sums in double) on the values the searches give it: uniform, tight
// clusters with outliers, centred on zero, reaching past the period (a
// negative closing gap), and short inputs.
TEST_F(EstimationStagesTest, ClusterSpreadMatchesSortedRunningSums) {
  auto straightforward = [](std::vector<double> values, double period) {
    std::vector<long long> steps(values.size());
    for (size_t k = 0; k < values.size(); ++k) steps[k] = static_cast<long long>(values[k] * 262144.0);
    return StraightforwardSpreadOfSteps(steps, period);
  };
  std::mt19937 random(31);
  auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  struct Case {
    const char* name;
    int n;
    double period;
    std::function<double(int)> value;
  };
  const Case cases[] = {
      {"uniform", 4000, kPi / 2.0, [&](int) { return uniform(0.0, kPi / 2.0); }},
      {"centred", 4096, kPi / 2.0, [&](int) { return uniform(-kPi / 4.0, kPi / 4.0); }},
      {"clusters and outliers", 4000, 1.0,
       [&](int k) { return k % 300 == 0 ? uniform(0.0, 1.0) : 0.25 * (k % 4) + uniform(0.0, 1e-4); }},
      {"one tight cluster", 3000, kPi, [&](int) { return 1.0 + uniform(0.0, 1e-3); }},
      {"past the period", 2000, 0.5, [&](int) { return uniform(0.0, 0.8); }},
      {"short", 5, 1.0, [&](int) { return uniform(0.0, 1.0); }},
      {"wide", 20000, 2.0 * kPi, [&](int) { return uniform(0.0, 2.0 * kPi); }},
  };
  for (const Case& c : cases) {
    std::vector<double> values(c.n);
    for (int k = 0; k < c.n; ++k) values[k] = c.value(k);
    EXPECT_EQ(engine_->ClusterSpread(values.data(), c.n, c.period), straightforward(values, c.period)) << c.name;
  }
  EXPECT_EQ(engine_->Arena().BlockCount(), 0);
}

// The histogram peak equals the kernel added per value around each value's
// bin, for values inside and outside [0, period) and of either sign.
TEST(PhaseHistogramPeakTest, MatchesKernelAddedPerValue) {
  auto straightforward = [](const std::vector<double>& values, double period) {
    int bins[64] = {};
    const double width = period / 64;
    for (const double v : values) {
      const int centre = ((static_cast<int>(v / width + 0.5) % 64) + 64) % 64;
      for (int j = -15; j <= 15; ++j) bins[((centre + j) % 64 + 64) % 64] += 16 - std::abs(j);
    }
    const int peak = static_cast<int>(std::max_element(bins, bins + 64) - bins);
    return (peak >= 32 ? peak - 64 : peak) * width;
  };
  std::mt19937 random(23);
  for (int trial = 0; trial < 200; ++trial) {
    const double period = trial % 2 == 0 ? kPi / 2.0 : 1.0;
    const int n = 1 + trial * 7 % 300;
    const double centre = std::uniform_real_distribution<double>(-period, 2.0 * period)(random);
    const double spread = trial % 3 == 0 ? period : period / 20.0;
    std::normal_distribution<double> around(centre, spread);
    std::vector<double> values(n);
    for (double& v : values) v = around(random);
    EXPECT_EQ(EstimationProbe::PhaseHistogramPeak(values.data(), n, period), straightforward(values, period))
        << "trial " << trial;
  }
}

TEST_F(EstimationStagesTest, DriftOfThePhaseSteps) {
  std::mt19937 random(6);
  std::uniform_int_distribution<int> pick(-1, 2);
  const struct {
    const char* modulation;
    double grid;   // the steps' spacing
    double drift;  // added to every step
    double tolerance;
  } cases[] = {{"QPSK", kPi / 2, 0.05, 0.02}, {"8PSK", kPi / 4, -0.03, 0.02}, {"GMSK", kPi, 0.1, 1e-9}};
  for (const auto& c : cases) {
    engine_->SetModulationType(c.modulation);
    DemodState& s = engine_->MutableState();
    s.flags = s.modulation->classFlags;
    std::vector<double> steps(400);
    for (double& v : steps) {
      // GMSK: +-pi/2 per symbol.
      v = (s.flags & MOD_GMSK) != 0 ? (pick(random) % 2 == 0 ? kPi / 2 : -kPi / 2) : c.grid * pick(random);
      v += c.drift;
    }
    // Steps alone tell the drift only up to their spacing.
    const double found = engine_->EstimateDriftFromPhase(s, steps.data(), 400) - c.drift;
    EXPECT_NEAR(found - c.grid * std::round(found / c.grid), 0.0, c.tolerance) << c.modulation;
  }
  // Two-level rows that are not PSK: the middle of the range.
  engine_->SetModulationType("FSK");
  DemodState& s = engine_->MutableState();
  s.flags = s.modulation->classFlags;
  const double fsk[] = {-0.5, 0.7, 0.1};
  EXPECT_DOUBLE_EQ(engine_->EstimateDriftFromPhase(s, fsk, 3), 0.1);
  EXPECT_EQ(engine_->Arena().BlockCount(), 0);
}

TEST_F(EstimationStagesTest, FskCarrierAndDeviation) {
  // 2-FSK at 16 working samples per symbol: +-0.2 radians per sample around
  // a carrier of 0.01.
  const double carrier = 0.01, deviation = 0.2;
  std::mt19937 random(8);
  std::vector<Complex> signal(300 * 16);
  double phase = 0.0;
  int sign = 1;
  for (size_t k = 0; k < signal.size(); ++k) {
    if (k % 16 == 0) sign = random() % 2 == 0 ? 1 : -1;
    phase += carrier + sign * deviation;
    signal[k] = std::polar(1.0, phase);
  }
  const int c = engine_->PrepareSignal("FSK", signal, 800, 4000);
  ASSERT_GT(c, 100);
  DemodState& s = engine_->MutableState();
  s.samplingInterval = 1e-6;
  EXPECT_NEAR(engine_->EstimateFskFrequency(s, 8.0, 1.0, c), carrier * 16.0, 1e-9) << "radians per symbol";
  EXPECT_NEAR(s.deviation, deviation / (2.0 * kPi * 1e-6), 1e-3) << "Hz";
}

TEST_F(EstimationStagesTest, MskCarrierFromThePhaseTrellis) {
  // MSK at 16 working samples per symbol: the phase turns by +-pi/2 over
  // each symbol, plus a carrier of 0.15 radians per symbol.
  const double carrier = 0.15;
  std::mt19937 random(12);
  std::vector<Complex> signal(300 * 16);
  double phase = 0.0;
  int sign = 1;
  for (size_t k = 0; k < signal.size(); ++k) {
    if (k % 16 == 0) sign = random() % 2 == 0 ? 1 : -1;
    phase += (sign * kPi / 2 + carrier) / 16.0;
    signal[k] = std::polar(1.0, phase);
  }
  const int c = engine_->PrepareSignal("GMSK", signal, 800, 4000);
  ASSERT_GT(c, 100);
  DemodState& s = engine_->MutableState();
  const double coarse = engine_->CoarseGmskFrequency(s, 0.0, c);
  EXPECT_NEAR(coarse, carrier, 0.01);
  // The trellis criterion (ed 1) is smallest at the carrier.
  EstimationProbe::CarrierSearch search;
  search.frequency = coarse;
  search.span = 0.1 * c;
  search.steps = 64;
  engine_->MarkBusy();
  engine_->SearchFrequency(s, search, 0.0, 1, c);
  EXPECT_NEAR(search.frequency, carrier, 2e-3);
}

TEST_F(EstimationStagesTest, CoarsePreSearchFindsALargeCarrierOffset) {
  DemodState& s = engine_->MutableState();
  engine_->SetModulationType("QPSK");
  s.flags = s.modulation->classFlags;
  s.samplesPerSymbol = 4.0;
  // Raised-cosine QPSK at 4 samples per symbol, 0.3 radians per symbol off.
  const int n = 4096;
  const std::vector<Complex> shaped = ShapeRaisedCosine(RandomQpskSymbols(n / 4, 8), 4);
  std::vector<double> i(n), q(n), noiseI(n), noiseQ(n);
  std::mt19937 random(2);
  std::normal_distribution<double> gauss;
  for (int p = 0; p < n; ++p) {
    const Complex x = shaped[p] * std::polar(1.0, 0.3 * p / 4.0);
    i[p] = x.real();
    q[p] = x.imag();
    noiseI[p] = gauss(random);
    noiseQ[p] = gauss(random);
  }
  // The band is wider than the window that finds it (1.35 against 1 symbol
  // rate): its position is known to a few bins.
  const double bin = 2.0 * kPi / 4096 * 4.0;  // radians per symbol
  EXPECT_NEAR(engine_->EstimateCoarseFrequency(s, i.data(), q.data(), n), 0.3, 4.0 * bin);
  EXPECT_EQ(engine_->EstimateCoarseFrequency(s, i.data(), q.data(), 255), 0.0) << "too short";
  EXPECT_EQ(engine_->EstimateCoarseFrequency(s, noiseI.data(), noiseQ.data(), n), 0.0) << "no band above the noise";
  engine_->SetMaximumFrequencyError(0.0);
  EXPECT_EQ(engine_->EstimateCoarseFrequency(s, i.data(), q.data(), n), 0.0) << "no frequency search";
}

}  // namespace
}  // namespace Sorrel::estimation_stages_test

namespace Sorrel::estimation_stages_test {
namespace {

// The integer sort gives std::sort's order for every range it takes in
// another way: empty and single inputs, all equal, ties, one digit, two
// digits (negative values too) and wide ranges up to the whole type, for
// many and for few values.
TEST_F(EstimationStagesTest, SortIntegersMatchesStdSort) {
  std::mt19937_64 random(8);
  auto uniform = [&](long long low, long long high) {
    return std::uniform_int_distribution<long long>(low, high)(random);
  };
  const struct {
    const char* name;
    int n;
    std::function<long long(int)> value;
  } cases[] = {
      {"empty", 0, [&](int) { return 0LL; }},
      {"one", 1, [&](int) { return -5LL; }},
      {"all equal", 300, [&](int) { return 123456789LL; }},
      {"ties in a narrow range", 4000, [&](int) { return uniform(-20, 20); }},
      {"one digit", 4000, [&](int) { return uniform(1000, 3047); }},
      {"two digits, centred", 4000, [&](int) { return uniform(-205887, 205887); }},
      {"two digits, clusters", 4000, [&](int k) { return (k % 4) * 100000 + uniform(0, 50); }},
      {"wide", 3000, [&](int) { return uniform(-(1LL << 40), 1LL << 40); }},
      {"few, one narrow digit", 100, [&](int) { return uniform(-30, 30); }},
      {"few, two narrow digits", 63, [&](int) { return uniform(-2000, 2000); }},
      {"few, many narrow digits", 127, [&](int) { return uniform(-205887, 205887); }},
      {"few, whole type", 90, [&](int k) { return k % 2 == 0 ? uniform(LLONG_MIN, LLONG_MAX) : -7LL; }},
      {"a handful, descending with ties", 16, [&](int k) { return 1000LL - 100 * (k / 2); }},
      {"a handful, whole type", 24, [&](int k) { return k % 5 == 0 ? LLONG_MIN : uniform(LLONG_MIN, LLONG_MAX); }},
      {"just over a handful", 25, [&](int) { return uniform(-205887, 205887); }},
      {"two", 2, [&](int k) { return 9LL - k; }},
      {"whole type", 500, [&](int k) {
         return k % 3 == 0 ? LLONG_MIN : k % 3 == 1 ? LLONG_MAX : uniform(LLONG_MIN, LLONG_MAX);
       }},
  };
  for (const auto& c : cases) {
    std::vector<long long> values(c.n);
    for (int k = 0; k < c.n; ++k) values[k] = c.value(k);
    std::vector<long long> expected = values;
    std::sort(expected.begin(), expected.end());
    ASSERT_TRUE(engine_->SortIntegers(values.data(), c.n)) << c.name;
    EXPECT_EQ(values, expected) << c.name;
  }
  EXPECT_EQ(engine_->Arena().BlockCount(), 0);
}

// The reductions through the inverse period (alone and in pairs) and by
// comparison give the division's value for every input: ordinary values, values a rounding away
// from multiples of the period (one and two periods too), negative zero,
// and values too large for the product.
TEST(ReducedPhaseTest, ShortcutsGiveTheDivisionsValue) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> uniform(-3000.0, 3000.0);
  for (const double period : {kPi / 2.0, kPi / 4.0, 2.0 * kPi / 3.0, kPi}) {
    const double inverse = 1.0 / period;
    std::vector<double> values;
    for (int k = 0; k < 20000; ++k) values.push_back(uniform(random));
    for (int m = -2000; m <= 2000; m += 7) {
      double v = m * period;
      for (int j = 0; j < 3; ++j) v = std::nextafter(v, -1e300);
      for (int j = 0; j < 7; ++j, v = std::nextafter(v, 1e300)) values.push_back(v);
    }
    for (double v = 0.0; v < 2.0 * period; v += period / 1000.0) values.push_back(v);
    for (const double v : {0.0, -0.0, 1e6 * period, -3e7 * period, 1e300})
      values.push_back(v);
    for (const double v : {period, 2.0 * period, -period})
      for (int j = -3; j <= 3; ++j) values.push_back(v + j * std::nextafter(period, 1e300) * 0x1p-52);
    for (size_t k = 0; k + 1 < values.size(); ++k) {
      // In pairs: each element as alone.
      const PhasePair pair = ReducedPhase(PhasePair{values[k], values[k + 1]}, period, inverse);
      ASSERT_EQ(pair[0], ReducedPhase(values[k], period)) << values[k] << " " << period;
      ASSERT_EQ(pair[1], ReducedPhase(values[k + 1], period)) << values[k + 1] << " " << period;
      const PhasePair once = ReducedPhaseBelowTwoPeriods(PhasePair{values[k], values[k + 1]}, period);
      for (int j = 0; j < 2; ++j) {
        ASSERT_EQ(std::signbit(once[j]), std::signbit(ReducedPhase(values[k + j], period))) << values[k + j];
        ASSERT_EQ(once[j], ReducedPhase(values[k + j], period)) << values[k + j] << " " << period;
      }
    }
    for (const double v : values) {
      ASSERT_EQ(ReducedPhase(v, period, inverse), ReducedPhase(v, period)) << v << " " << period;
      // Bit for bit, also the sign of a zero.
      const double once = ReducedPhaseBelowTwoPeriods(v, period), divided = ReducedPhase(v, period);
      ASSERT_EQ(std::signbit(once), std::signbit(divided)) << v << " " << period;
      ASSERT_EQ(once, divided) << v << " " << period;
    }
  }
}

// The phase-grid criterion is the cluster spread of the phases less the
// carrier, turned by half a step and reduced into one step (the floor of
// the quotient by division), less half a step: on ordinary phases, on
// phases at whole multiples of the step (fractions at the edge), on phases
// beyond a million steps, and on counts odd and even.
TEST_F(EstimationStagesTest, PhaseGridCriterionIsTheSpreadOfReducedPhases) {
  const int c = engine_->Prepare("QPSK", RandomQpskSymbols(200, 9), 800, 2400);
  ASSERT_GT(c, 16);
  DemodState& s = engine_->MutableState();
  const double step = kPi / 2.0;
  std::mt19937 random(53);
  std::uniform_real_distribution<double> uniform(-20.0, 20.0);
  const struct {
    const char* name;
    int n;
    double frequency;
    std::function<double(int)> phase;
  } cases[] = {
      {"ordinary", 4096, 0.0123, [&](int) { return uniform(random); }},
      {"odd count", 1001, -0.031, [&](int) { return uniform(random); }},
      {"whole steps", 2048, 0.0, [&](int k) { return step * (k % 9) - step / 2.0; }},
      {"some whole steps", 513, 0.0, [&](int k) { return k % 3 == 0 ? step * (k % 7) - step / 2.0 : uniform(random); }},
      {"beyond a million steps", 600, 0.002, [&](int k) { return (k % 2 == 0 ? 3e6 : 1.0) + uniform(random); }},
  };
  for (const auto& t : cases) {
    std::vector<double> phases(t.n);
    std::vector<long long> steps(t.n);
    for (int k = 0; k < t.n; ++k) {
      phases[k] = t.phase(k);
      const double turned = phases[k] - k * t.frequency + step / 2.0;
      double r = turned - step * std::floor(turned / step);
      if (r >= step || r < 0.0) r = 0.0;
      steps[k] = static_cast<long long>((r - step / 2.0) * 262144.0);
    }
    std::vector<int> rings(t.n, 0);
    EXPECT_EQ(engine_->EvaluateCarrierCriterion(2, s, phases.data(), rings.data(), 1, t.n, t.frequency),
              StraightforwardSpreadOfSteps(steps, step))
        << t.name;
  }
  EXPECT_FALSE(engine_->SearchFailed());
  EXPECT_EQ(engine_->Arena().BlockCount(), 0);
}

// Every second value bounds the cluster spread of all from below: never
// surely above the spread of all values itself, also where the bound is
// exact (each value twice: half the gaps are zero, the others those of the
// half); far below the spread of scattered values it rules them out; fewer
// than 16 values in the half are never asked for.
TEST_F(EstimationStagesTest, HalfOfTheValuesBoundTheClusterSpreadFromBelow) {
  std::mt19937 random(47);
  auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  const double period = kPi / 2.0;
  struct Case {
    const char* name;
    int n;
    std::function<double(int, const std::vector<double>&)> value;
  };
  const Case cases[] = {
      {"uniform", 4096, [&](int, const std::vector<double>&) { return uniform(0.0, period); }},
      {"each value twice", 4096,
       [&](int k, const std::vector<double>& v) { return k % 2 == 1 ? v[k - 1] : uniform(0.0, period); }},
      {"tight cluster and outliers", 4095,
       [&](int k, const std::vector<double>&) { return k % 97 == 0 ? uniform(0.0, period) : 0.7 + uniform(0.0, 1e-4); }},
      {"two clusters", 513, [&](int k, const std::vector<double>&) { return 0.4 * (k % 2) + uniform(0.0, 1e-3); }},
  };
  for (const Case& c : cases) {
    std::vector<double> values(c.n);
    for (int k = 0; k < c.n; ++k) values[k] = c.value(k, values);
    const double all = engine_->ClusterSpread(values.data(), c.n, period);
    int asked = 0;
    auto spreadOfEvery = [&](int stride) {
      ++asked;
      std::vector<double> subset;
      for (int k = 0; k < c.n; k += stride) subset.push_back(values[k]);
      return engine_->ClusterSpread(subset.data(), static_cast<int>(subset.size()), period);
    };
    EXPECT_FALSE(fsp::fspClusterMetricSurelyAbove(c.n, all, spreadOfEvery, {2})) << c.name;
    EXPECT_EQ(asked, 1) << c.name;
  }
  std::vector<double> scattered(4096);
  for (double& v : scattered) v = uniform(0.0, period);
  auto scatteredHalf = [&](int stride) {
    std::vector<double> subset;
    for (size_t k = 0; k < scattered.size(); k += stride) subset.push_back(scattered[k]);
    return engine_->ClusterSpread(subset.data(), static_cast<int>(subset.size()), period);
  };
  const double all = engine_->ClusterSpread(scattered.data(), 4096, period);
  EXPECT_TRUE(fsp::fspClusterMetricSurelyAbove(4096, all / 4.0, scatteredHalf, {2}));
  EXPECT_FALSE(fsp::fspClusterMetricSurelyAbove(4096, all, [](int) { return -1.0; }, {2})) << "a metric that cannot be computed";
  int asked = 0;
  EXPECT_FALSE(fsp::fspClusterMetricSurelyAbove(30, 0.0, [&](int) { return ++asked, 1.0; }, {2}));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(engine_->Arena().BlockCount(), 0);
}

// The carrier search passes over candidates whose lower bound is above the
// best; its choice stays that of every candidate evaluated in its order
// (the first strictly smallest), on clean and noisy, ordinary and rotating
// rows, with coarse and fine spans.
TEST_F(EstimationStagesTest, CarrierSearchChoosesAsEveryCandidateEvaluated) {
  std::mt19937 random(21);
  std::normal_distribution<double> gauss;
  const struct {
    const char* modulation;
    double noise;
    double span;  // total drift over the symbols
    int steps;
  } cases[] = {{"QPSK", 0.0, 100 * kPi / 4, 400}, {"QPSK", 0.05, 100 * kPi / 4, 400},
               {"QPSK", 0.05, kPi / 8, 50},        {"8PSK", 0.02, 50 * kPi / 8, 200},
               {"1/4PI_QPSK", 0.03, 50 * kPi / 4, 200}, {"BPSK", 0.2, kPi / 4, 32}};
  for (const auto& c : cases) {
    const bool rotating = std::string(c.modulation) == "1/4PI_QPSK";
    const int order = std::string(c.modulation) == "8PSK" ? 8 : std::string(c.modulation) == "BPSK" ? 2 : 4;
    const double carrier = 0.0123;  // radians per symbol
    std::vector<Complex> signal(1500 * 16);
    double turn = 0.0;
    for (size_t k = 0; k < signal.size(); ++k) {
      if (k % 16 == 0) turn += (rotating ? kPi / 4 : 0.0) + 2 * kPi / order * static_cast<int>(random() % order);
      signal[k] = std::polar(1.0, turn + carrier * k / 16.0) + Complex(gauss(random), gauss(random)) * c.noise;
    }
    const int count = engine_->PrepareSignal(c.modulation, signal, 800, 22400);
    ASSERT_GT(count, 1000) << c.modulation;
    DemodState& s = engine_->MutableState();
    std::vector<double> phases(count);
    const int n = engine_->SamplePhaseAtSymbols(s, 8.0, phases.data(), count);
    std::vector<int> rings(n, 0);
    const int half = c.steps / 2;
    const double step = c.span / half / (n - 1);
    // The carrier is a candidate some way from the start.
    const double f0 = carrier + (half / 5) * step;
    double expected = f0;
    double least = engine_->EvaluateCarrierCriterion(2, s, phases.data(), rings.data(), 1, n, f0);
    for (int k = 1; k <= half; ++k)
      for (const double f : {f0 - k * step, f0 + k * step}) {
        const double v = engine_->EvaluateCarrierCriterion(2, s, phases.data(), rings.data(), 1, n, f);
        if (v < least) {
          least = v;
          expected = f;
        }
      }
    EstimationProbe::CarrierSearch search;
    search.frequency = f0;
    search.span = c.span;
    search.steps = c.steps;
    engine_->MarkBusy();
    EXPECT_EQ(engine_->SearchFrequency(s, search, 8.0, 2, count), least) << c.modulation << " " << c.noise;
    EXPECT_EQ(search.frequency, expected) << c.modulation << " " << c.noise;
    EXPECT_NEAR(search.frequency, carrier, step / 2) << c.modulation << " " << c.noise;
  }
  EXPECT_EQ(engine_->Arena().BlockCount(), 0);
}

// The timing search samples its candidates in groups; its choice and value
// stay those of each candidate's criterion taken on its own, also where
// the later candidates run out of symbols before the range end.
TEST_F(EstimationStagesTest, TimingSearchChoosesAsEachCandidateEvaluated) {
  const std::vector<Complex> symbols = RandomQpskSymbols(400, 13);
  std::vector<Complex> signal(400 * 16);
  for (int k = 0; k < 400 * 16; ++k)
    for (int j = std::max(0, k / 16 - 10); j < std::min(400, k / 16 + 10); ++j)
      signal[k] += symbols[j] * RaisedCosine((k - 5.0) / 16.0 - j);
  const struct {
    const char* modulation;
    int sd;
  } cases[] = {{"QPSK", 101}, {"QPSK", 103}, {"QPSK", 104}, {"GMSK", 103}, {"1/4PI_QPSK", 103}};
  for (const auto& [modulation, sd] : cases) {
    const int count = engine_->PrepareSignal(modulation, signal, 800, 5000);
    ASSERT_GT(count, 200);
    DemodState& s = engine_->MutableState();
    // One symbol more than the range holds: late instants take one fewer.
    const int c = count + 1;
    for (const int smoothing : {0, 3, 5}) {
      EstimationProbe::TimingSearch search{8.0, 16.0, 37, 0.0};
      int n = search.steps;
      const double first = search.centre - search.span / 2.0, step = search.span / n;
      double t = first;
      if (smoothing >= 2) {
        t = first - (smoothing / 2) * step;
        if (t < 0.0) t += 16.0;
        n += smoothing;
      }
      std::vector<double> values;
      for (int k = 0; k <= n; ++k, t = t + step >= 16.0 ? t + step - 16.0 : t + step)
        values.push_back(engine_->EvaluateTimingCriterion(sd, s, t, c));
      if (smoothing > 1) {
        for (int k = 0; k <= n - smoothing; ++k)
          values[k] = std::accumulate(values.begin() + k, values.begin() + k + smoothing, 0.0);
        n -= smoothing;
      }
      const int best = static_cast<int>(std::min_element(values.begin(), values.begin() + n + 1) - values.begin());
      engine_->MarkBusy();
      EXPECT_EQ(engine_->SearchTiming(s, search, sd, c, smoothing), values[best]) << modulation << sd << " " << smoothing;
      EXPECT_EQ(search.centre, first + best * step) << modulation << sd << " " << smoothing;
    }
  }
  EXPECT_EQ(engine_->Arena().BlockCount(), 0);
}

}  // namespace
}  // namespace Sorrel::estimation_stages_test
