// Whole analyses through the demodulation engine's stages: a GSM burst
// through the GSM preset, MSK and FSK blocks, and the EVM references of
// 16QAM.
//
// An analysis leaves the engine's sampling interval and window rescaled,
// so every analysis here is preceded by the complete configuration.

#include "cpm_signals.h"
#include "demod_signals.h"
#include "gpdemod_test_access.h"
#include "sorrel/GPDemodInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace Sorrel {
namespace {

using Access = GPDemodTestAccess;

// GSM training sequence code 0.
const std::vector<int> kTsc0 = {0, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 1};

// The transmitted symbol that the first analysed symbol is.
int FirstSymbol(const GPDemodResults& r, double tau) { return static_cast<int>(std::lround(r.symbolOffset - tau)); }

// Mismatches of values[k] against expected(k) over [from, to).
template <typename Expected>
int Mismatches(const VecInt16& values, int from, int to, Expected expected) {
  int count = 0;
  for (int k = from; k < to; ++k) count += values[k] != expected(k) ? 1 : 0;
  return count;
}

using EndToEnd = SharedInterfaceTest;

TEST_F(EndToEnd, GsmPresetFindsTrainingSequenceZeroInADifferentiallyEncodedGmskBurst) {
  // Data bits with the training sequence at bit 150, differentially encoded
  // (d^i = di xor di-1, d-1 = 1) and sent as ai = 1 - 2 d^i.
  constexpr int kBits = 300, kTscAt = 150, kSps = 4;
  std::vector<int> data = ScrambledBits(kBits, 17);
  std::copy(kTsc0.begin(), kTsc0.end(), data.begin() + kTscAt);
  std::vector<int> symbols(kBits);
  for (int i = 0; i < kBits; ++i) symbols[i] = 1 - 2 * (data[i] ^ (i > 0 ? data[i - 1] : 1));
  CpmSignal s;
  s.bt = 0.3;
  s.sps = kSps;
  s.tau = 0.4;
  s.phase = 0.7;
  s.frequency = 2e-4;
  const VecCplx32 block = ToCplx32(CpmSamples(symbols, s, kBits * kSps));

  g_->PresetWirelessStandard(WS_MSK_270K833);
  g_->SetSamplingInterval(1.0 / (kSps * 270833.33));
  // Clear of the resampler's reach at either end of the block.
  g_->SetAnalysisWindow(256, kBits * kSps - 512);
  GPDemodResults r;
  ASSERT_EQ(g_->AnalyzeIQData(r, block), 0);
  ASSERT_GT(r.dataLength, 150);
  EXPECT_LT(r.rmsEVM, 0.5f);
  EXPECT_NEAR(r.frequencyError, 2e-4 * 270833.33, 1.0);

  // The decoded data: a leading start bit, then data bit j0 + k - 1 at k.
  const int j0 = FirstSymbol(r, s.tau);
  ASSERT_EQ(r.symbols.GetSize(), r.dataLength + 1);
  EXPECT_EQ(r.syncIndex, kTscAt - j0 + 1);
  EXPECT_EQ(r.syncPhase, 0.0f);
  EXPECT_EQ(Mismatches(r.symbols, 1, r.symbols.GetSize(), [&](int k) { return data[j0 + k - 1]; }), 0);
}

// Binary continuous-phase blocks at 16 samples per symbol (no resampling),
// a bit 1 sent as +1, analysed away from the block's edges.
class BinaryCpm : public SharedInterfaceTest {
 protected:
  static constexpr int kBits = 400, kSps = 16;
  static constexpr double kTau = 0.5;

  GPDemodResults Analyze(GPModulationTypeTag type, double h, double phase, unsigned seed) {
    bits_ = ScrambledBits(kBits, seed);
    std::vector<int> symbols(kBits);
    for (int i = 0; i < kBits; ++i) symbols[i] = 2 * bits_[i] - 1;
    CpmSignal s;
    s.h = h;
    s.sps = kSps;
    s.tau = kTau;
    s.phase = phase;
    g_->SetModulationType(type);
    g_->SetSamplingInterval(1e-6);
    g_->SetSymbolRate(1e6 / kSps);
    g_->SetAnalysisWindow(20 * kSps, (kBits - 40) * kSps);
    GPDemodResults r;
    EXPECT_EQ(g_->AnalyzeIQData(r, ToCplx32(CpmSamples(symbols, s, kBits * kSps))), 0);
    return r;
  }
  std::vector<int> bits_;
};

TEST_F(BinaryCpm, MskBlockDecodesItsBitsAtFractionalPeakPositions) {
  const GPDemodResults r = Analyze(GP_MSK, 0.5, -0.4, 29);
  ASSERT_GT(r.dataLength, 300);
  EXPECT_LT(r.rmsEVM, 1.0f);
  EXPECT_EQ(Access::MskPoints(*g_).GetSize(), r.dataLength + 1);
  // Trace positions: whole symbols and their quarters.
  EXPECT_EQ(r.peakEVMSymbol, r.peakEVMIndex / 4.0f);
  EXPECT_EQ(r.peakMagSymbol, r.peakMagIndex / 4.0f);
  EXPECT_EQ(r.peakPhaseSymbol, r.peakPhaseIndex / 4.0f);
  EXPECT_EQ(r.evmTrace.GetSize(), r.measTrace.GetSize());
  // A rising phase step reads 1 through the default map.
  const int j0 = FirstSymbol(r, kTau);
  ASSERT_EQ(r.symbols.GetSize(), r.dataLength);
  EXPECT_EQ(Mismatches(r.symbols, 0, r.symbols.GetSize(), [&](int k) { return bits_[j0 + k]; }), 0);
}

TEST_F(BinaryCpm, FskBlockDecodesItsBitsAndLeavesTheModulationFiguresUnset) {
  const GPDemodResults r = Analyze(GP_FSK, 1.0, 0.9, 31);
  ASSERT_GT(r.dataLength, 300);
  // A peak deviation of h / 2 symbol rates.
  const float deviation = 0.5f * 1e6f / kSps;
  EXPECT_NEAR(r.symbolFrequency, deviation, 0.01f * deviation);
  for (float figure : {r.rmsEVM, r.peakEVM, r.rmsMagError, r.rmsPhaseError, r.rho, r.originOffsetI,
                       r.originOffsetInDB, r.iqGainImbalance, r.iqQuadratureError})
    EXPECT_EQ(figure, 999.0f);
  EXPECT_EQ(r.evmTrace.GetSize(), 0);
  // A positive frequency reads 0 through the default map, a negative one 1.
  const int j0 = FirstSymbol(r, kTau);
  ASSERT_EQ(r.symbols.GetSize(), r.dataLength - 1);
  EXPECT_EQ(Mismatches(r.symbols, 0, r.symbols.GetSize(), [&](int k) { return 1 - bits_[j0 + k]; }), 0);
}

TEST_F(EndToEnd, SixteenQamEvmAgainstTheRmsAmplitude) {
  // Corner amplitude 3√2; every symbol off its point by 0.06 (1 % of 6)
  // in a scrambled direction: an error vector of 1.41 % of the corner.
  constexpr int kSymbols = 1024, kSps = 4;
  std::vector<std::complex<double>> points(kSymbols);
  unsigned seed = 41;
  for (auto& p : points) {
    seed = seed * 1103515245u + 12345u;
    const int i = static_cast<int>((seed >> 16) % 4), q = static_cast<int>((seed >> 20) % 4);
    p = {2.0 * i - 3.0, 2.0 * q - 3.0};
    p += std::polar(0.06, 2.0 * std::numbers::pi * ((seed >> 8) % 256) / 256.0);
  }
  const VecCplx32 block = ToCplx32(ShapeRaisedCosine(points, kSps));
  const double corner = 3.0 * std::sqrt(2.0);
  const double expected = 100.0 * 0.06 / corner;

  float evm[2] = {0.0f, 0.0f};
  for (int reference : {EVM_REF_AMPLITUDE, EVM_REF_RMS}) {
    g_->SetModulationType(GP_16QAM);
    g_->SetSamplingInterval(1e-6);
    g_->SetSymbolRate(1e6 / kSps);
    g_->SetAnalysisWindow(256, kSymbols * kSps - 512);
    g_->SetEVMReferenceType(static_cast<GPEVMReferenceTypeTag>(reference));
    GPDemodResults r;
    ASSERT_EQ(g_->AnalyzeIQData(block, r), RETURN_STATE_FINISHED) << reference;
    ASSERT_GT(r.dataLength, 850);
    EXPECT_NEAR(r.symbolAmplitude, corner, 0.01 * corner);
    evm[reference] = r.rmsEVM;
  }
  EXPECT_NEAR(evm[EVM_REF_AMPLITUDE], expected, 0.05 * expected);
  EXPECT_NEAR(evm[EVM_REF_RMS] * 0.74535596f, evm[EVM_REF_AMPLITUDE], 1e-4f * evm[EVM_REF_AMPLITUDE]);
}

}  // namespace
}  // namespace Sorrel
