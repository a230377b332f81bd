#pragma once

// The loop the qvfsp benchmarks time: the record copied into the analysis
// arrays (capacity samples each, more than the record where an engine works
// at a higher rate in place) and analysed once per iteration.

#include <benchmark/benchmark.h>

#include <complex>
#include <cstddef>
#include <vector>

namespace qvfsp_bench {

template <typename Sample, typename Analyze>
void AnalyzeEveryIteration(benchmark::State& state, const std::vector<std::complex<Sample>>& record,
                           std::size_t capacity, Analyze analyze) {
  const int n = static_cast<int>(record.size());
  std::vector<double> i(capacity), q(capacity), refI(capacity), refQ(capacity);
  for (auto _ : state) {
    for (int k = 0; k < n; ++k) {
      i[k] = record[k].real();
      q[k] = record[k].imag();
    }
    const int result = analyze(i.data(), q.data(), refI.data(), refQ.data(), n);
    if (result != 0) state.SkipWithError("the analysis failed");
    benchmark::DoNotOptimize(result);
  }
}

}  // namespace qvfsp_bench
