#pragma once

// What the 802.11n library keeps between calls, apart from the channel
// conditioners (fsp/shared/wlan) and the run state of the analysis driver.

#include <cstdint>

#include "analysis_arena.h"
#include "fsp/shared/wlan/constellation.h"
#include "message_buffer.h"
#include "wlan_records.h"

namespace fsp::s11n {

// The largest maximum trigger difference accepted, in samples.
constexpr int32_t kMaxTriggerDifference = 1024;

struct WlanState {
  WlanRequestedSettings requested = kRequestedDefaults;
  WlanEffectiveSettings effective{};
  WlanMeasurementSelection selection{};
  WlanCarrierSelection carriers = InitialCarrierSelection();
  // Settings outside the stored blocks.
  int32_t iqOffsetAdjustment = 0;
  int32_t includeDataCarriers = 1;
  int32_t includePilotCarriers = 1;
  int32_t constellationNormalization = 0;
  // The maximum trigger difference in samples: written by
  // s11MimoSetMaximumTriggerDifference and by the setup file's
  // TriggerDifference, the last writer governing.
  int32_t triggerDifference = 4;
  // The last constellation call's largest value and ideal points.
  fsp::wlan::WlanConstellationResult constellation;
  MessageBuffer message;
  AnalysisArena arena;
};

}  // namespace fsp::s11n
