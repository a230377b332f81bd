// The 802.11b receiver over 1 ms of an 11 Mbit/s CCK record at 44 MHz
// (long preamble search, short preamble search, header, payload segments),
// on the samples of the file named by TAVIK_WLAN_CCK_RECORD (n I values then
// n Q values, doubles; run_wlan_bench.py writes it with the NumPy generator
// and runs the NumPy reference on the same samples).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fsp/shared/wlan/block_search.h"
#include "fsp/shared/wlan/channel_resampler.h"
#include "fsp/shared/wlan/dsss_receiver.h"
#include "fsp/shared/wlan/dsss_tables.h"
#include "fsp/shared/wlan/linear_memory.h"
#include "fsp/shared/wlan/segment_list.h"

namespace cck_analysis_bench {

using namespace fsp::wlan;

constexpr double kSamplesPerChip = 4.0;  // 44 MHz
constexpr int32_t kGuard = 256;

bool ReadRecord(std::vector<double>& i, std::vector<double>& q) {
  const char* path = std::getenv("TAVIK_WLAN_CCK_RECORD");
  if (path == nullptr) return false;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  std::vector<double> all;
  double v[1024];
  size_t got = 0;
  while ((got = std::fread(v, sizeof(double), 1024, f)) > 0) all.insert(all.end(), v, v + got);
  std::fclose(f);
  const size_t n = all.size() / 2;
  i.assign(all.begin(), all.begin() + long(n));
  q.assign(all.begin() + long(n), all.begin() + long(2 * n));
  return n > size_t(2 * kGuard);
}

void BM_DsssCckAnalysis(benchmark::State& state) {
  std::vector<double> i, q;
  if (!ReadRecord(i, q)) {
    state.SkipWithError("TAVIK_WLAN_CCK_RECORD names no record");
    return;
  }
  DsssTables tables;
  tables.Build();
  WlanLinearMemory memory(64 << 20);
  WlanSegmentList list(memory, [](const char*) {});
  WlanChannelResampler resampler;
  const double* ip = i.data();
  const double* qp = q.data();
  resampler.SetBlock(0, 1, 1, &ip, &qp, 0, int64_t(i.size()));
  DsssReceiver receiver(tables, list, resampler);
  DsssHandOver handOver(receiver);
  WlanBlockSearch search(list, handOver);
  search.Configure('b', 0, int32_t(kSamplesPerChip));
  const int32_t n = int32_t(i.size());
  int32_t segments = 0;
  for (auto _ : state) {
    memory.Reset();
    list.Clear();
    receiver.SetChipTime(kSamplesPerChip);
    WlanPacketState& p = search.PacketState();
    p = WlanPacketState{};
    p.fallbackType = p.expectedType = kDsss1M;
    p.autoDetect = 1;
    p.lengthField = p.remainingSymbols = -1;
    benchmark::DoNotOptimize(search.SearchBlock(kGuard, n - kGuard, 1, false));
    segments = list.Count();
  }
  state.counters["segments"] = segments;
}
BENCHMARK(BM_DsssCckAnalysis)->Unit(benchmark::kMillisecond);

}  // namespace cck_analysis_bench
