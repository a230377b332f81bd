// The 802.11b receiver under C names, for the NumPy comparisons in this folder.

#include <cstdint>

#include "fsp/shared/wlan/block_search.h"
#include "fsp/shared/wlan/channel_resampler.h"
#include "fsp/shared/wlan/dsss_receiver.h"
#include "fsp/shared/wlan/dsss_tables.h"
#include "fsp/shared/wlan/linear_memory.h"
#include "fsp/shared/wlan/segment_list.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace fsp::wlan;

const DsssTables& Tables() {
  static DsssTables t = [] {
    DsssTables b;
    b.Build();
    return b;
  }();
  return t;
}

struct World {
  WlanLinearMemory memory{64 << 20};
  WlanSegmentList list{memory, [](const char*) {}};
  WlanChannelResampler resampler;
  DsssReceiver receiver{Tables(), list, resampler};
  DsssHandOver handOver{receiver};
  WlanBlockSearch search{list, handOver};
};

World& TheWorld() {
  static World w;
  return w;
}

WlanSegment* Nth(int32_t k) {
  WlanSegment* s = TheWorld().list.Head();
  while (s != nullptr && k-- > 0) s = s->next;
  return s;
}

}  // namespace

// Barker (11), long (144) and short (72) patterns, the two header states, the cover (256).
PROBE_EXPORT void WlanDsssProbeTables(int32_t* barker, int32_t* longPattern, int32_t* shortPattern,
                                      int32_t* states, int32_t* cover) {
  const DsssTables& t = Tables();
  for (size_t i = 0; i < 11; ++i) barker[i] = t.barker[i];
  for (size_t i = 0; i < 144; ++i) longPattern[i] = t.longPattern[i];
  for (size_t i = 0; i < 72; ++i) shortPattern[i] = t.shortPattern[i];
  states[0] = t.longHeaderState;
  states[1] = t.shortHeaderState;
  for (size_t i = 0; i < 256; ++i) cover[i] = t.pbccCover[i];
}

// Channel 0 of n samples (kept alive by the caller) at spc samples per
// chip; an empty segment list and packet state with auto detect and default
// type.
PROBE_EXPORT void WlanDsssProbeSetup(const double* i, const double* q, int32_t n, double spc, int32_t autoDetect,
                                     int32_t defaultType) {
  World& w = TheWorld();
  w.memory.Reset();
  w.list.Clear();
  w.resampler.SetBlock(0, 1, 1, &i, &q, 0, n);
  w.resampler.ResetAlignment();
  w.receiver.SetChipTime(spc);
  w.search.Configure('b', 0, int32_t(spc));
  WlanPacketState& p = w.search.PacketState();
  p = WlanPacketState{};
  p.fallbackType = p.expectedType = defaultType;
  p.autoDetect = autoDetect;
  p.lengthField = p.remainingSymbols = -1;
}

// One preamble search (long when isLong) over [start, end): its result.
PROBE_EXPORT int32_t WlanDsssProbeSearch(int32_t start, int32_t end, int32_t isLong) {
  World& w = TheWorld();
  w.search.SetSearchRange(start, end);
  return isLong ? w.receiver.LongPreambleSearch(w.search) : w.receiver.ShortPreambleSearch(w.search);
}

// The block search over [start, end) with the 802.11b receiver: its result.
PROBE_EXPORT int32_t WlanDsssProbeBlock(int32_t start, int32_t end, int32_t tooLong) {
  return TheWorld().search.SearchBlock(start, end, 1, tooLong != 0);
}

// Per segment (at most max): values start, length, phase, phaseIncrement,
// referenceAmplitude, chipRms, originI, originQ, timeBase; kinds type, N, M, B.
PROBE_EXPORT int32_t WlanDsssProbeSegments(double* values, int32_t* kinds, int32_t max) {
  int32_t n = 0;
  for (WlanSegment* s = TheWorld().list.Head(); s != nullptr && n < max; s = s->next, ++n) {
    const double v[9] = {s->start,      s->length,  s->phase,   s->phaseIncrement, s->referenceAmplitude,
                         s->chipRms,    s->originI, s->originQ, s->timeBase};
    for (int32_t k = 0; k < 9; ++k) values[9 * n + k] = v[k];
    const int32_t c[4] = {s->signalType, s->firstCount, s->secondCount, s->codeCount};
    for (int32_t k = 0; k < 4; ++k) kinds[4 * n + k] = c[k];
  }
  return n;
}

// Segment k's arrays: first (4 x N: measured I, Q, ideal I, Q), chips (4 x M), codes (B).
PROBE_EXPORT int32_t WlanDsssProbeSegmentArrays(int32_t k, double* first, double* chips, int32_t* codes) {
  const WlanSegment* s = Nth(k);
  if (s == nullptr) return -1;
  const double* f[4] = {s->measuredI, s->measuredQ, s->idealI, s->idealQ};
  for (int32_t a = 0; a < 4; ++a)
    for (int32_t j = 0; j < s->firstCount; ++j) first[a * s->firstCount + j] = f[a][j];
  const double* c[4] = {s->chipMeasuredI, s->chipMeasuredQ, s->chipIdealI, s->chipIdealQ};
  for (int32_t a = 0; a < 4; ++a)
    for (int32_t j = 0; j < s->secondCount; ++j) chips[a * s->secondCount + j] = c[a][j];
  for (int32_t j = 0; j < s->codeCount; ++j) codes[j] = s->codes[j];
  return 0;
}

// The header fields of segment k: SIGNAL, SERVICE, LENGTH, CRC.
PROBE_EXPORT int32_t WlanDsssProbeHeader(int32_t k, int32_t* fields) {
  const WlanSegment* s = Nth(k);
  if (s == nullptr) return -1;
  WlanPacketState p{};
  TheWorld().receiver.DecodeHeader(*s, p);
  fields[0] = p.signalField;
  fields[1] = p.serviceField;
  fields[2] = p.lengthField;
  fields[3] = p.crcField;
  return 0;
}

// A segment of the given type and k symbols made at start (no current
// header): its list index or -1.
PROBE_EXPORT int32_t WlanDsssProbeMake(double start, int32_t type, int32_t k) {
  World& w = TheWorld();
  w.receiver.SetCurrentHeader(nullptr);
  WlanSegment* s = nullptr;
  if (type <= kDsss2M)
    s = w.receiver.MakeDsssSegment(start, type, k);
  else if (type <= kCck11M)
    s = w.receiver.MakeCckSegment(start, type, k);
  else
    s = w.receiver.MakePbccSegment(start, type, k);
  if (s == nullptr) return -1;
  int32_t n = 0;
  for (WlanSegment* t = w.list.Head(); t != s; t = t->next) ++n;
  return n;
}

// The symbol counter after the last operation.
PROBE_EXPORT int32_t WlanDsssProbeCounter() { return TheWorld().receiver.SymbolCounter(); }

// The payload demodulator of the given type over [start, end) with the
// remaining symbol count (-1 none) after segment headerIndex as current
// header (-1 none): its result; remaining receives the count left.
PROBE_EXPORT int32_t WlanDsssProbePayload(int32_t start, int32_t end, int32_t type, int32_t* remaining,
                                          int32_t last, int32_t headerIndex) {
  World& w = TheWorld();
  w.receiver.SetCurrentHeader(headerIndex >= 0 ? Nth(headerIndex) : nullptr);
  WlanPacketState p{};
  p.expectedType = type;
  p.remainingSymbols = *remaining;
  int32_t r = 0;
  if (type == kDsss1M || type == kDsss2M)
    r = w.receiver.DsssPayload(start, end, p, last != 0);
  else if (type == kCck5_5M || type == kCck11M)
    r = w.receiver.CckPayload(start, end, p, last != 0);
  else
    r = w.receiver.PbccPayload(start, end, p, last != 0);
  *remaining = p.remainingSymbols;
  return r;
}
