// Transfer efficiency of a packet's channel with its one-packet cache.

#include "fsp/shared/wlan/ofdm_transfer_efficiency.h"

#include <algorithm>

#include "fsp/shared/wlan/ofdm_channel.h"

namespace fsp::wlan {

namespace {

// Computes the transfer efficiency of a whole packet once and hands it out per stream. Of compares
// the segment's packet number with the cached one and calls Compute when they differ; Compute
// collects the packet's long trainings through the segment links, estimates the channel for each
// stream and fills one row of values_ per stream. Segments must therefore be linked and numbered
// before Of is called.
bool PacketTraining(const WlanSegment& s, bool legacy) {
  return s.signalType == kHtFirstLongTraining || s.signalType == kHtLongTraining ||
         (legacy && s.signalType == kOfdmLongTraining);
}

}  // namespace

const double* OfdmTransferEfficiencyCache::Of(const WlanSegment& s, int32_t stream, int32_t txn, int32_t rxn,
                                              const OfdmTables& tables) {
  // A segment numbered -1 is computed on every call, and so is whatever follows a failed Compute,
  // which leaves -1 here.
  if (s.packet != packet_ || packet_ < 0) {
    if (!Compute(s, txn, rxn, tables)) {
      packet_ = -1;
      return nullptr;
    }
    packet_ = s.packet;
  }
  return values_[size_t(std::clamp(stream, 0, 3))].data();
}

bool OfdmTransferEfficiencyCache::Compute(const WlanSegment& s, int32_t txn, int32_t rxn, const OfdmTables& tables) {
  txn = std::clamp(txn, 1, 4);
  rxn = std::clamp(rxn, 1, 4);
  const WlanSegment* first = &s;
  while (first->previous != nullptr && first->previous->packet == s.packet) first = first->previous;

  // The packet's long trainings per receive antenna, and its spatial mapping.
  // (A mixed-mode packet's legacy long training was made before its
  // HT-SIG told the format: the packet is legacy when no segment says else.)
  int32_t mapping = -1;
  // This pass has to finish before trainings are picked, since a later segment may carry the
  // format that rules the legacy training out.
  bool legacy = true;
  for (const WlanSegment* p = first; p != nullptr && p->packet == s.packet; p = p->next) {
    if (mapping < 0 && p->spatialMapping >= 0) mapping = p->spatialMapping;
    if (p->packetFormat == 1 || p->packetFormat == 2) legacy = false;
  }
  std::array<std::array<const WlanSegment*, 4>, 4> trainings{};
  std::array<int32_t, 4> count{};
  for (const WlanSegment* p = first; p != nullptr && p->packet == s.packet; p = p->next) {
    const int32_t a = p->rxAntenna;
    // The limit of txn, at most 4, also keeps the index inside the array; segments with an unset
    // antenna, -1, are passed over.
    if (a < 0 || a >= rxn || !PacketTraining(*p, legacy) || count[size_t(a)] >= txn) continue;
    trainings[size_t(a)][size_t(count[size_t(a)]++)] = p;
  }
  if (count[0] == 0) return false;

  const WlanSegment& reference = *trainings[0][0];
  const int8_t* kinds = tables.CarrierMap(reference.packetMode, reference.signalType);
  if (kinds == nullptr) return false;
  const int32_t n = count[0];
  // Antenna 1 joins only with as many trainings as antenna 0: with counts 2 and 1 the result rests
  // on antenna 0 alone.
  const bool second = rxn > 1 && count[1] == n;
  for (int32_t k = 0; k < txn; ++k) {
    const int32_t r = OfdmStreamShiftRamp(txn, k);
    const auto* ramp = r >= 0 ? &tables.CyclicShiftRamp(r) : nullptr;
    std::array<OfdmChannelEstimate, 2> estimate;
    OfdmStreamEstimate(trainings[0].data(), n, k, kinds, ramp, estimate[0]);
    if (second) OfdmStreamEstimate(trainings[1].data(), n, k, kinds, ramp, estimate[1]);
    OfdmTransferEfficiency(mapping, second ? rxn : 1, estimate[0], second ? &estimate[1] : nullptr, n, k,
                           values_[size_t(k)].data());
  }
  return true;
}

}  // namespace fsp::wlan
