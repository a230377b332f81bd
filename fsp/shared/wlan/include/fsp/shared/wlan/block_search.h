#pragma once

// The search and demodulation of one block: the preamble searches in their
// order, then the payload demodulators run over the stretches that no
// segment covers yet (the span iterator), chosen by the packet header
// state. The searchers and demodulators are hand-over points
// (WlanReceivers); this base finds nothing and demodulates nothing.

#include <cstdint>

#include "fsp/shared/wlan/segment.h"
#include "fsp/shared/wlan/segment_list.h"

namespace fsp::wlan {

class WlanBlockSearch;

class WlanReceivers {
 public:
  virtual ~WlanReceivers() = default;
  // The DSSS preamble search over the spans of the search range (pattern
  // 144 bits with header 48, or 72 with 24): negative on failure.
  virtual int32_t SearchDsssPreamble(WlanBlockSearch&, int32_t /*patternBits*/, int32_t /*headerBits*/) { return 0; }
  virtual int32_t SearchOfdmPreamble(WlanBlockSearch&) { return 0; }
  // Payload demodulators over [start, end): the position where they
  // stopped, negative on failure.
  virtual int32_t DemodulateDsss(int32_t /*start*/, int32_t end, bool /*last*/, WlanPacketState&) { return end; }
  virtual int32_t DemodulateCck(int32_t /*start*/, int32_t end, bool /*last*/, WlanPacketState&) { return end; }
  virtual int32_t DemodulatePbcc(int32_t /*start*/, int32_t end, bool /*last*/, WlanPacketState&) { return end; }
  virtual int32_t RunOfdmChain(int32_t /*start*/, int32_t end, bool /*last*/, WlanPacketState&) { return end; }
  // SIGNAL, SERVICE, LENGTH and CRC of a DSSS header segment into the state.
  virtual void DecodeDsssHeader(const WlanSegment&, WlanPacketState&) {}
  // The header segment whose last symbol the DSSS receiver continues from.
  virtual void SetDsssHeader(const WlanSegment&) {}
  // A new OFDM packet begins: the OFDM chain forgets its current packet.
  virtual void ClearOfdmPacket() {}
};

class WlanBlockSearch {
 public:
  WlanBlockSearch(WlanSegmentList& list, WlanReceivers& receivers) : list_(list), receivers_(&receivers) {}

  void SetReceivers(WlanReceivers& receivers) { receivers_ = &receivers; }
  WlanReceivers& Receivers() { return *receivers_; }

  // The standard type ('a', 'b', 'g', 'n'), the samples kept back at the end
  // of a block cut for length, and the whole samples per chip.
  void Configure(int32_t standardType, int32_t tailReserve, int32_t wholeSamplesPerChip) {
    standardType_ = standardType;
    tailReserve_ = tailReserve;
    wholeSamplesPerChip_ = wholeSamplesPerChip;
  }

  // The header rule of the 802.11a/b/g build: a long-training segment (not
  // a short training) before a stretch opens the OFDM packet and makes the
  // SIGNAL field expected; a DSSS header of 2 Mbit/s with SERVICE bit 0
  // announces 802.11g payload only to standard type 'g', which then keeps
  // the fallback type.
  void SetLongTrainingHeaders(bool on) { longTrainingHeaders_ = on; }

  // [start, end): the new analysis position, or -1 when a search or a
  // demodulator failed.
  int32_t SearchBlock(int32_t start, int32_t end, int32_t txn, bool tooLong);

  // The span iterator: the range and its cursor.
  void SetSearchRange(int32_t start, int32_t end) {
    cursor_ = start;
    rangeStart_ = start;
    rangeEnd_ = end;
  }
  void Rewind() { cursor_ = rangeStart_; }
  // The next stretch [start, end) of the range not covered by segments: 0,
  // or -1 at the end of the range. With header handling, a DSSS header or
  // an OFDM short training before the stretch sets the packet state.
  int32_t NextSpan(int32_t& start, int32_t& end, bool headerHandling, WlanPacketState* state);

  WlanPacketState& PacketState() { return packet_; }
  WlanSegmentList& List() { return list_; }
  int32_t RangeEnd() const { return rangeEnd_; }

 private:
  WlanSegmentList& list_;
  WlanReceivers* receivers_;
  WlanPacketState packet_{};
  int32_t standardType_ = 'n';
  int32_t tailReserve_ = 0;
  int32_t wholeSamplesPerChip_ = 1;
  bool longTrainingHeaders_ = false;
  int32_t cursor_ = 0, rangeStart_ = 0, rangeEnd_ = 0;
};

}  // namespace fsp::wlan
