// The scene's modulated sources measured by the analysis libraries, captured
// through the simulated card's window: the pulse analysis finds the pulsed
// carrier's width and period, the demodulation engine finds the PSK
// carrier's EVM at the level the scene's noise sets.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "pci/card_layout.h"
#include "pci/signal_scene.h"
#include "pci/simulated_backend.h"
#include "pci/simulated_card.h"
#include "sorrel/GPDemodInterface.h"
#include "sorrel/PulseTrain.h"

namespace pci {
namespace scene_analysis_test {

constexpr uint32_t kN = SimulatedCard::kFrameSamples;

void SlaveWrite(SimulatedCard& card, uint32_t address, uint16_t value) {
  card.Write16(mailbox::Param(0), static_cast<uint16_t>(address >> 16));
  card.Write16(mailbox::Param(1), static_cast<uint16_t>(address));
  card.Write16(mailbox::Param(2), value);
  card.Write32(mailbox::kCommand, 1);
}

// The frames first..first+count-1 copied into the window and read back as
// complex samples, after the backend was fed the tuning.
Sorrel::VecCplx32 CaptureThroughCard(const std::string& sceneText, const SceneTuning& tuning, uint16_t first,
                                     uint16_t count) {
  auto card = std::make_shared<SimulatedCard>();
  SimulatedBackend backend(card);
  card->SetScene(SignalScene::Parse(sceneText));
  card->SetSdramSeed(21);
  backend.SimulateTuning(tuning);
  SlaveWrite(*card, slave_reg::kTransferStart, first);
  SlaveWrite(*card, slave_reg::kTransferEnd, static_cast<uint16_t>(first + count - 1));
  SlaveWrite(*card, slave_reg::kSdramControl, 0xC000 | 0x1000);
  Sorrel::VecCplx32 x(static_cast<int>(count * kN));
  for (uint32_t n = 0; n < count * kN; ++n) {
    const uint32_t w = card->Read32(4 * n);
    x[static_cast<int>(n)] = {float(static_cast<int16_t>(w >> 16)), float(static_cast<int16_t>(w & 0xFFFF))};
  }
  return x;
}

SceneTuning TuningOf(double centerHz, double spanHz) {
  return {centerHz, 1.28 * spanHz, spanHz, 2 - 20 * std::log10(16383.0)};
}

TEST(SceneAnalysis, PulseAnalysisMeasuresThePulsedCarriersWidthAndPeriod) {
  struct PulseCase {
    double widthS, periodS, spanHz;
  };
  const PulseCase cases[] = {{20e-6, 100e-6, 10e6}, {5e-6, 40e-6, 5e6}, {50e-6, 300e-6, 20e6}};
  for (const PulseCase& c : cases) {
    const SceneTuning tuning = TuningOf(1.5e9, c.spanHz);
    const double interval = 1 / tuning.sampleRateHz;
    const std::string scene = "noise -150\npulse 1.5002e9 -20 " + std::to_string(c.widthS) + " " +
                              std::to_string(c.periodS) + "\n";
    // Enough frames for five periods.
    const auto frames = static_cast<uint16_t>(std::ceil(5.5 * c.periodS * tuning.sampleRateHz / kN));
    Sorrel::VecCplx32 x = CaptureThroughCard(scene, tuning, 3, frames);
    Sorrel::PulseTrain t;
    t.SetSamplingInterval(interval);
    t.SetIntensityUnit(Sorrel::PULSE_INTENSITY_MAGNITUDE);
    t.SetMeasurementFilter(Sorrel::PULSE_FILTER_NONE, 0);
    t.SetCarrierType(Sorrel::PULSE_CARRIER_CW);
    ASSERT_EQ(t.AnalyzeIQData(x), Sorrel::RETURN_STATE_FINISHED) << c.widthS;
    ASSERT_GE(t.m_nofPulses, 3) << c.widthS;
    for (int p = 0; p < t.m_nofPulses; ++p) {
      const Sorrel::PulseRecord& r = *t.m_records[p];
      EXPECT_NEAR(r.m_width, c.widthS, interval) << c.widthS << " pulse " << p;
      EXPECT_NEAR(r.m_period, c.periodS, interval) << c.widthS << " pulse " << p;
    }
  }
}

// The EVM the noise alone leaves after matched filtering: the noise power in
// the symbol rate against the carrier's, with the converter's rounding
// (1/12 count² a component) added to the scene's density.
double NoiseEvmPercent(double carrierDbm, double noiseDbmPerHz, double symbolRate, const SceneTuning& tuning) {
  const double carrier = std::pow(10.0, (carrierDbm - tuning.countsDb) / 10);  // counts²
  const double density = std::pow(10.0, (noiseDbmPerHz - tuning.countsDb) / 10) + (1.0 / 6) / tuning.sampleRateHz;
  return 100 * std::sqrt(density * symbolRate / carrier);
}

TEST(SceneAnalysis, DemodulatedPskCarrierHasTheEvmOfTheScenesNoise) {
  struct PskCase {
    int points;
    Sorrel::GPModulationTypeTag type;
    double noiseDbmPerHz;
  };
  const PskCase cases[] = {{4, Sorrel::GP_QPSK, -118}, {4, Sorrel::GP_QPSK, -124}, {2, Sorrel::GP_BPSK, -114}};
  auto g = std::make_unique<Sorrel::GPDemodInterface>();
  for (const PskCase& c : cases) {
    // 1.6 Msym/s at 12.8 MS/s, at the centre.
    const SceneTuning tuning = TuningOf(1.5e9, 10e6);
    const double symbolRate = 1.6e6, rollOff = 0.35;
    const std::string scene = "noise " + std::to_string(c.noiseDbmPerHz) + "\npsk 1.5e9 -30 1.6e6 0.35 " +
                              std::to_string(c.points) + "\n";
    Sorrel::VecCplx32 x = CaptureThroughCard(scene, tuning, 100, 32);
    *g = Sorrel::GPDemodInterface();
    g->SetModulationType(c.type);
    g->SetSamplingInterval(1 / tuning.sampleRateHz);
    g->SetSymbolRate(symbolRate);
    g->SetMeasurementFilter(Sorrel::ROOT_NYQUIST, float(rollOff));
    g->SetReferenceFilter(Sorrel::NYQUIST, float(rollOff));
    g->SetAnalysisWindow(256, 32 * int(kN) - 512);
    Sorrel::GPDemodResults r;
    ASSERT_EQ(g->AnalyzeIQData(x, r), Sorrel::RETURN_STATE_FINISHED) << c.noiseDbmPerHz;
    ASSERT_GT(r.dataLength, 500);
    const double truth = NoiseEvmPercent(-30, c.noiseDbmPerHz, symbolRate, tuning);
    EXPECT_NEAR(r.rmsEVM, truth, 0.01 * truth) << c.points << " " << c.noiseDbmPerHz;
  }
}

}  // namespace scene_analysis_test
}  // namespace pci
