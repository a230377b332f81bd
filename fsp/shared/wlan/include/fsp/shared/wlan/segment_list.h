#pragma once

// The segment list of one analysis: records taken from the analysis memory,
// kept in start order, with the latest-starting segment of the preamble
// class and of the other types, and the packet numbering.

#include <cstdint>
#include <functional>

#include "fsp/shared/wlan/segment.h"
#include "fsp/shared/wlan/wlan_memory.h"

namespace fsp::wlan {

class WlanSegmentList {
 public:
  static constexpr int32_t kMaxSegments = 300'000;

  // report receives the texts of refusals ("Too many segments").
  WlanSegmentList(WlanMemory& memory, std::function<void(const char*)> report)
      : memory_(memory), report_(std::move(report)) {}

  // Empty, at an analysis start (the memory is reset by its owner).
  void Clear();
  // Appends a segment made elsewhere (a loaded result: in list order, its
  // packet numbers already set) behind the last one.
  void Append(WlanSegment* s);
  // The packet count of segments appended with their numbers.
  void SetPacketCount(int32_t count) { packetCount_ = count; }

  // A new segment of N symbols/tones, M chips/samples and B code bytes,
  // inserted in start order (after the last segment that starts earlier, so
  // a later-created segment with an equal start comes first). Null with
  // "Too many segments" at the limit, null without a text when the memory
  // is full.
  WlanSegment* Create(double start, int32_t signalType, int32_t n, int32_t m, int32_t b);

  // Numbers the segments after the last numbered one: a segment of receive
  // antenna k > 0 first moves k x antennaTimeStep samples later; a packet
  // opens at the first segment, at every DSSS preamble, at an OFDM training
  // segment after one of another kind, and at an OFDM training segment more
  // than 2 x samplesPer40MHz after the end of the training before it.
  void NumberPackets(double antennaTimeStep, double samplesPer40MHz);

  WlanSegment* Head() const { return head_; }
  WlanSegment* Tail() const { return tail_; }
  WlanSegment* LatestPreamble() const { return latestPreamble_; }
  WlanSegment* LatestOther() const { return latestOther_; }
  int32_t Count() const { return count_; }
  int32_t PacketCount() const { return packetCount_; }

 private:
  WlanMemory& memory_;
  std::function<void(const char*)> report_;
  WlanSegment* head_ = nullptr;
  WlanSegment* tail_ = nullptr;
  WlanSegment* latestPreamble_ = nullptr;
  WlanSegment* latestOther_ = nullptr;
  WlanSegment* lastNumbered_ = nullptr;
  int32_t count_ = 0;
  int32_t packetCount_ = 0;
};

}  // namespace fsp::wlan
