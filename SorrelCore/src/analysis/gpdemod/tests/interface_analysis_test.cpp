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

namespace Sorrel::interface_analysis_test {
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

// Offset QPSK at 4 samples per symbol: each channel shaped with
// raised-cosine pulses, Q half a symbol behind I.
TEST_F(InterfaceAnalysis, OffsetQpskSymbolsAreTheSentOnes) {
  constexpr int kSymbols = 1024, kSps = 4;
  const auto symbols = RandomQpskSymbols(kSymbols, 17);
  std::vector<std::complex<double>> iPart(kSymbols), qPart(kSymbols);
  for (int k = 0; k < kSymbols; ++k) {
    iPart[k] = symbols[k].real();
    qPart[k] = symbols[k].imag();
  }
  const auto i = ShapeRaisedCosine(iPart, kSps), q = ShapeRaisedCosine(qPart, kSps);
  std::vector<std::complex<double>> samples(i.size());
  for (size_t p = 0; p < samples.size(); ++p)
    samples[p] = {i[p].real(), p >= kSps / 2 ? q[p - kSps / 2].real() : 0.0};
  const int n = static_cast<int>(samples.size());
  g_->SetModulationType(GP_OQPSK);
  g_->SetSamplingInterval(1e-6);
  g_->SetSymbolRate(250000.0);
  g_->SetAnalysisWindow(200, n - 400);
  GPDemodResults r;
  ASSERT_EQ(g_->AnalyzeIQData(r, Block(samples)), 0);
  ASSERT_GT(r.dataLength, 500);
  ASSERT_EQ(r.measSymbols.GetSize(), r.dataLength);
  // Each measured symbol decided by the signs of I and Q is the sent one, at
  // the best alignment and quarter turn.
  const auto sign = [](double x) { return x > 0 ? 1 : -1; };
  int fewest = r.dataLength;
  for (int turn = 0; turn < 4; ++turn) {
    const std::complex<double> rotation = std::polar(1.0, turn * kPi / 2);
    for (int offset = 0; offset + r.dataLength <= kSymbols; ++offset) {
      int mismatches = 0;
      for (int k = 0; k < r.dataLength && mismatches < fewest; ++k) {
        const std::complex<double> m =
            std::complex<double>(r.measSymbols[k].re, r.measSymbols[k].im) * rotation;
        const std::complex<double>& sent = symbols[offset + k];
        mismatches += sign(m.real()) != sign(sent.real()) || sign(m.imag()) != sign(sent.imag());
      }
      fewest = std::min(fewest, mismatches);
    }
  }
  EXPECT_EQ(fewest, 0);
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

// QPSK at 4 samples per symbol, switched on over [on, off) samples only.
VecCplx32 Gated(int n, int on, int off) {
  auto samples = ShapeRaisedCosine(RandomQpskSymbols(n / 4, 13), 4);
  for (int k = 0; k < n; ++k)
    if (k < on || k >= off) samples[k] = 0.0;
  return Block(samples);
}

TEST_F(InterfaceAnalysis, BurstSearchReportsMissingBurstsAndBurstsAtAWindowEdge) {
  constexpr int kN = 4096, kStart = 800, kLength = 2400;
  const struct {
    int on, off;
    int code;
  } cases[] = {
      {0, kN, SORREL_DEMOD_ENGINE_FAILURE_1},     // over both window edges: no burst
      {0, 2400, SORREL_DEMOD_ENGINE_FAILURE_2},   // over the window's start
      {1600, kN, SORREL_DEMOD_ENGINE_FAILURE_2},  // over the window's end
      {1200, 2800, SORREL_NO_ERROR},              // inside the window
  };
  for (const auto& c : cases) {
    g_->SetModulationType(GP_QPSK);
    g_->SetSamplingInterval(1e-6);
    g_->SetSymbolRate(250000.0);
    g_->SetAnalysisWindow(kStart, kLength);
    g_->SetBurstDetectionMode(BURST_DETECTION_ON);
    GPDemodResults r;
    EXPECT_EQ(g_->AnalyzeIQData(r, Gated(kN, c.on, c.off)), c.code) << c.on << ".." << c.off;
  }
  // The ReturnState form has no burst codes: a missing burst is an engine error.
  ConfigureQpsk(kN);
  g_->SetBurstDetectionMode(BURST_DETECTION_ON);
  GPDemodResults r;
  try {
    g_->AnalyzeIQData(Gated(kN, 0, kN), r);
    ADD_FAILURE() << "analysed a block without a burst";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_IQ_PROCESSING_ERROR);
  }
}

// An engine whose analysis completes but whose estimates cannot be read.
class UnreadableEngine : public GPDemodEngine {
 protected:
  int DemodulatePrepared(DemodState& state, double* i, double* q, double* refI, double* refQ, int n) override {
    const int rc = GPDemodEngine::DemodulatePrepared(state, i, q, refI, refQ, n);
    state.samplesPerSymbol = 0.0;
    return rc;
  }
};

TEST_F(InterfaceAnalysis, UnreadableEstimatesAreInvalidOutputInBothForms) {
  const VecCplx32 block = Block(ShapeRaisedCosine(RandomQpskSymbols(1024, 7), 4));
  for (bool codes : {true, false}) {
    Access::ReplaceEngine(*g_, std::make_unique<UnreadableEngine>());
    ConfigureQpsk(block.GetSize());
    GPDemodResults r;
    try {
      if (codes)
        g_->AnalyzeIQData(r, block);
      else
        g_->AnalyzeIQData(block, r);
      ADD_FAILURE() << "read estimates of an unreadable engine";
    } catch (const SorrelException& e) {
      EXPECT_EQ(e.code, SORREL_INVALID_OUTPUT) << codes;
      EXPECT_STREQ(e.message, "invalid output") << codes;
      EXPECT_STREQ(e.sourceFile, "SorrelCore/src/analysis/gpdemod/GPDemodInterface") << codes;
    }
    // The analysis did not complete: the window stays.
    EXPECT_GT(Access::AnalysisLen(*g_), 0) << codes;
  }
}

TEST_F(InterfaceAnalysis, ACorrectionTableIsStretchedToTheBlockOnce) {
  constexpr int kTable = 1024, kN = 2048;
  VecReal32 magnitude, phase;
  magnitude.Create(kTable);
  phase.Create(kTable);
  for (int k = 0; k < kTable; ++k) {
    magnitude[k] = 0.001f * static_cast<float>(k % 7);
    phase[k] = 0.0f;
  }
  const VecCplx32 block = Block(ShapeRaisedCosine(RandomQpskSymbols(kN / 4, 21), 4));
  ConfigureQpsk(kN);
  g_->SetCorrectionTable(magnitude, phase);
  ASSERT_EQ(Access::EngineCorrectionLength(*g_), kTable);
  for (int analysis = 0; analysis < 2; ++analysis) {
    ConfigureQpsk(kN);
    GPDemodResults r;
    ASSERT_EQ(g_->AnalyzeIQData(r, block), 0) << analysis;
    // Each entry twice, also after the second analysis (not four times).
    ASSERT_EQ(Access::EngineCorrectionLength(*g_), kN) << analysis;
    const double* stretched = Access::EngineCorrectionMagnitude(*g_);
    for (int k = 0; k < kN; ++k) ASSERT_EQ(stretched[k], magnitude[k / 2]) << analysis << " at " << k;
    EXPECT_EQ(Access::CorrectionTableLen(*g_), 0);
  }
}

// The largest block at one sample per symbol: the engine works on 16 times
// as many samples, which the waveform arrays hold; nothing reads or writes
// past them (the sanitizer build runs this test too).
TEST_F(InterfaceAnalysis, LargestBlockAtOneSamplePerSymbol) {
  const int n = GPDemodInterface::GetMaxAnalysisSize();
  const auto symbols = RandomQpskSymbols(n, 37);
  g_->SetModulationType(GP_QPSK);
  g_->SetSamplingInterval(1e-6);
  g_->SetSymbolRate(1e6);
  GPDemodResults r;
  ASSERT_EQ(g_->AnalyzeIQData(r, Block(symbols)), 0);
  EXPECT_EQ(r.measWaveform.GetSize(), 4 * n);
  EXPECT_GT(r.dataLength, n / 2);
  EXPECT_EQ(r.measSymbols.GetSize(), r.dataLength);
  EXPECT_EQ(r.symbols.GetSize(), r.dataLength);
  EXPECT_EQ(r.measTrace.GetSize(), (r.dataLength - 1) * 4 + 1);
  EXPECT_LE(r.firstSymbolSample + r.measTrace.GetSize(), 4 * n);
}

}  // namespace
}  // namespace Sorrel::interface_analysis_test
