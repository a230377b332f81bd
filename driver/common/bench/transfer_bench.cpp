// One beat's transfer: 640 frames of 1024 words read from the simulated
// card's window with TAccess::CopyWords (a block read each), against a
// flat-array copy of the same words.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>

#include "driver/access.h"
#include "pci/simulated_backend.h"

namespace {

// One beat is 640 × 1024 = 655360 words, or 2621440 bytes; the window and the destination vectors
// must both hold that much.
constexpr int32_t kFrames = 640;
constexpr int32_t kFrameWords = 1024;
constexpr int32_t kFrameBytes = kFrameWords * 4;

// A clock that moves a millisecond at every reading.
class StepClock final : public driver::Clock {
 public:
  // A wait that measures its limit with NowMs therefore runs out after a bounded number of
  // readings, without real time passing.
  uint32_t NowMs() override { return ++now_; }
  void SleepMs(uint32_t ms) override { now_ += ms; }

 private:
  uint32_t now_ = 0;
};

// The card access of a machine whose drive C: (a temporary folder) holds the
// calibration folder with Option.cal, booted on the simulated card with the
// frames written into the window.
struct Machine {
  Machine() {
    // The process id keeps benchmark runs in parallel apart. Two Machines alive in one process
    // would share the folder, and the first to go would delete it.
    root = std::filesystem::temp_directory_path() / ("pci_transfer_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "C" / "__VeskCalData__");
    std::ofstream(root / "C" / "__VeskCalData__" / "Option.cal") << "x=1\n";
    // Dropping the first three characters and turning the slashes maps
    // "C:\__VeskCalData__\Option.cal" to root/C/__VeskCalData__/Option.cal; a path on another
    // drive gives an empty string. The lambda reads root through this, so the Machine must outlive
    // access.
    const driver::DriveMap drives{[this](const std::string& path) {
                                    if (!driver::IsDrivePath(path) || (path[0] != 'C' && path[0] != 'c')) return std::string();
                                    std::string rest = path.substr(3);
                                    std::replace(rest.begin(), rest.end(), '\\', '/');
                                    return (root / "C" / rest).string();
                                  },
                                  [](char letter) { return letter == 'C'; }, [](char) { return false; }};
    access = std::make_unique<driver::TAccess>(driver::AccessHost{&clock, drives, {"bench"}, root.string() + "/",
                                                                  std::make_shared<pci::SimulatedBackend>(card), nullptr});
    access->BootSlave(true);
    // Filled after the boot, so whatever the boot leaves in these words is overwritten. The
    // product wraps modulo 2^32, and the odd multiplier gives each index a different word: 0,
    // 2654435761, 1013904226 and so on.
    for (uint32_t i = 0; i < kFrames * kFrameWords; ++i) card->Write32(4 * i, i * 2654435761u);
    card->ClearRecords();
  }
  ~Machine() {
    // Access goes first, while its folder still exists. The error_code overload keeps a failed
    // removal from throwing out of the destructor.
    access.reset();
    std::error_code error;
    std::filesystem::remove_all(root, error);
  }

  std::filesystem::path root;
  StepClock clock;
  std::shared_ptr<pci::SimulatedCard> card = std::make_shared<pci::SimulatedCard>();
  std::unique_ptr<driver::TAccess> access;
};

void BeatThroughCardAccess(benchmark::State& state) {
  Machine machine;
  // Without an active window CopyWords does nothing, and the loop would time empty calls.
  if (!machine.access->HasActiveWindow()) {
    state.SkipWithError("no active window");
    return;
  }
  std::vector<uint32_t> frames(kFrames * kFrameWords);
  for (auto _ : state) {
    // Offsets are in bytes on both sides: frame 2 starts at 8192, word 2048 of window and vector.
    // The last frame ends exactly at the vector's end.
    for (int32_t f = 0; f < kFrames; ++f)
      machine.access->CopyWords(f * kFrameBytes, kFrameBytes, f * kFrameBytes, frames);
    benchmark::DoNotOptimize(frames.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kFrames} * kFrameBytes);
}

void BeatFlatCopy(benchmark::State& state) {
  std::vector<uint32_t> window(kFrames * kFrameWords);
  for (uint32_t i = 0; i < window.size(); ++i) window[i] = i * 2654435761u;
  std::vector<uint32_t> frames(window.size());
  for (auto _ : state) {
    // Copied frame by frame like the card run, so both split the beat into the same 4096-byte
    // pieces.
    for (int32_t f = 0; f < kFrames; ++f)
      std::memcpy(frames.data() + f * kFrameWords, window.data() + f * kFrameWords, kFrameBytes);
    benchmark::DoNotOptimize(frames.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kFrames} * kFrameBytes);
}

}  // namespace

BENCHMARK(BeatThroughCardAccess)->Unit(benchmark::kMicrosecond);
BENCHMARK(BeatFlatCopy)->Unit(benchmark::kMicrosecond);
