// DoAnalysis over a six-subframe record (trigger time reference, midamble
// phase reference, every timeslot). The record is a file of float64
// (re, im) pairs at 6.4 MHz written by tdscdma_bench.py:
//   sorrel_tdscdma_bench --record=<file> [benchmark options]
// Beside it, the spline evaluation of the timing search alone, by the
// library and by the point-by-point bisection it replaced, with their ratio
// (on stderr, so that the JSON output stays as it is).

#include <benchmark/benchmark.h>

#include "sorrel/Spline.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "sorrel/VectorData.h"
#include "spline_reference.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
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

// The timing search's spline work for one timeslot: a window of 866 chips at
// three samples a chip, evaluated at the 848 chip positions for each of 21
// offsets, real and imaginary part.
struct TimingSearchSplines {
  static constexpr int kSamplesPerChip = 3, kChips = 848, kOffsets = 21;
  VecReal32 x, re, im, reTable, imTable;
  std::vector<VecReal32> at;

  TimingSearchSplines() : x(866 * kSamplesPerChip), re(x.GetSize()), im(x.GetSize()), at(kOffsets) {
    for (int i = 0; i < x.GetSize(); ++i) {
      x[i] = static_cast<float>(i);
      re[i] = static_cast<float>(std::cos(0.7 * i) + 0.3 * std::sin(0.11 * i));
      im[i] = static_cast<float>(std::sin(0.7 * i) - 0.2 * std::cos(0.05 * i));
    }
    Spline spline;
    spline.MakeSplineTable(reTable, re, x);
    spline.MakeSplineTable(imTable, im, x);
    for (int k = 0; k < kOffsets; ++k) {
      at[k].Resize(kChips);
      for (int c = 0; c < kChips; ++c) at[k][c] = static_cast<float>((c + 1) * kSamplesPerChip) + (-0.1f + 0.01f * k);
    }
  }

  // Every offset through evaluate(out, at, y, table) for both parts.
  template <typename Evaluate>
  void Run(VecReal32& outRe, VecReal32& outIm, Evaluate evaluate) const {
    for (const VecReal32& a : at) {
      evaluate(outRe, a, re, reTable);
      evaluate(outIm, a, im, imTable);
    }
  }
};

const TimingSearchSplines& Splines() {
  static const TimingSearchSplines splines;
  return splines;
}

void BM_TimingSearchSplineLibrary(benchmark::State& state) {
  const TimingSearchSplines& s = Splines();
  Spline spline;
  VecReal32 re, im;
  for (auto _ : state) {
    s.Run(re, im, [&](VecReal32& out, const VecReal32& at, const VecReal32& y, const VecReal32& table) {
      spline.Interpolate(out, at, y, s.x, table);
    });
    benchmark::DoNotOptimize(re[0] + im[0]);
  }
}
BENCHMARK(BM_TimingSearchSplineLibrary)->Unit(benchmark::kMicrosecond);

void BM_TimingSearchSplineReference(benchmark::State& state) {
  const TimingSearchSplines& s = Splines();
  test::ReferenceSplint reference;
  VecReal32 re, im;
  for (auto _ : state) {
    s.Run(re, im, [&](VecReal32& out, const VecReal32& at, const VecReal32& y, const VecReal32& table) {
      reference.Each(out, at, y, s.x, ConstData(table));
    });
    benchmark::DoNotOptimize(re[0] + im[0]);
  }
}
BENCHMARK(BM_TimingSearchSplineReference)->Unit(benchmark::kMicrosecond);

// True when the library gives the reference's bits on the timing search.
bool SplinesAgree() {
  const TimingSearchSplines& s = Splines();
  Spline spline;
  test::ReferenceSplint reference;
  VecReal32 got, want;
  bool same = true;
  s.Run(got, got, [&](VecReal32&, const VecReal32& at, const VecReal32& y, const VecReal32& table) {
    spline.Interpolate(got, at, y, s.x, table);
    reference.Each(want, at, y, s.x, ConstData(table));
    same = same && got.GetSize() == want.GetSize() &&
           std::memcmp(&got[0], &want[0], sizeof(float) * static_cast<std::size_t>(got.GetSize())) == 0;
  });
  return same;
}

// Passes every run on to the reporter the options chose and keeps the least
// real time per iteration of each benchmark over its repetitions (the
// machine's other load only ever adds time), or the median when only
// aggregates are reported.
class TimeKeeper : public benchmark::BenchmarkReporter {
 public:
  explicit TimeKeeper(std::unique_ptr<benchmark::BenchmarkReporter> shown) : m_shown(std::move(shown)) {}
  bool ReportContext(const Context& context) override {
    m_shown->SetOutputStream(&GetOutputStream());
    m_shown->SetErrorStream(&GetErrorStream());
    return m_shown->ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const auto [kept, first] = m_seconds.emplace(run.run_name.function_name, seconds);
      if (!first && (median ? !m_sawIteration : seconds < kept->second)) kept->second = seconds;
      m_sawIteration = m_sawIteration || !median;
    }
    m_shown->ReportRuns(runs);
  }
  void Finalize() override { m_shown->Finalize(); }
  double Seconds(const std::string& name) const {
    const auto found = m_seconds.find(name);
    return found == m_seconds.end() ? 0.0 : found->second;
  }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> m_shown;
  std::map<std::string, double> m_seconds;
  bool m_sawIteration = false;
};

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
  bool json = false;
  for (const char* option : rest) json = json || std::strcmp(option, "--benchmark_format=json") == 0;
  if (!SplinesAgree()) {
    std::fprintf(stderr, "the library's spline differs from the reference bisection\n");
    return 1;
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  TimeKeeper keeper(json ? std::unique_ptr<benchmark::BenchmarkReporter>(new benchmark::JSONReporter)
                         : std::unique_ptr<benchmark::BenchmarkReporter>(new benchmark::ConsoleReporter));
  benchmark::RunSpecifiedBenchmarks(&keeper);
  benchmark::Shutdown();
  const double library = keeper.Seconds("BM_TimingSearchSplineLibrary");
  const double reference = keeper.Seconds("BM_TimingSearchSplineReference");
  if (library > 0 && reference > 0)
    std::fprintf(stderr, "timing-search splines: reference %.1f us, library %.1f us, reference / library %.2f\n",
                 reference * 1e6, library * 1e6, reference / library);
  return 0;
}
