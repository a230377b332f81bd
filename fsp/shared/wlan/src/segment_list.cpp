// The segment list: creation, start-order insertion and packet numbering.

#include "fsp/shared/wlan/segment_list.h"

#include <cstring>

namespace fsp::wlan {

// Keeps segments in a doubly linked list ordered by start and assigns them to packets. Create
// allocates a segment with its arrays and inserts it by start time; NumberPackets later walks on
// from the last numbered segment. Clear only forgets the segments and leaves their memory to the
// allocator.
void WlanSegmentList::Clear() {
  head_ = tail_ = latestPreamble_ = latestOther_ = lastNumbered_ = nullptr;
  count_ = packetCount_ = 0;
}

// Links an existing segment at the end without comparing starts, and marks it numbered, so
// NumberPackets leaves its start and packet alone.
void WlanSegmentList::Append(WlanSegment* s) {
  s->previous = tail_;
  s->next = nullptr;
  if (tail_ != nullptr) tail_->next = s;
  if (head_ == nullptr) head_ = s;
  tail_ = lastNumbered_ = s;
  ++count_;
}

WlanSegment* WlanSegmentList::Create(double start, int32_t signalType, int32_t n, int32_t m, int32_t b) {
  if (count_ >= kMaxSegments) {
    report_("Too many segments");
    return nullptr;
  }
  if (n < 0 || m < 0 || b < 0) return nullptr;
  // One block holds the segment, its eight arrays and then the codes: n = 52, m = 0, b = 52 adds
  // 1664 + 52 bytes to the structure.
  const size_t bytes = sizeof(WlanSegment) + 32 * (size_t(n) + size_t(m)) + size_t(b);
  auto* block = static_cast<uint8_t*>(memory_.Allocate(bytes));
  if (block == nullptr) return nullptr;
  auto* s = reinterpret_cast<WlanSegment*>(block);
  // Only the structure is cleared; the arrays keep whatever the allocator handed over.
  std::memset(s, 0, sizeof(WlanSegment));
  double* arrays = reinterpret_cast<double*>(block + sizeof(WlanSegment));
  double** firstArrays[] = {&s->measuredI, &s->measuredQ, &s->idealI, &s->idealQ};
  double** secondArrays[] = {&s->chipMeasuredI, &s->chipMeasuredQ, &s->chipIdealI, &s->chipIdealQ};
  for (double** a : firstArrays) {
    *a = arrays;
    arrays += n;
  }
  for (double** a : secondArrays) {
    *a = arrays;
    arrays += m;
  }
  s->codes = b > 0 ? reinterpret_cast<int8_t*>(arrays) : nullptr;
  s->rxAntenna = s->txStream = s->mcs = s->giLength = s->packetMode = s->spatialMapping = -1;
  s->packetFormat = kPacketFormatNone;
  s->start = start;
  s->signalType = signalType;
  s->firstCount = n;
  s->secondCount = m;
  s->codeCount = b;
  s->number = count_;

  // Equal starts are stepped over too, so a new segment goes before those with the same start.
  WlanSegment* after = tail_;
  while (after != nullptr && !(after->start < start)) after = after->previous;
  s->previous = after;
  s->next = after != nullptr ? after->next : head_;
  if (after != nullptr)
    after->next = s;
  else
    head_ = s;
  if (s->next != nullptr)
    s->next->previous = s;
  else
    tail_ = s;

  WlanSegment*& latest = IsPreambleClass(signalType) ? latestPreamble_ : latestOther_;
  if (latest == nullptr || start > latest->start) latest = s;
  ++count_;
  return s;
}

void WlanSegmentList::NumberPackets(double antennaTimeStep, double samplesPer40MHz) {
  WlanSegment* s = lastNumbered_ != nullptr ? lastNumbered_->next : head_;
  for (; s != nullptr; s = s->next) {
    // The shift comes before the gap test below, which needs corrected times; resuming after
    // lastNumbered_ keeps it from being added twice.
    if (s->rxAntenna > 0) s->start += s->rxAntenna * antennaTimeStep;
    const WlanSegment* q = s->previous;
    const int32_t t = s->signalType;
    bool opens = packetCount_ == 0;
    if (!opens && (t == kDsssLongPreamble || t == kDsssShortPreamble)) opens = true;
    if (!opens && IsOfdmTraining(t)) {
      if (q == nullptr || !IsOfdmTraining(q->signalType))
        opens = true;
      else
        opens = s->start - (q->start + q->length) > 2.0 * samplesPer40MHz;
    }
    if (opens) ++packetCount_;
    s->packet = packetCount_ - 1;
    lastNumbered_ = s;
  }
}

}  // namespace fsp::wlan
