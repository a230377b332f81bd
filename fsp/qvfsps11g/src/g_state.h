#pragma once

// What the 802.11a/b/g library keeps between calls, apart from the
// conditioner (fsp/shared/wlan) and the run state of the analysis.

#include <cstdint>

#include "analysis_arena.h"
#include "fsp/shared/wlan/constellation.h"
#include "g_records.h"
#include "message_buffer.h"

namespace fsp::s11g {

using fsp::s11n::AnalysisArena;
using fsp::s11n::MessageBuffer;

struct GState {
  GSettings requested = kRequestedDefaults;
  GSettings effective{};
  GMeasurementSelection selection{};
  GCarrierSelection carriers = InitialCarrierSelection();
  // Settings words kept behind the carrier selection (not stored in a
  // result file): the mean removal of the analysis and its input filter
  // are on as the library is loaded.
  int32_t ofdmMode = 1;
  int32_t iqOffsetAdjustment = 1;
  int32_t inputFilter = 1;
  int32_t constellationNormalization = 0;
  // The last constellation call's largest value and ideal points.
  fsp::wlan::WlanConstellationResult constellation;
  MessageBuffer message;
  AnalysisArena arena;
};

}  // namespace fsp::s11g
