// DSSS header interpretation: one row per rate and SERVICE condition.

#include "fsp/shared/wlan/header_interpretation.h"

namespace fsp::wlan {

namespace {

bool Bit(int32_t v, int b) { return (v >> b) & 1; }

// A row applies when the rate matches, its SERVICE bit (if any) has the wanted value and the
// standard type is not ruled out; symbols then turns the LENGTH field into a symbol count.
struct HeaderRow {
  int32_t signal;         // rate in 100 kbit/s
  int32_t serviceBit;     // -1: no condition
  bool serviceBitSet;     // the condition on that bit
  bool notStandardB;      // the row needs a standard type other than 'b'
  int32_t expectedType;
  int32_t (*symbols)(int32_t length, int32_t service);
};

int32_t Same(int32_t l, int32_t) { return l; }
// The inner division yields whole octets and each takes two symbols, so the order of operations
// matters: a length of 100 gives 68 octets and 136 symbols, not 137.
int32_t Cck5(int32_t l, int32_t) { return 2 * (11 * l / 16); }
int32_t Pbcc5(int32_t l, int32_t) { return 16 * (11 * l / 16); }
int32_t Cck11(int32_t l, int32_t v) { return 11 * l / 8 - (Bit(v, 7) ? 1 : 0); }
int32_t Pbcc11(int32_t l, int32_t v) { return 8 * Cck11(l, v); }
int32_t Pbcc22(int32_t l, int32_t v) { return 4 * (11 * l / 4 - (Bit(v, 6) ? 2 : 0) - (Bit(v, 7) ? 1 : 0)); }
// Bits 5 to 7 form a number of octets to take off: a length of 100 gives 412, and with bits 5 and
// 7 set 407, so 1628 symbols.
int32_t Pbcc33(int32_t l, int32_t v) {
  return 4 * (33 * l / 8 - (Bit(v, 5) ? 4 : 0) - (Bit(v, 6) ? 2 : 0) - (Bit(v, 7) ? 1 : 0));
}

// First matching row wins.
constexpr HeaderRow kHeaderRows[] = {
    {10, -1, false, false, kDsss1M, Same},
    {20, 0, true, true, kOfdmLongTraining, Same},  // OFDM payload after a DSSS header
    {20, -1, false, false, kDsss2M, Same},
    {55, 3, false, false, kCck5_5M, Cck5},
    {55, 3, true, false, kPbcc5_5M, Pbcc5},
    {110, 3, false, false, kCck11M, Cck11},
    {110, 3, true, false, kPbcc11M, Pbcc11},
    {220, -1, false, false, kPbcc22M, Pbcc22},
    {33, -1, false, false, kPbcc33M, Pbcc33},
};

}  // namespace

// Replaces the LENGTH field in state by a symbol count, so a second call on the same state would
// convert the result again. A header of another type leaves the lengths untouched.
void InterpretHeader(const WlanSegment* header, WlanPacketState& state, int32_t standardType) {
  if (header == nullptr) {
    state.expectedType = state.fallbackType;
    state.lengthField = -1;
    return;
  }
  if (!IsDsssHeader(header->signalType)) {
    state.expectedType = state.fallbackType;
    return;
  }
  const int32_t l = state.lengthField, v = state.serviceField;
  for (const HeaderRow& row : kHeaderRows) {
    if (row.signal != state.signalField) continue;
    if (row.serviceBit >= 0 && Bit(v, row.serviceBit) != row.serviceBitSet) continue;
    // For 'b' the search goes on to the plain 20 row, so the same header then reads as kDsss2M.
    if (row.notStandardB && standardType == 'b') continue;
    state.expectedType = row.expectedType;
    state.lengthField = state.remainingSymbols = row.symbols(l, v);
    return;
  }
  state.expectedType = state.fallbackType;
  state.lengthField = state.remainingSymbols = -1;
}

}  // namespace fsp::wlan
