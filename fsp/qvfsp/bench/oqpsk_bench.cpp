// fspAnalyzeIQData with row "OQPSK" beside the demodulation engine's Analyze
// with "OQPSK" on the same block: 4096 offset-QPSK symbols, root-raised-
// cosine chips (0.35, liquid-dsp's taps) at 4 samples per symbol with Q half
// a symbol late, a small carrier offset, between 50 silent symbols either
// side; both with the matched measurement filter and the raised-cosine
// reference, and reference arrays. The library is the staged qvfsp.so,
// loaded into this process beside the engine (each keeps its own copy of
// the framework's transforms).

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <complex>  // before liquid.h: its complex type is then std::complex
#include <cstdint>
#include <memory>
#include <vector>

#include <liquid/liquid.h>

#include "GPDemodEngine.h"
#include "analysis_loop.h"
#include "demod_signals.h"

namespace {

constexpr int kSamplesPerSymbol = 4;
constexpr int kSymbols = 4096;
constexpr int kSilence = 50;  // symbols either side
constexpr int kSpan = 12;     // symbols each side of a chip's pulse
constexpr double kInterval = 1e-6;

std::vector<std::complex<double>> OqpskBlock() {
  std::vector<float> taps(2 * kSamplesPerSymbol * kSpan + 1);
  liquid_firdes_rrcos(kSamplesPerSymbol, kSpan, 0.35f, 0.0f, taps.data());
  const std::vector<std::complex<double>> chips = Sorrel::RandomQpskSymbols(kSymbols, 23);
  const int n = kSamplesPerSymbol * (kSymbols + 2 * kSilence);
  std::vector<std::complex<double>> block(n);
  for (int k = 0; k < kSymbols; ++k) {
    const int centre = kSamplesPerSymbol * (kSilence + k);
    const double chipI = chips[k].real() > 0 ? 1.0 : -1.0, chipQ = chips[k].imag() > 0 ? 1.0 : -1.0;
    for (int j = 0; j < static_cast<int>(taps.size()); ++j) {
      const int at = centre + j - kSamplesPerSymbol * kSpan;
      block[at] += chipI * static_cast<double>(taps[j]);
      block[at + kSamplesPerSymbol / 2] += std::complex<double>(0.0, chipQ * static_cast<double>(taps[j]));
    }
  }
  for (int p = 0; p < n; ++p) block[p] *= std::polar(1.0, 0.3 + 2e-3 * p);
  return block;
}

// The staged library's exports that the benchmark uses.
struct Qvfsp {
  using SetText = int32_t (*)(const char*);
  using SetDouble = int32_t (*)(double);
  using SetFilter = int32_t (*)(const char*, double);
  using SetWindow = int32_t (*)(int32_t, int32_t);
  using Analyze = int32_t (*)(double*, double*, double*, double*, int32_t);
  using Count = int32_t (*)();

  Qvfsp() {
    handle = dlopen(QVFSP_BENCH_MEASDLL "/qvfsp.so", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    setModulationType = Find<SetText>("fspSetModulationType");
    setSamplingInterval = Find<SetDouble>("fspSetSamplingInterval");
    setSymbolRate = Find<SetDouble>("fspSetSymbolRate");
    setMeasurementFilter = Find<SetFilter>("fspSetMeasurementFilter");
    setReferenceFilter = Find<SetFilter>("fspSetReferenceFilter");
    setAnalysisWindow = Find<SetWindow>("fspSetAnalysisWindow");
    analyze = Find<Analyze>("fspAnalyzeIQData");
    dataLength = Find<Count>("fspGetDataLength");
  }
  template <typename F>
  F Find(const char* name) {
    return reinterpret_cast<F>(dlsym(handle, name));
  }
  bool Loaded() const { return handle != nullptr && analyze != nullptr && dataLength != nullptr; }

  void* handle = nullptr;
  SetText setModulationType = nullptr;
  SetDouble setSamplingInterval = nullptr, setSymbolRate = nullptr;
  SetFilter setMeasurementFilter = nullptr, setReferenceFilter = nullptr;
  SetWindow setAnalysisWindow = nullptr;
  Analyze analyze = nullptr;
  Count dataLength = nullptr;
};

// Room for the engine's working rate.
template <typename Analyze>
void Run(benchmark::State& state, const std::vector<std::complex<double>>& block, Analyze analyze) {
  qvfsp_bench::AnalyzeEveryIteration(state, block, 2 * block.size(), analyze);
}

void BM_QvfspAnalyzeOqpsk4096(benchmark::State& state) {
  static Qvfsp library;
  if (!library.Loaded()) {
    state.SkipWithError("qvfsp.so not loaded");
    return;
  }
  const std::vector<std::complex<double>> block = OqpskBlock();
  const int n = static_cast<int>(block.size());
  library.setModulationType("OQPSK");
  library.setSamplingInterval(kInterval);
  library.setSymbolRate(1.0 / (kSamplesPerSymbol * kInterval));
  library.setMeasurementFilter("root nyquist", 0.35);
  library.setReferenceFilter("nyquist", 0.35);
  library.setAnalysisWindow(0, n);
  Run(state, block, library.analyze);
  state.counters["symbols"] = library.dataLength();
}

void BM_EngineAnalyzeOqpsk4096(benchmark::State& state) {
  const std::vector<std::complex<double>> block = OqpskBlock();
  const int n = static_cast<int>(block.size());
  auto engine = std::make_unique<Sorrel::GPDemodEngine>();
  engine->SetModulationType("OQPSK");
  engine->SetSamplingInterval(kInterval);
  engine->SetSymbolRate(1.0 / (kSamplesPerSymbol * kInterval));
  engine->internalSamplesPerSymbol = 16;
  engine->outputSamplesPerSymbol = kSamplesPerSymbol;
  engine->SetMeasurementFilter(Sorrel::ROOT_NYQUIST, 0.35f);
  engine->SetReferenceFilter(Sorrel::NYQUIST, 0.35f);
  engine->SetAnalysisWindow(0, n);
  Run(state, block, [&](double* i, double* q, double* refI, double* refQ, int count) {
    return engine->Analyze(i, q, refI, refQ, count);
  });
  state.counters["symbols"] = engine->GetDataLength();
}

BENCHMARK(BM_QvfspAnalyzeOqpsk4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineAnalyzeOqpsk4096)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
