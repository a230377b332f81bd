// DoAnalysis over a six-subframe record (trigger time reference, midamble
// phase reference, every timeslot). The record is a file of float64
// (re, im) pairs at 6.4 MHz written by tdscdma_bench.py:
//   sorrel_tdscdma_bench --record=<file> [benchmark options]

#include <benchmark/benchmark.h>

#include "sorrel/TDSCDMA_Analysis.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Sorrel;

constexpr float kRate = 6.4e6f;
constexpr int kScramblingCode = 10;  // the generator's default midamble code

std::vector<double> g_i, g_q;

bool ReadRecord(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  double pair[2];
  while (std::fread(pair, sizeof pair, 1, f) == 1) {
    g_i.push_back(pair[0]);
    g_q.push_back(pair[1]);
  }
  std::fclose(f);
  return !g_i.empty();
}

void BM_AnalyzeSixSubframes(benchmark::State& state) {
  TDSCDMA_Analysis analysis;
  analysis.SetSamplingRate(kRate);
  analysis.SetTimeReference(TDS_REF_TRIGGER);
  analysis.SetPhaseReference(TDS_REF_MIDAMBLE);
  analysis.setTriggerPos(0);
  analysis.SetScramblingCode(kScramblingCode);
  analysis.SetFlagAutoDetect(0);
  analysis.SetFlagAnalyzeAllTimeslots(1);
  const int n = static_cast<int>(g_i.size());
  for (auto _ : state) {
    analysis.SetSourceIQData(g_i.data(), g_q.data(), n, 0);
    if (analysis.DoAnalysis() != TDS_OK) state.SkipWithError("DoAnalysis failed");
    benchmark::DoNotOptimize(analysis.GetResults());
    benchmark::ClobberMemory();
  }
  state.counters["evm_ts1"] = analysis.GetResults()->evmRms[1];
}
BENCHMARK(BM_AnalyzeSixSubframes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  const char* record = nullptr;
  for (int k = 0; k < argc; ++k) {
    if (std::strncmp(argv[k], "--record=", 9) == 0)
      record = argv[k] + 9;
    else
      rest.push_back(argv[k]);
  }
  if (record == nullptr || !ReadRecord(record)) {
    std::fprintf(stderr, "usage: %s --record=<float64 (re, im) pairs at 6.4 MHz> [benchmark options]\n", argv[0]);
    return 2;
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
