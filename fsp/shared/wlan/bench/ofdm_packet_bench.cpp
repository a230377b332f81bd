// The analysis of one OFDM packet in 1 ms of a two-antenna 40 MHz record
// (preamble search, long training, SIGNAL and HT-SIG, HT trainings and 250
// single-stream data symbols on each antenna with their frequency searches
// and timing iterations), beside the floor of the same number of FFTW3
// transforms (FFTW_ESTIMATE plans, this process). The record comes from the
// NumPy generator: run_wlan_bench.py writes it and names it in
// WLAN_BENCH_PACKET_RECORD (two antennas of 40000 samples, I and Q
// interleaved, float64).

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fsp/shared/wlan/block_search.h"
#include "fsp/shared/wlan/channel_resampler.h"
#include "fsp/shared/wlan/linear_memory.h"
#include "fsp/shared/wlan/ofdm_packet_receiver.h"
#include "fsp/shared/wlan/ofdm_tables.h"
#include "fsp/shared/wlan/segment_list.h"

namespace ofdm_packet_bench {

using namespace fsp::wlan;

constexpr int kSamples = 40000;
constexpr int kAntennas = 2;
// Transforms of one single-stream data symbol: three passes of the fine
// frequency search (6 stages x 31), the common phase, the spectrum and the
// ideal time signal.
constexpr int kPerDataSymbol = 3 * (6 * 31 + 3);
// Per packet: the preamble search and short training (191 x 128 + 20 x 32),
// the mode decision and fine search of the long training (1 + 186 of 256
// points), about 3 transforms per further field and antenna.
constexpr int kPreamble128 = 191, kPreamble256 = 1 + 186;

struct Record {
  std::vector<double> i[kAntennas], q[kAntennas];
  bool ok = false;
  Record() {
    const char* path = std::getenv("WLAN_BENCH_PACKET_RECORD");
    if (path == nullptr) return;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return;
    std::vector<double> x(size_t(2 * kSamples * kAntennas));
    ok = std::fread(x.data(), sizeof(double), x.size(), f) == x.size();
    std::fclose(f);
    for (size_t a = 0; a < kAntennas; ++a) {
      i[a].resize(kSamples), q[a].resize(kSamples);
      for (size_t k = 0; k < kSamples; ++k) {
        i[a][k] = x[2 * (a * kSamples + k)];
        q[a][k] = x[2 * (a * kSamples + k) + 1];
      }
    }
  }
};

int32_t g_dataSegments = 0, g_fieldSegments = 0;

void BM_OfdmPacketAnalysis(benchmark::State& state) {
  static OfdmTables tables;
  tables.Build(8);
  static Record r;
  if (!r.ok) {
    state.SkipWithError("no record (WLAN_BENCH_PACKET_RECORD)");
    return;
  }
  WlanLinearMemory memory(64 << 20);
  WlanSegmentList list(memory, [](const char*) {});
  WlanChannelResampler resampler;
  const double* ip[] = {r.i[0].data(), r.i[1].data()};
  const double* qp[] = {r.q[0].data(), r.q[1].data()};
  resampler.SetBlock(0, 1, kAntennas, ip, qp, 0, kSamples);
  resampler.ResetAlignment();
  OfdmPacketReceiver receiver(tables, list, resampler);
  receiver.SetRate(1.0);
  receiver.SetCounts(kAntennas, 1);
  WlanReceivers none;
  WlanBlockSearch search(list, none);
  for (auto _ : state) {
    memory.Reset();
    list.Clear();
    receiver.ClearPacket();
    search.SetSearchRange(40, kSamples - 100);
    if (receiver.PreambleSearch(search) <= 0) break;
    WlanSegment* last = nullptr;
    for (WlanSegment* s = list.Head(); s != nullptr; s = s->next)
      if (s->signalType == kOfdmShortTraining && s->rxAntenna == 0) last = s;
    WlanPacketState h{};
    h.autoDetect = 1;
    h.spatialStreams = h.expectedLongTrainings = 1;
    h.currentSegment = last;
    h.expectedType = kOfdmLongTraining;
    benchmark::DoNotOptimize(receiver.Chain(int32_t(last->start + last->length), kSamples, h, true));
  }
  g_dataSegments = g_fieldSegments = 0;
  for (WlanSegment* s = list.Head(); s != nullptr; s = s->next) {
    if (s->signalType >= kOfdmData6M && s->signalType <= kOfdmData54M) ++g_dataSegments;
    else if (s->signalType != kOfdmShortTraining) ++g_fieldSegments;
  }
  state.counters["data_segments"] = g_dataSegments;
  state.counters["transforms"] = g_dataSegments * kPerDataSymbol + kPreamble128 + kPreamble256 + 3 * g_fieldSegments;
  if (g_dataSegments < 2 * 250) state.SkipWithError("the packet's data symbols were not all demodulated");
}
BENCHMARK(BM_OfdmPacketAnalysis)->Unit(benchmark::kMillisecond);

void BM_FftwFloorOfdmPacket(benchmark::State& state) {
  fftw_complex* a = fftw_alloc_complex(256);
  fftw_complex* b = fftw_alloc_complex(256);
  for (int k = 0; k < 256; ++k) a[k][0] = 0.01 * k, a[k][1] = -0.02 * k;
  fftw_plan p128 = fftw_plan_dft_1d(128, a, b, FFTW_FORWARD, FFTW_ESTIMATE);
  fftw_plan p256 = fftw_plan_dft_1d(256, a, b, FFTW_FORWARD, FFTW_ESTIMATE);
  const int n128 = g_dataSegments * kPerDataSymbol + kPreamble128 + 3 * g_fieldSegments;
  for (auto _ : state) {
    for (int k = 0; k < n128; ++k) fftw_execute(p128);
    for (int k = 0; k < kPreamble256; ++k) fftw_execute(p256);
    benchmark::DoNotOptimize(b[0][0]);
  }
  state.counters["transforms"] = n128 + kPreamble256;
  fftw_destroy_plan(p128);
  fftw_destroy_plan(p256);
  fftw_free(a);
  fftw_free(b);
}
BENCHMARK(BM_FftwFloorOfdmPacket)->Unit(benchmark::kMillisecond);

}  // namespace ofdm_packet_bench
