/*
 * Checks the engine's modulation tables, parameter setters, static helpers and symbol arrays
 * without running an analysis. EngineProbe makes the internal copy and length operations callable,
 * and the fixture gives each test a newly constructed engine. The tests read values back through
 * getters or the engine's state, so they also show what a refused call leaves behind. Order
 * matters in places: a frequency error needs a symbol rate first, and the data length decides how
 * many symbols are stored and returned.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "demod_test_support.h"

namespace Sorrel {
namespace {

// Gives the tests the stages' internal operations.
class EngineProbe : public GPDemodEngine {
 public:
  using GPDemodEngine::CopyOrClear;
  using GPDemodEngine::SetDataLength;
  using GPDemodEngine::SetSymbolIQ;
};

class EngineParametersTest : public ::testing::Test {
 protected:
  std::unique_ptr<EngineProbe> engine_ = std::make_unique<EngineProbe>();
};

// Walks the modulation table up to its null name and the cross-QAM descriptors up to a grid size
// of 0, so both tables must keep their end rows.
TEST(ModulationTableTest, RowsAndCrossQamDescriptors) {
  int rows = 0;
  while (kModulationTable[rows].name != nullptr) ++rows;
  EXPECT_EQ(rows, 17);
  // Lookup is case-sensitive, and a null name finds nothing.
  EXPECT_EQ(FindModulation("qpsk"), nullptr);
  EXPECT_EQ(FindModulation(nullptr), nullptr);
  const ModulationTableRow* qam = FindModulation("QAM");
  const ModulationTableRow* qam16 = FindModulation("16QAM");
  ASSERT_NE(qam, nullptr);
  EXPECT_NE(qam, qam16);
  // Compares the bytes after the name, so the two rows may differ in name alone. This relies on
  // name being the first member with classFlags directly behind it.
  EXPECT_EQ(std::memcmp(&qam->classFlags, &qam16->classFlags, sizeof(*qam) - sizeof(qam->name)), 0);
  const ModulationTableRow* qam128 = FindModulation("128QAM");
  EXPECT_EQ(qam128->states, 108);
  EXPECT_EQ(qam128->levelsPerAxis, 6);
  EXPECT_DOUBLE_EQ(qam128->phaseStep, std::numbers::pi / 1600);
  EXPECT_DOUBLE_EQ(qam128->burstThreshold, 0.02);
  EXPECT_EQ(FindModulation("OQPSK")->ownAnalysis, 1);
  EXPECT_EQ(FindModulation("1/4PI_QPSK")->classFlags, 0x201);
  EXPECT_EQ(FindModulation("ASK")->levelsPerAxis, 2);

  // The missing points of every corner are not constellation points and
  // their candidates are: each candidate is a grid neighbour of the corner
  // block, never itself missing.
  int descriptors = 0;
  for (const CrossQamDescriptor* d = kCrossQamDescriptors; d->gridSize != 0; ++d, ++descriptors) {
    // The points of the four corners lie in one flat list, hence the factor 4 here and for the
    // candidates.
    const int missing = 4 * d->missingPerCorner;
    for (int c = 0; c < 4 * d->candidatesPerCorner; ++c) {
      const GridPoint p = d->candidates[c];
      EXPECT_TRUE(p.i >= 0 && p.i < d->gridSize && p.q >= 0 && p.q < d->gridSize);
      for (int m = 0; m < missing; ++m) EXPECT_FALSE(p.i == d->missing[m].i && p.q == d->missing[m].q);
    }
  }
  EXPECT_EQ(descriptors, 2);
  // The grid less its missing corner points must give the number of states: 6 × 6 - 4 = 32, and
  // below 12 × 12 - 16 = 128.
  EXPECT_EQ(kCrossQamDescriptors[0].gridSize * kCrossQamDescriptors[0].gridSize - 4, 32);
  EXPECT_EQ(kCrossQamDescriptors[1].gridSize * kCrossQamDescriptors[1].gridSize - 16, 128);
}

TEST_F(EngineParametersTest, ConstructedDefaults) {
  EXPECT_DOUBLE_EQ(engine_->GetMaximumFrequencyError(), 30000.0);
  EXPECT_FLOAT_EQ(engine_->detectionThreshold, 0.1f);
  EXPECT_FALSE(engine_->CorrectionActive());
  EXPECT_FALSE(engine_->IsBusy());
  EXPECT_EQ(engine_->State().modulation, nullptr);
  EXPECT_EQ(engine_->GetDataLength(), -1);  // no rate yet
  double value = 0;
  EXPECT_EQ(engine_->GetFrequencyError(&value), -1);
  EXPECT_EQ(engine_->GetSymbolOffset(&value), -1);
  EXPECT_EQ(engine_->RequestAbort(), -1);
  // The refused abort must not leave the engine marked as busy.
  EXPECT_FALSE(engine_->IsBusy());
}

TEST_F(EngineParametersTest, RejectedValuesLeaveTheOldOnes) {
  ASSERT_EQ(engine_->SetModulationType("8PSK"), 0);
  EXPECT_EQ(engine_->SetModulationType("qpsk"), -1);
  EXPECT_EQ(engine_->SetModulationType(nullptr), -1);
  EXPECT_STREQ(engine_->State().modulation->name, "8PSK");

  ASSERT_EQ(engine_->SetSamplingInterval(1e-6), 0);
  // NaN compares false with everything, so a plain "value <= 0" test would let it through; it has
  // to be refused like zero and negative values.
  for (double bad : {0.0, -1e-6, std::nan("")}) {
    EXPECT_EQ(engine_->SetSamplingInterval(bad), -1);
    EXPECT_EQ(engine_->SetSymbolRate(bad), -1);
  }
  EXPECT_DOUBLE_EQ(engine_->State().samplingInterval, 1e-6);
  EXPECT_DOUBLE_EQ(engine_->State().symbolPeriod, 0.0);
  // The frequency error needs the symbol rate.
  EXPECT_EQ(engine_->SetFrequencyError(100.0), -1);
  ASSERT_EQ(engine_->SetSymbolRate(25000.0), 0);
  EXPECT_DOUBLE_EQ(engine_->State().symbolPeriod, 4e-5);
  ASSERT_EQ(engine_->SetFrequencyError(100.0), 0);
  // The state keeps the frequency as radians per symbol: 100 Hz × 4e-5 s × 2π is about 0.0251.
  // That is why the symbol rate must be known first, and the getter converts back to Hz.
  EXPECT_DOUBLE_EQ(engine_->State().frequency, 100.0 * 4e-5 * 2 * std::numbers::pi);
  double hz = 0;
  ASSERT_EQ(engine_->GetFrequencyError(&hz), 0);
  EXPECT_NEAR(hz, 100.0, 1e-9);
}

TEST_F(EngineParametersTest, CorrectionTableNeedsBothArraysAndAKnownLength) {
  // 6.0206 dB everywhere halves the signal (10^(-6.0206/20) = 0.5).
  const std::vector<double> halve(64, 20.0 * std::log10(2.0)), flat(64, 0.0);
  ASSERT_EQ(engine_->SetCorrectionTable(halve.data(), flat.data(), 64), 0);
  // A different gain from the first table, so a wrongly accepted call would show: 1 dB would scale
  // the samples by about 0.891 instead of 0.5.
  const std::vector<double> oneDb(96, 1.0), zero(96, 0.0);
  const struct {
    const double* magnitude;
    const double* phase;
    int n;
  } refused[] = {{nullptr, flat.data(), 64}, {halve.data(), nullptr, 64}, {nullptr, nullptr, 64},
                 {oneDb.data(), zero.data(), 96}, {oneDb.data(), zero.data(), 63}};
  for (const auto& c : refused) EXPECT_EQ(engine_->SetCorrectionTable(c.magnitude, c.phase, c.n), -1) << c.n;
  EXPECT_TRUE(engine_->CorrectionActive());
  // The refused calls left the halving table in force.
  std::vector<double> i(1500, 1.0), q(1500, -2.0);
  // The table's gain is taken off the signal, so +6.02 dB turns 1 into 0.5 and -2 into -1. The
  // null reference arrays are accepted.
  EXPECT_EQ(engine_->CorrectAndResample(i.data(), q.data(), 5, 0, 1500, nullptr, nullptr), 0);
  for (int k = 0; k < 1500; ++k) {
    ASSERT_NEAR(i[k], 0.5, 1e-9) << k;
    ASSERT_NEAR(q[k], -1.0, 1e-9) << k;
  }
}

// These setters clamp and still return 0, unlike the rate and interval setters, which refuse. A
// length of zero or less becomes 0, 1 to 63 becomes 64, and anything above 81920 becomes 81920. A
// negative maximum frequency error becomes 0.
TEST_F(EngineParametersTest, AnalyzeLengthAndMaximumFrequencyErrorLimits) {
  const struct {
    int n;
    double stored;
  } cases[] = {{0, 0}, {-7, 0}, {1, 64}, {63, 64}, {64, 64}, {5000, 5000}, {81920, 81920}, {81921, 81920}};
  for (const auto& c : cases) {
    EXPECT_EQ(engine_->SetAnalyzeLength(c.n), 0);
    EXPECT_DOUBLE_EQ(engine_->GetAnalyzeLength(), c.stored) << c.n;
  }
  EXPECT_EQ(engine_->SetMaximumFrequencyError(-5), 0);
  EXPECT_DOUBLE_EQ(engine_->GetMaximumFrequencyError(), 0.0);
  EXPECT_EQ(engine_->SetMaximumFrequencyError(1234.5), 0);
  EXPECT_DOUBLE_EQ(engine_->GetMaximumFrequencyError(), 1234.5);
}

// For the known types both figures rest on one factor: bandwidth is rate × factor, and the maximum
// rate is 1 / (interval × factor). Root-Nyquist QPSK has 1 + 0.5 = 1.5, giving 1500 and about
// 666.7; offset QPSK doubles it to 3. The type value 16 stands for an unknown modulation, which
// gets a maximum rate of 0.
TEST_F(EngineParametersTest, StaticBandwidthRateAndSize) {
  const struct {
    GPModulationTypeTag type;
    FIRFilterTypeTag filter;
    float bandwidth;   // rate 1000, alpha 0.5
    double maxRate;    // interval 1e-3
  } cases[] = {
      {GP_QPSK, ROOT_NYQUIST, 1500.0f, 1.0 / 1.5e-3},
      {GP_QPSK, FILTER_NONE, 8000.0f, 125.0},
      {GP_OQPSK, ROOT_NYQUIST, 3000.0f, 1.0 / 3e-3},
      {GP_OQPSK, FILTER_NONE, 8000.0f, 125.0},
      {GP_MSK, FILTER_NONE, 6000.0f, 1.0 / 6e-3},
      {GP_MSK, GAUSSIAN, 6000.0f, 1.0 / 6e-3},
      {GP_GFSK, GAUSSIAN, 8000.0f, 125.0},
      {GP_4FSK, GAUSSIAN, 8000.0f, 125.0},
      {static_cast<GPModulationTypeTag>(16), ROOT_NYQUIST, 1000.0f, 0.0},
      {static_cast<GPModulationTypeTag>(16), FILTER_NONE, 8000.0f, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(GPDemodEngine::GetRecommendedBandwidth(c.type, 1000.0f, c.filter, 0.5f), c.bandwidth)
        << c.type << " " << c.filter;
    EXPECT_NEAR(GPDemodEngine::GetMaxSymbolRate(c.type, 1e-3, c.filter, 0.5f), c.maxRate, 1e-9)
        << c.type << " " << c.filter;
  }
  EXPECT_EQ(GPDemodEngine::GetDefaultAnalysisSize(GP_QPSK), 128);
  EXPECT_EQ(GPDemodEngine::GetDefaultAnalysisSize(GP_128QAM), 200);
  EXPECT_EQ(GPDemodEngine::GetDefaultAnalysisSize(GP_256QAM), 400);
  EXPECT_EQ(GPDemodEngine::GetDefaultAnalysisSize(static_cast<GPModulationTypeTag>(16)), 0);
}

TEST_F(EngineParametersTest, FilterPrechargeIsAtLeast256) {
  EXPECT_EQ(engine_->EstimateFilterPrecharge(), 256);  // nothing set
  engine_->SetSymbolRate(1024.0);
  // 1024 input samples per symbol against 16 working ones makes 64 input samples per working
  // sample, the 64 used below.
  engine_->SetSamplingInterval(1.0 / (1024.0 * 1024.0));  // ratio 16 working / 1024 input samples
  // base 1 + trunc(45 × 64) = 2881, one tap: ceil(64) → 2945.
  EXPECT_EQ(engine_->EstimateFilterPrecharge(), 2945);
  engine_->SetChannelFilter(LOW_PASS, 0.1f, 0.2f);
  // The channel filter's share is added on top of the unfiltered figure.
  EXPECT_EQ(engine_->EstimateFilterPrecharge(), 2945 + 201);
  // Taken out again so that the next figure shows the minimum of 256 and not the filter's share.
  engine_->SetChannelFilter(FILTER_NONE, 0, 0);
  engine_->SetSamplingInterval(1.0 / 1024.0);  // ratio 16: base 46, one tap → 47, raised to 256
  EXPECT_EQ(engine_->EstimateFilterPrecharge(), 256);
  engine_->SetMeasurementFilter(ROOT_NYQUIST, 0.35f);
  EXPECT_GE(engine_->EstimateFilterPrecharge(), 256);
}

TEST_F(EngineParametersTest, SymbolArraysAreBoundedByTheirCapacity) {
  // The buffers are 100 longer than the engine's capacity, so asking for too much stays within
  // them and an overrun shows as a changed -1.
  std::vector<double> values(kDemodInputLimit + 100, 1.5);
  // No data length has been set yet, so nothing is stored.
  EXPECT_EQ(engine_->SetSymbolIQ(values.data(), values.data(), values.data(), values.data()), 0);
  engine_->SetDataLength(3);
  EXPECT_EQ(engine_->SetSymbolIQ(values.data(), nullptr, values.data(), nullptr), 3);
  std::vector<double> out(kDemodInputLimit + 100, -1.0);
  std::vector<double> outQ(kDemodInputLimit + 100, -1.0);
  EXPECT_EQ(engine_->GetSymbolIQ(out.data(), outQ.data(), nullptr, nullptr, 0), 0);
  // The smaller of the requested count and the stored symbol count wins: 10 asked, 3 returned, and
  // out[3] keeps its -1.
  EXPECT_EQ(engine_->GetSymbolIQ(out.data(), outQ.data(), nullptr, nullptr, 10), 3);
  EXPECT_EQ(out[2], 1.5);
  EXPECT_EQ(outQ[2], 0.0);  // a null source zero-filled
  EXPECT_EQ(out[3], -1.0);

  // A data length past the capacity is cut to the capacity, both when storing and when reading.
  engine_->SetDataLength(kDemodInputLimit + 50);
  EXPECT_EQ(engine_->SetSymbolIQ(values.data(), values.data(), values.data(), values.data()), kDemodInputLimit);
  EXPECT_EQ(engine_->GetSymbolIQ(out.data(), nullptr, nullptr, nullptr, kDemodInputLimit + 100), kDemodInputLimit);
  EXPECT_EQ(out[kDemodInputLimit], -1.0);
  // Offset QPSK copies at most the symbol count too: what lies past it is
  // left over from an earlier analysis.
  engine_->SetModulationType("OQPSK");
  // The symbol arrays still hold 1.5 throughout from the full store above, so out[3] staying at -1
  // proves that the count limits the copy.
  engine_->SetDataLength(3);
  std::fill(out.begin(), out.end(), -1.0);
  EXPECT_EQ(engine_->GetSymbolIQ(out.data(), nullptr, nullptr, nullptr, 7), 3);
  EXPECT_EQ(out[2], 1.5);
  EXPECT_EQ(out[3], -1.0);
  engine_->SetDataLength(kDemodInputLimit + 50);
  EXPECT_EQ(engine_->GetSymbolIQ(out.data(), nullptr, nullptr, nullptr, kDemodInputLimit + 100), kDemodInputLimit);
}

}  // namespace
}  // namespace Sorrel
