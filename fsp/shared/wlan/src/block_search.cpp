// Block search order, payload dispatch and the span iterator.

#include "fsp/shared/wlan/block_search.h"

#include <algorithm>

#include "fsp/shared/wlan/header_interpretation.h"

namespace fsp::wlan {

// Finds the preambles of a sample range, then demodulates the stretches between listed segments.
// The preamble searches come first, each from a rewound cursor, and then NextSpan walks the list.
// NextSpan moves cursor_ and lets the segment in front of a span update packet_, so the expected
// type must be read after that call. That type selects the demodulator. A negative receiver result
// ends the search with -1.
int32_t WlanBlockSearch::SearchBlock(int32_t start, int32_t end, int32_t txn, bool tooLong) {
  SetSearchRange(start, end);
  if (standardType_ != 'a' && txn < 2) {
    Rewind();
    if (receivers_->SearchDsssPreamble(*this, 144, 48) < 0) return -1;
    Rewind();
    if (receivers_->SearchDsssPreamble(*this, 72, 24) < 0) return -1;
  }
  if (standardType_ != 'b') {
    Rewind();
    if (receivers_->SearchOfdmPreamble(*this) < 0) return -1;
  }
  if (tooLong) {
    // The range end moves back by tailReserve_ only if that leaves something behind start; a
    // shorter block keeps its full range.
    const int32_t limit = end - tailReserve_;
    if (start < limit) rangeEnd_ = limit;
  }
  Rewind();
  int32_t spanStart = 0, spanEnd = 0, lastEnd = rangeEnd_;
  while (NextSpan(spanStart, spanEnd, true, &packet_) == 0) {
    lastEnd = spanEnd;
    // A span under two samples is skipped, but it has already moved the cursor, updated packet_
    // and set lastEnd.
    if (spanEnd - spanStart < 2) continue;
    // The test is >= because a span may end one sample past rangeEnd_. The demodulator's result
    // for this last span becomes the return value.
    const bool last = tooLong && spanEnd >= rangeEnd_;
    const int32_t t = packet_.expectedType;
    int32_t result = 0;
    if (t == kDsss1M || t == kDsss2M)
      result = receivers_->DemodulateDsss(spanStart, spanEnd, last, packet_);
    else if (t == kCck5_5M || t == kCck11M)
      result = receivers_->DemodulateCck(spanStart, spanEnd, last, packet_);
    else if (t >= kPbcc5_5M && t <= kPbcc33M)
      result = receivers_->DemodulatePbcc(spanStart, spanEnd, last, packet_);
    else if (IsOfdmType(t))
      result = receivers_->RunOfdmChain(spanStart, spanEnd, last, packet_);
    else
      continue;
    if (result < 0) return -1;
    if (last) return result;
  }
  return tooLong ? lastEnd : rangeEnd_;
}

// Gives the next stretch not covered by a segment, or -1 when the range is used up. Only the
// segment directly in front of the span can change state.
int32_t WlanBlockSearch::NextSpan(int32_t& start, int32_t& end, bool headerHandling, WlanPacketState* state) {
  if (cursor_ >= rangeEnd_) return -1;
  start = cursor_;
  end = rangeEnd_;
  WlanSegment* s = nullptr;
  if (list_.Head() != nullptr) {
    // Starting at the latest segments saves a walk from the head. The preamble is taken only if it
    // starts at or before the cursor and no earlier than the other candidate.
    s = list_.LatestOther() != nullptr ? list_.LatestOther() : list_.Head();
    WlanSegment* p = list_.LatestPreamble();
    if (p != nullptr && p->start <= cursor_ && p->start >= s->start) s = p;
    while (s->next != nullptr && s->next->start <= cursor_) s = s->next;
    while (s->next != nullptr && s->next->start < s->start + s->length + wholeSamplesPerChip_) s = s->next;
    start = std::max(start, int32_t(s->start + s->length));
    const WlanSegment* n = s->next;
    if (n != nullptr && rangeEnd_ >= n->start) {
      // The end is exclusive, so a next segment at 500.6 gives 501. With length 100 the cursor
      // then moves to 700.6 less 100, cut to 600, behind that segment.
      end = int32_t(n->start) + 1;
      cursor_ = int32_t(n->start + n->length);
    } else {
      cursor_ = end;
    }
  } else {
    cursor_ = end;
  }
  if (headerHandling && s != nullptr && state != nullptr) {
    if (IsDsssHeader(s->signalType)) {
      if (state->autoDetect != 0) {
        receivers_->DecodeDsssHeader(*s, *state);
        // Kept from before InterpretHeader, because the 'g' branch below restores this count
        // together with the fallback type.
        const int32_t remaining = state->remainingSymbols;
        InterpretHeader(s, *state, standardType_);
        if (longTrainingHeaders_ && state->expectedType == kOfdmLongTraining) {
          // SIGNAL 20 with SERVICE bit 0: only 'g' expects other payload.
          if (standardType_ == 'g') {
            state->expectedType = state->fallbackType;
            state->remainingSymbols = remaining;
          } else {
            state->expectedType = kDsss2M;
          }
        }
        state->currentSegment = s;
      }
      receivers_->SetDsssHeader(*s);
    } else if (longTrainingHeaders_) {
      // With longTrainingHeaders_ a long training segment leads straight to the SIGNAL symbol;
      // without it a short training segment leads to long training first.
      if (s->signalType == kOfdmLongTraining) {
        state->expectedType = kOfdmSignal;
        state->currentSegment = s;
      }
    } else if (s->signalType == kOfdmShortTraining) {
      state->packetMode = s->packetMode;
      state->packetFormat = s->packetFormat;
      state->expectedType = kOfdmLongTraining;
      state->currentSegment = s;
      receivers_->ClearOfdmPacket();
    }
  }
  // A segment reaching the range end leaves no span, so the result is -1 although start and end
  // were written.
  return start < rangeEnd_ ? 0 : -1;
}

}  // namespace fsp::wlan
