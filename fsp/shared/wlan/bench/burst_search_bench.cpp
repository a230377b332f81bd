// The burst search of 1 ms of a 4-channel 40 MHz record: a burst mask per
// channel, the block finder on channel 0's, and the channel alignment of
// the block. run_wlan_bench.py runs it beside wlan_burst_numpy.py (the
// power envelope, threshold runs and numpy.correlate over the same lags)
// on the same samples.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fsp/shared/wlan/burst_mask.h"
#include "fsp/shared/wlan/linear_memory.h"
#include "fsp/shared/wlan/channel_resampler.h"

namespace burst_search_bench {

using namespace fsp::wlan;

constexpr int kChannels = 4;
constexpr int kSamples = 40000;  // 1 ms at 40 MHz

// The closed form wlan_burst_numpy.py computes too: a burst over the middle
// of the record, each channel 0.37 samples later than the one before.
double Sample(int channel, int k, bool imaginary) {
  const double t = k - 0.37 * channel;
  const double on = (t >= 5000 && t < 35000) ? 1.0 : 0.0;
  return on * (imaginary ? std::sin(0.013 * t) + 0.5 * std::cos(0.071 * t) : std::cos(0.011 * t) - 0.25 * std::sin(0.05 * t));
}

using Region = WlanLinearMemory;

void BM_WlanBurstSearch(benchmark::State& state) {
  std::vector<std::vector<double>> i(kChannels, std::vector<double>(kSamples)), q = i;
  for (int c = 0; c < kChannels; ++c)
    for (int k = 0; k < kSamples; ++k) {
      i[size_t(c)][size_t(k)] = Sample(c, k, false);
      q[size_t(c)][size_t(k)] = Sample(c, k, true);
    }
  const double* ip[kChannels] = {i[0].data(), i[1].data(), i[2].data(), i[3].data()};
  const double* qp[kChannels] = {q[0].data(), q[1].data(), q[2].data(), q[3].data()};
  Region region(1 << 20);
  std::vector<double> scratchI(WlanChannelResampler::kScratchLength), scratchQ(WlanChannelResampler::kScratchLength);
  WlanChannelResampler resampler;
  for (auto _ : state) {
    region.Reset();
    WlanBurstMask masks[kChannels];
    for (int c = 0; c < kChannels; ++c) BuildBurstMask(ip[c], qp[c], kSamples, 1.0, region, masks[c]);
    int32_t position = 256, end = kSamples - 256;
    FindBlock(masks[0], 29, position, end);
    resampler.SetBlock(0, 1, kChannels, ip, qp, 0, kSamples);
    resampler.ResetAlignment();
    resampler.AlignChannels(position, end - position, 4.0, 1.0, scratchI.data(), scratchQ.data());
    benchmark::DoNotOptimize(resampler.Delay(1));
  }
}
BENCHMARK(BM_WlanBurstSearch)->Unit(benchmark::kMillisecond);

}  // namespace burst_search_bench
