#pragma once

// The per-subcarrier transfer efficiency of a packet's channel, kept for the
// packet computed last: every OFDM segment of that packet reads the same
// 128 values (percent, shifted order) of the selected transmit stream.

#include <array>
#include <cstdint>

#include "fsp/shared/wlan/ofdm_tables.h"
#include "fsp/shared/wlan/segment.h"

namespace fsp::wlan {

class OfdmTransferEfficiencyCache {
 public:
  // Forgets the packet (a new analysis or a loaded result reuses numbers).
  void Invalidate() { packet_ = -1; }

  // The 128 values of transmit stream `stream` for the packet of segment s,
  // computed when the packet differs from the cached one: per receive
  // antenna (rxn of them) the packet's long trainings of that antenna, at
  // most txn (types 4, 25 and 26 in a legacy packet, 25 and 26 otherwise),
  // each stream's estimate (OfdmStreamEstimate) and its efficiency
  // (OfdmTransferEfficiency). Null, with the cache cleared, when receive
  // antenna 0 has no long training in the packet.
  const double* Of(const WlanSegment& s, int32_t stream, int32_t txn, int32_t rxn, const OfdmTables& tables);

 private:
  bool Compute(const WlanSegment& s, int32_t txn, int32_t rxn, const OfdmTables& tables);

  int32_t packet_ = -1;
  std::array<std::array<double, 128>, 4> values_{};
};

}  // namespace fsp::wlan
