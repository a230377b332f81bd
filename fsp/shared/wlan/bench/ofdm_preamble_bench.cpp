// The OFDM preamble search and short-training synchronisation of one legacy
// packet in 4000 samples of a 40 MHz record, beside the floor of the same
// number of FFTW3 transforms (FFTW_ESTIMATE plans, this process): per
// packet one 128-point transform for the bandwidth, one for the coarse
// search, 6 x 31 for the fine search and up to 3 for the timing, and two
// 32-point transforms per short-training period (10 periods).

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <random>
#include <vector>

#include "fsp/shared/wlan/block_search.h"
#include "fsp/shared/wlan/channel_resampler.h"
#include "fsp/shared/wlan/linear_memory.h"
#include "fsp/shared/wlan/ofdm_receiver.h"
#include "fsp/shared/wlan/ofdm_tables.h"
#include "fsp/shared/wlan/segment_list.h"

namespace ofdm_preamble_bench {

using namespace fsp::wlan;

constexpr int kSamples = 4000;
constexpr int kPacketStart = 1200;
constexpr int kTransforms128 = 1 + 1 + 6 * 31 + 3;
constexpr int kTransforms32 = 2 * 10;

struct Record {
  std::vector<double> i = std::vector<double>(kSamples), q = std::vector<double>(kSamples);
  explicit Record(const OfdmTables& t) {
    // Short training (two times its five periods), long training, then four
    // symbols of random QPSK tones; a little noise everywhere.
    std::mt19937 rng(3);
    std::normal_distribution<double> g(0.0, 0.001);
    const OfdmTables::Mode& m = t.ModeTables(0);
    for (int k = 0; k < 320; ++k) {
      i[size_t(kPacketStart + k)] = m.shortTimeI[size_t(k % 160)];
      q[size_t(kPacketStart + k)] = m.shortTimeQ[size_t(k % 160)];
      i[size_t(kPacketStart + 320 + k)] = m.longTimeI[size_t(k)];
      q[size_t(kPacketStart + 320 + k)] = m.longTimeQ[size_t(k)];
    }
    std::uniform_int_distribution<int> bit(0, 1);
    for (int k = kPacketStart + 640; k < kPacketStart + 640 + 640; ++k) {
      i[size_t(k)] = 0.3 * (2 * bit(rng) - 1);
      q[size_t(k)] = 0.3 * (2 * bit(rng) - 1);
    }
    for (int k = 0; k < kSamples; ++k) i[size_t(k)] += g(rng), q[size_t(k)] += g(rng);
  }
};

void BM_OfdmPreambleSearchPacket(benchmark::State& state) {
  static OfdmTables tables;
  tables.Build(8);
  Record r(tables);
  WlanLinearMemory memory(16 << 20);
  WlanSegmentList list(memory, [](const char*) {});
  WlanChannelResampler resampler;
  const double* ip[] = {r.i.data()};
  const double* qp[] = {r.q.data()};
  resampler.SetBlock(0, 1, 1, ip, qp, 0, int64_t(r.i.size()));
  resampler.ResetAlignment();
  OfdmReceiver receiver(tables, list, resampler);
  receiver.SetRate(1.0);
  WlanReceivers none;
  WlanBlockSearch search(list, none);
  int32_t found = 0;
  for (auto _ : state) {
    memory.Reset();
    list.Clear();
    search.SetSearchRange(40, kSamples - 100);
    found = receiver.PreambleSearch(search);
    benchmark::DoNotOptimize(found);
  }
  if (found != 1 || list.Count() < 6) state.SkipWithError("the packet was not found");
}
BENCHMARK(BM_OfdmPreambleSearchPacket);

void BM_FftwFloorPacket(benchmark::State& state) {
  fftw_complex* a = fftw_alloc_complex(128);
  fftw_complex* b = fftw_alloc_complex(128);
  for (int k = 0; k < 128; ++k) a[k][0] = std::cos(0.1 * k), a[k][1] = std::sin(0.3 * k);
  fftw_plan p128 = fftw_plan_dft_1d(128, a, b, FFTW_FORWARD, FFTW_ESTIMATE);
  fftw_plan p32 = fftw_plan_dft_1d(32, a, b, FFTW_FORWARD, FFTW_ESTIMATE);
  for (auto _ : state) {
    for (int k = 0; k < kTransforms128; ++k) fftw_execute(p128);
    for (int k = 0; k < kTransforms32; ++k) fftw_execute(p32);
    benchmark::DoNotOptimize(b[0][0]);
  }
  fftw_destroy_plan(p128);
  fftw_destroy_plan(p32);
  fftw_free(a);
  fftw_free(b);
}
BENCHMARK(BM_FftwFloorPacket);

}  // namespace ofdm_preamble_bench
