// The delay between the trigger and the acquisition's frame counter, by span
// and trigger source, measured on the boards.
#include <array>

#include "driver/mem_control.h"
#include "driver/value_helpers.h"

namespace driver {
namespace {

struct LatencyRow {
  double span;
  int32_t extDelay, extBase, extEngine;
  int32_t delay, latencyLessDelay;
};

constexpr std::array<LatencyRow, 18> kRows = {{
    {40e6, 5, 60, 2, 74, -6}, {36e6, 5, 60, 2, 74, -6}, {20e6, 2, 77, 1, 84, -4}, {10e6, 1, 65, 1, 69, -2},
    {5e6, 1, 57, 3, 61, -1},  {2e6, 0, 55, 2, 57, 0},   {1e6, 0, 54, 2, 56, -1},  {500e3, 0, 50, 1, 51, -1},
    {200e3, 0, 36, 3, 39, -1}, {100e3, 0, 34, 1, 35, -1}, {50e3, 0, 30, 3, 33, -1}, {20e3, 0, 33, 2, 34, -1},
    {10e3, 0, 33, 2, 34, -1}, {5e3, 0, 31, 2, 33, -1},  {2e3, 0, 29, 3, 32, -1},  {1e3, 0, 30, 2, 32, 1},
    {500, 0, 33, 1, 34, 1},   {200, 0, 33, 1, 34, -1},
}};
constexpr LatencyRow kOther = {0, 0, 31, 2, 32, 0};

}  // namespace

TriggerLatency TriggerLatencyOf(double span, bool externalSource, bool engine) {
  const LatencyRow* row = &kOther;
  for (const LatencyRow& r : kRows)
    if (CompareCoarse(span, r.span) == 0) {
      row = &r;
      break;
    }
  if (externalSource) return {row->extDelay, row->extDelay + row->extBase + (engine ? row->extEngine : 0)};
  return {row->delay, row->delay + row->latencyLessDelay};
}

}  // namespace driver
