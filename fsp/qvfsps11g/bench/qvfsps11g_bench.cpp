// One 54 Mbit/s packet in 1 ms of record: s11Analyze of qvfsps11g on the
// 20 MHz record and of qvfsps11n on the same packet at 40 MHz, each library
// loaded from its staged file (QVFSPS11G_BENCH_G, QVFSPS11G_BENCH_N), and
// the floor of the OFDM receiver's transforms in FFTW3 (FFTW_ESTIMATE plans,
// this process). The records come from the NumPy generator:
// run_qvfsps11g_bench.py writes them (QVFSPS11G_BENCH_RECORD20 and
// ..._RECORD40: I then Q, float64) and gives the data-symbol count
// (QVFSPS11G_BENCH_SYMBOLS).

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fftw3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qvfsps11g_bench {

using Analyze = int32_t (*)(double*, double*, int32_t, int32_t);
using SetInterval = int32_t (*)(double);
using Count = int32_t (*)();

struct Record {
  std::vector<double> i, q;
  bool Read(const char* variable) {
    const char* path = std::getenv(variable);
    if (path == nullptr) return false;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    std::vector<double> x;
    double v;
    while (std::fread(&v, sizeof v, 1, f) == 1) x.push_back(v);
    std::fclose(f);
    const size_t n = x.size() / 2;
    i.assign(x.begin(), x.begin() + long(n));
    q.assign(x.begin() + long(n), x.end());
    return n > 0;
  }
};

struct Library {
  Analyze analyze = nullptr;
  SetInterval setInterval = nullptr;
  Count segments = nullptr;
  explicit Library(const char* variable) {
    const char* path = std::getenv(variable);
    void* h = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (h == nullptr) return;
    analyze = reinterpret_cast<Analyze>(dlsym(h, "s11Analyze"));
    setInterval = reinterpret_cast<SetInterval>(dlsym(h, "fspSetSamplingInterval"));
    segments = reinterpret_cast<Count>(dlsym(h, "s11GetSegmentCount"));
  }
  bool ok() const { return analyze && setInterval && segments; }
};

void RunAnalysis(benchmark::State& state, const char* library, const char* record, double fs) {
  static Library g("QVFSPS11G_BENCH_G"), n("QVFSPS11G_BENCH_N");
  Library& lib = library[0] == 'g' ? g : n;
  Record r;
  if (!lib.ok() || !r.Read(record)) {
    state.SkipWithError("no library or record (run_qvfsps11g_bench.py)");
    return;
  }
  lib.setInterval(1 / fs);
  std::vector<double> i, q;
  for (auto _ : state) {
    i = r.i;
    q = r.q;
    if (lib.analyze(i.data(), q.data(), int32_t(i.size()), 0) != 1) state.SkipWithError("analysis failed");
  }
  state.counters["segments"] = lib.segments();
}

void BM_Qvfsps11gPacket20MHz(benchmark::State& state) { RunAnalysis(state, "g", "QVFSPS11G_BENCH_RECORD20", 20e6); }
BENCHMARK(BM_Qvfsps11gPacket20MHz)->Unit(benchmark::kMillisecond);

void BM_Qvfsps11nPacket40MHz(benchmark::State& state) { RunAnalysis(state, "n", "QVFSPS11G_BENCH_RECORD40", 40e6); }
BENCHMARK(BM_Qvfsps11nPacket40MHz)->Unit(benchmark::kMillisecond);

// The receiver's transforms for a packet of S data symbols with the
// long-training synchronisation off: per SIGNAL or data symbol the coarse
// search (32), three fine searches (the first stage from the coarse
// search's powers in the first, 16 transforms in the others; 13 Taylor
// terms for the other stages of each), the common phase, the spectrum and
// the ideal time signal (3), all of 64 points (the grid searches correlate
// the pilot bins per whole position instead of transforming: not counted);
// the short training's context (four fine searches of 16 + 13 and three
// grid searches with one transform per whole position of the 16-fold
// interpolated record they cross: 64, 33 and 17) and its ten 16-point
// periods (2 each); the long training's as many of 128 points plus 2.
void BM_FftwFloor(benchmark::State& state) {
  const char* s = std::getenv("QVFSPS11G_BENCH_SYMBOLS");
  if (s == nullptr) {
    state.SkipWithError("no symbol count (run_qvfsps11g_bench.py)");
    return;
  }
  const int symbols = std::atoi(s) + 1;
  constexpr int kPerSymbol = 32 + (13 + 2 * (16 + 13)) + 3;
  constexpr int kSearch = 4 * (16 + 13) + (64 + 33 + 17);
  const int n64 = symbols * kPerSymbol + kSearch, n128 = kSearch + 2, n16 = 20;
  fftw_complex* buffer = fftw_alloc_complex(128);
  for (int k = 0; k < 128; ++k) buffer[k][0] = buffer[k][1] = 0.001 * k;
  fftw_plan p64 = fftw_plan_dft_1d(64, buffer, buffer, FFTW_FORWARD, FFTW_ESTIMATE);
  fftw_plan p128 = fftw_plan_dft_1d(128, buffer, buffer, FFTW_FORWARD, FFTW_ESTIMATE);
  fftw_plan p16 = fftw_plan_dft_1d(16, buffer, buffer, FFTW_FORWARD, FFTW_ESTIMATE);
  for (auto _ : state) {
    for (int k = 0; k < n64; ++k) fftw_execute(p64);
    for (int k = 0; k < n128; ++k) fftw_execute(p128);
    for (int k = 0; k < n16; ++k) fftw_execute(p16);
    benchmark::DoNotOptimize(buffer[0][0]);
  }
  state.counters["transforms64"] = n64;
  fftw_destroy_plan(p64);
  fftw_destroy_plan(p128);
  fftw_destroy_plan(p16);
  fftw_free(buffer);
}
BENCHMARK(BM_FftwFloor)->Unit(benchmark::kMillisecond);

}  // namespace qvfsps11g_bench

BENCHMARK_MAIN();
