#include "familyb/block_geometry.h"

#include <cmath>

namespace driver::familyb {
namespace {

bool SameSpan(double a, double b) { return std::fabs(a - b) < 0.01; }

struct LatencyRow {
  double span;
  int32_t samples;
};
constexpr LatencyRow kLatency[] = {{20e6, 37}, {15e6, 37}, {10e6, 45}, {5e6, 47},  {2e6, 48}, {1e6, 49},
                                   {500e3, 42}, {200e3, 26}, {100e3, 20}, {50e3, 17}, {20e3, 15}};
constexpr int32_t kOtherLatency = 15;

}  // namespace

void DeriveBlockGeometry(TSetupRecord& record, int32_t maxFrameSlots) {
  record.FrameBlockSize = record.BlockSize;
  const int64_t slotsPerBlock = int64_t{record.BlockSize} + kBlockExtraSlots;
  record.BlockNum = slotsPerBlock > 0 ? static_cast<int32_t>(maxFrameSlots / slotsPerBlock) : 0;
  record.Bins = static_cast<int32_t>(std::nearbyint(record.BBSpan * record.FrameLength)) + 1;
  record.ZoomCenterFrequency = record.CenterFrequency;
  record.ZoomFactor = 1;
  record.ZoomTimeScale = 1;
  record.ZoomBins = record.Bins;
}

int32_t TriggerLatencySamples(double bbSpan) {
  for (const LatencyRow& row : kLatency)
    if (SameSpan(bbSpan, row.span)) return row.samples;
  return kOtherLatency;
}

int32_t IqTriggerDelayFrames(uint8_t triggerDomain, double bbSpan) {
  const bool wide = SameSpan(bbSpan, 20e6) || SameSpan(bbSpan, 15e6);
  const bool mid = SameSpan(bbSpan, 10e6);
  if (triggerDomain == kDomainTime) return wide ? 5 : mid ? 3 : 1;
  return wide ? 6 : mid ? 4 : 2;
}

}  // namespace driver::familyb
