#include "demod_signals.h"
#include "gpdemod_test_access.h"
#include "sorrel/GPDemodInterface.h"
#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

namespace Sorrel {
namespace {

using Access = GPDemodTestAccess;
constexpr double kPi = std::numbers::pi;

VecCplx32 Block(const std::vector<std::complex<double>>& samples) { return ToCplx32(samples); }

VecCplx32 Zeros(int n) {
  VecCplx32 v;
  v.Create(n);
  v.SetZero();
  return v;
}

class InterfaceAnalysis : public SharedInterfaceTest {
 protected:
  // QPSK at 4 samples per symbol, raised-cosine pulses, analysed away from
  // the block's edges.
  void ConfigureQpsk(int n) {
    g_->SetModulationType(GP_QPSK);
    g_->SetSamplingInterval(1e-6);
    g_->SetSymbolRate(250000.0);
    g_->SetAnalysisWindow(200, n - 400);
  }
};

TEST_F(InterfaceAnalysis, BlockAndWindowChecksInBothForms) {
  ConfigureQpsk(4096);
  GPDemodResults r;
  const VecCplx32 tooLong = Zeros(81921);
  g_->SetAnalysisWindow(0, 0);
  EXPECT_EQ(g_->AnalyzeIQData(r, tooLong), SORREL_IQ_RECORD_TOO_LONG);
  EXPECT_EQ(g_->AnalyzeIQData(tooLong, r), RETURN_STATE_BAD_INPUT);
  const VecCplx32 shortBlock = Zeros(1200);
  g_->SetAnalysisWindow(256, 1036);
  EXPECT_EQ(g_->AnalyzeIQData(r, shortBlock), SORREL_IQ_RECORD_TOO_SHORT);
  EXPECT_EQ(g_->AnalyzeIQData(shortBlock, r), RETURN_STATE_BAD_INPUT);
  // An early return keeps the window for the next call.
  EXPECT_EQ(Access::AnalysisStart(*g_), 256);
  EXPECT_EQ(Access::AnalysisLen(*g_), 1036);
}

TEST_F(InterfaceAnalysis, EngineFailureIsAnIqProcessingError) {
  ConfigureQpsk(4096);
  GPDemodResults r;
  try {
    g_->AnalyzeIQData(Zeros(4096), r);  // no signal
    ADD_FAILURE() << "accepted a block of zeros";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_IQ_PROCESSING_ERROR);
    EXPECT_STREQ(e.sourceFile, "SorrelCore/src/analysis/gpdemod/GPDemodInterface");
  }
}

TEST_F(InterfaceAnalysis, QpskWithKnownIqImpairmentsAndSyncWord) {
  constexpr int kSymbols = 1024;
  const auto symbols = RandomQpskSymbols(kSymbols, 5);
  auto samples = ShapeRaisedCosine(symbols, 4);
  // I/Q distortion: the I column (cos h, sin h), the Q column g (sin h, cos h)
  // with h half the quadrature error: 0.8 dB and 2 degrees.
  const double gainDb = 0.8, quadratureDeg = 2.0;
  const double g = std::pow(10.0, gainDb / 20.0), h = quadratureDeg * kPi / 360.0;
  for (auto& x : samples) {
    const double i = x.real(), q = x.imag();
    x = {i * std::cos(h) + g * q * std::sin(h), i * std::sin(h) + g * q * std::cos(h)};
    x *= std::polar(1.0, 0.3);
  }
  const int n = static_cast<int>(samples.size());
  ConfigureQpsk(n);
  GPDemodResults r;
  ASSERT_EQ(g_->AnalyzeIQData(r, Block(samples)), 0);
  ASSERT_GT(r.dataLength, 800);
  EXPECT_NEAR(r.iqGainImbalance, gainDb, 0.1);
  EXPECT_NEAR(std::abs(r.iqQuadratureError), quadratureDeg, 0.2);
  EXPECT_EQ(r.measSymbols.GetSize(), r.dataLength);
  EXPECT_EQ(r.symbols.GetSize(), r.dataLength);
  EXPECT_EQ(r.measTrace.GetSize(), (r.dataLength - 1) * 4 + 1);
  // Completed: the window and the correction length are reset.
  EXPECT_EQ(Access::AnalysisLen(*g_), 0);

  // The decoded stream holds the sent symbols (some turn of them); a word cut
  // from it is found where it was cut.
  VecInt16 word;
  word.Create(16);
  for (int k = 0; k < 16; ++k) word[k] = r.symbols[300 + k];
  g_->SetSyncWord(word);
  g_->SetAnalysisWindow(200, n - 400);
  GPDemodResults again;
  ASSERT_EQ(g_->AnalyzeIQData(Block(samples), again), RETURN_STATE_FINISHED);
  EXPECT_EQ(again.syncIndex, 300);
  EXPECT_EQ(again.syncPhase, 0.0f);
}

TEST_F(InterfaceAnalysis, CopyAnalysesLikeTheOriginalWithItsOwnEngine) {
  const auto samples = ShapeRaisedCosine(RandomQpskSymbols(512, 9), 4);
  const int n = static_cast<int>(samples.size());
  ConfigureQpsk(n);
  auto copy = std::make_unique<GPDemodInterface>(*g_);
  EXPECT_NE(&Access::Engine(*copy), &Access::Engine(*g_));
  GPDemodResults a, b;
  ASSERT_EQ(g_->AnalyzeIQData(a, Block(samples)), 0);
  ASSERT_EQ(copy->AnalyzeIQData(b, Block(samples)), 0);
  EXPECT_EQ(a.dataLength, b.dataLength);
  EXPECT_EQ(a.rmsEVM, b.rmsEVM);
  EXPECT_EQ(a.symbolOffset, b.symbolOffset);
}

}  // namespace
}  // namespace Sorrel
