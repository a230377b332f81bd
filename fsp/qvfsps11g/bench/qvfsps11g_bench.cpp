// One 54 Mbit/s packet in 1 ms of record: s11Analyze of qvfsps11g on the
// 20 MHz record and of qvfsps11n on the same packet at 40 MHz, each library
// loaded from its staged file (QVFSPS11G_BENCH_G, QVFSPS11G_BENCH_N), and
// the floors in FFTW3 (FFTW_ESTIMATE plans, this process) of the OFDM
// receiver's transforms and of the conditioning's (filter, interpolation).
// The records come from the NumPy generator: run_qvfsps11g_bench.py writes
// them (QVFSPS11G_BENCH_RECORD20 and ..._RECORD40: I then Q, float64) and
// gives the data-symbol count (QVFSPS11G_BENCH_SYMBOLS).

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fftw3.h>

#include <algorithm>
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

// A batch of FFTW3 transforms of one size and direction, run count times.
struct FftwBatch {
  int size;
  int sign;  // FFTW_FORWARD or FFTW_BACKWARD
  int count;
};

// The batches, one after the other, per iteration (FFTW_ESTIMATE plans, in
// place on one buffer).
void RunFftwBatches(benchmark::State& state, const std::vector<FftwBatch>& batches) {
  int largest = 1;
  for (const FftwBatch& b : batches) largest = std::max(largest, b.size);
  fftw_complex* buffer = fftw_alloc_complex(size_t(largest));
  for (int k = 0; k < largest; ++k) buffer[k][0] = buffer[k][1] = 0.001 * k;
  std::vector<fftw_plan> plans;
  for (const FftwBatch& b : batches)
    plans.push_back(fftw_plan_dft_1d(b.size, buffer, buffer, b.sign, FFTW_ESTIMATE));
  for (auto _ : state) {
    for (size_t j = 0; j < batches.size(); ++j)
      for (int k = 0; k < batches[j].count; ++k) fftw_execute(plans[j]);
    benchmark::DoNotOptimize(buffer[0][0]);
  }
  for (fftw_plan p : plans) fftw_destroy_plan(p);
  fftw_free(buffer);
}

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
  RunFftwBatches(state, {{64, FFTW_FORWARD, n64}, {128, FFTW_FORWARD, n128}, {16, FFTW_FORWARD, n16}});
  state.counters["transforms64"] = n64;
}
BENCHMARK(BM_FftwFloor)->Unit(benchmark::kMillisecond);

// The conditioning's transforms of 2048 points (blocks of 1024 samples with
// 512 zeros either side) on the same record: filtering the whole record of
// n samples (one forward and one inverse per block); and the 16-fold
// interpolation of the burst, the packet with 256 samples of guard either
// side, in two copies (the filtered one the DSSS receiver reads, the
// unfiltered one the OFDM receiver reads), each block with one forward
// transform and one inverse per phase. The input filter's response is
// built by the first analysis and kept: not counted.
void BM_FftwConditioningFloor(benchmark::State& state) {
  const char* s = std::getenv("QVFSPS11G_BENCH_SYMBOLS");
  Record r;
  if (s == nullptr || !r.Read("QVFSPS11G_BENCH_RECORD20")) {
    state.SkipWithError("no symbol count or record (run_qvfsps11g_bench.py)");
    return;
  }
  constexpr int kGrid = 2048, kBlock = 1024, kGuard = 256, kPhases = 16;
  const auto blocks = [](long samples) { return int((samples + kBlock - 1) / kBlock); };
  const long packet = 320 + 80L * (std::atoi(s) + 1);  // training fields, SIGNAL, data
  const int copyBlocks = blocks(packet + 2 * kGuard);
  const int forward = blocks(long(r.i.size())) + 2 * copyBlocks;
  const int inverse = blocks(long(r.i.size())) + 2 * copyBlocks * kPhases;
  RunFftwBatches(state, {{kGrid, FFTW_FORWARD, forward}, {kGrid, FFTW_BACKWARD, inverse}});
  state.counters["transforms2048"] = forward + inverse;
}
BENCHMARK(BM_FftwConditioningFloor)->Unit(benchmark::kMillisecond);

}  // namespace qvfsps11g_bench

BENCHMARK_MAIN();
