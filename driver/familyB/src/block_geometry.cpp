#include "familyb/block_geometry.h"

#include <cmath>
#include <iterator>
#include <tuple>

namespace driver::familyb {
namespace {

bool SameSpan(double a, double b) { return std::fabs(a - b) < 0.01; }

// The spans of the latency table, in its order.
constexpr double kLatencySpans[] = {20e6, 15e6, 10e6, 5e6, 2e6, 1e6, 500e3, 200e3, 100e3, 50e3, 20e3};
static_assert(std::size(kLatencySpans) == std::tuple_size_v<decltype(AcquisitionLayout::latency)>);

}  // namespace

void DeriveBlockGeometry(TSetupRecord& record, int32_t maxFrameSlots, const AcquisitionLayout& layout) {
  record.FrameBlockSize = record.BlockSize;
  const int64_t slotsPerBlock = int64_t{record.BlockSize} + layout.spareSlotsPerBlock;
  record.BlockNum = slotsPerBlock > 0 ? static_cast<int32_t>(maxFrameSlots / slotsPerBlock) : 0;
  record.Bins = static_cast<int32_t>(std::nearbyint(record.BBSpan * record.FrameLength)) + 1;
  record.ZoomCenterFrequency = record.CenterFrequency;
  record.ZoomFactor = 1;
  record.ZoomTimeScale = 1;
  record.ZoomBins = record.Bins;
}

int32_t TriggerLatencySamples(double bbSpan, const AcquisitionLayout& layout) {
  for (size_t k = 0; k < std::size(kLatencySpans); ++k)
    if (SameSpan(bbSpan, kLatencySpans[k])) return layout.latency[k];
  return layout.otherLatency;
}

int32_t IqTriggerDelayFrames(uint8_t triggerDomain, double bbSpan) {
  const bool wide = SameSpan(bbSpan, 20e6) || SameSpan(bbSpan, 15e6);
  const bool mid = SameSpan(bbSpan, 10e6);
  if (triggerDomain == kDomainTime) return wide ? 5 : mid ? 3 : 1;
  return wide ? 6 : mid ? 4 : 2;
}

}  // namespace driver::familyb
