// One acquisition of the simulated card's default scene, made by the scene,
// against the driver's own processing of the same acquisition: the block
// read of each frame from the card window and the 'A' level of every
// sample, as a data request in that format computes them. Run both
// interleaved with repetitions and compare the medians:
//   build/driver/common/bench/scene_bench --benchmark_repetitions=15
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <vector>

#include "driver/card_frame.h"
#include "driver/frame_format.h"
#include "driver/run_state.h"
#include "pci/signal_scene.h"
#include "pci/simulated_card.h"

namespace {

// Frames of one acquisition block.
constexpr uint32_t kFrames = 16;

void SceneAcquisition(benchmark::State& state) {
  const pci::SignalScene scene = pci::SignalScene::Default();
  const pci::SceneTuning tuning;  // the default 1.5 GHz, 36 MHz span
  std::vector<uint32_t> words(kFrames * driver::kFftPoints);
  uint32_t first = 0;
  for (auto _ : state) {
    for (uint32_t f = 0; f < kFrames; ++f)
      scene.Frame(tuning, 1, first + f, std::span(words).subspan(f * driver::kFftPoints, driver::kFftPoints));
    first += kFrames;
    benchmark::DoNotOptimize(words.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kFrames});
}

void DriverProcessing(benchmark::State& state) {
  pci::SimulatedCard card;
  std::vector<uint32_t> words(kFrames * driver::kFftPoints);
  pci::SignalScene::Default().Frame({}, 1, 0, words);
  for (uint32_t i = 0; i < words.size(); ++i) card.Write32(4 * i, words[i]);
  driver::FrameAttr attr;
  attr.iValid = attr.qValid = -1;
  const driver::SampleScaling scaling;
  std::vector<uint32_t> frame(driver::kFftPoints);
  std::vector<double> levels(driver::kFftPoints);
  for (auto _ : state) {
    for (uint32_t f = 0; f < kFrames; ++f) {
      card.ReadBlock32(f * driver::kCardFrameBytes, frame);
      for (int32_t n = 0; n < driver::kFftPoints; ++n) levels[n] = driver::SampleQuantity('A', frame[n], attr, scaling);
      benchmark::DoNotOptimize(levels.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kFrames});
}

}  // namespace

BENCHMARK(SceneAcquisition)->Unit(benchmark::kMicrosecond);
BENCHMARK(DriverProcessing)->Unit(benchmark::kMicrosecond);
