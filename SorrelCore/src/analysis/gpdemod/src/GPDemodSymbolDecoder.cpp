/*
 * Turns received samples into symbols and settles the constellation's unknown rotation with a
 * known sync sequence. SetAttributes and one of the map setters must run before Decode, which
 * takes differences where the type needs them, has SymbolDeMapping decide the symbols and then
 * searches for the sync. The search does not turn the samples: it turns the symbol map, rewrites
 * the pattern to match and compares again, and only a hit turns samples and symbols. m_map points
 * either to a constant table or to a block this object owns, and m_mapOwned tells which.
 */
#include "sorrel/GPDemodSymbolDecoder.h"

#include "SymbolMaps.h"
#include "sorrel/DSPUtils.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace Sorrel {

namespace {

// How a map turns: a PSK map moves along a ring one position at a time, a QAM map turns as a
// square grid by quarter turns.
enum class TurnFamily { kNone, kPsk, kQam };

// The ranges depend on the order of the enumerators, so a type inserted between two of them joins
// that family.
TurnFamily FamilyOf(int type) {
  if ((type >= GP_QPSK && type <= GP_OQPSK) || (type >= GP_MSK && type <= GP_FSK)) return TurnFamily::kPsk;
  if (type >= GP_16QAM && type <= GP_256QAM) return TurnFamily::kQam;
  return TurnFamily::kNone;
}

// Number of turns after which the constellation is back where it began: M steps on a ring, four
// quarter turns on a grid. Zero makes the search loops try nothing.
int TurnCount(int type) {
  switch (FamilyOf(type)) {
    case TurnFamily::kPsk:
      return SymbolMaps::Mary(type);
    case TurnFamily::kQam:
      return 4;
    default:
      return 0;
  }
}

// Rounds down, so 36 gives 6 and 128 gives 11.
int IntegerSquareRoot(int n) {
  int r = 0;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

VecInt16 Copy(const VecInt16& v) {
  VecInt16 out;
  out.Create(v.GetSize());
  for (int i = 0; i < v.GetSize(); ++i) out[i] = v[i];
  return out;
}

void RotateBy(VecCplx32& v, double phase) {
  if (v.GetSize() > 0) DSPUtils::RotatePhase(v, static_cast<float>(phase));
}

}  // namespace

GPDemodSymbolDecoder::GPDemodSymbolDecoder()
    : m_mary(0),
      m_baseModType(GP_BASE_PSK),
      m_syncSymbolDefined(false),
      m_syncDataDefined(false),
      m_differential(false),
      m_phaseShift(0.0f),
      m_phaseShifted(false),
      m_map(nullptr),
      m_mapOwned(false),
      m_mapLength(0),
      m_offset(false),
      m_dataDifferential(false) {}

GPDemodSymbolDecoder::~GPDemodSymbolDecoder() { ReleaseMap(); }

// Delegates to the default constructor first because CopyFrom calls ReleaseMap, which must find
// m_mapOwned already false.
GPDemodSymbolDecoder::GPDemodSymbolDecoder(const GPDemodSymbolDecoder& other) : GPDemodSymbolDecoder() {
  CopyFrom(other);
}

GPDemodSymbolDecoder& GPDemodSymbolDecoder::operator=(const GPDemodSymbolDecoder& other) {
  // Without this test, self-assignment would free an owned map and then copy from it.
  if (this != &other) CopyFrom(other);
  return *this;
}

// An owned map is duplicated so that each object frees its own block; a constant table is shared
// by pointer.
void GPDemodSymbolDecoder::CopyFrom(const GPDemodSymbolDecoder& other) {
  m_phase = other.m_phase;
  m_mary = other.m_mary;
  m_baseModType = other.m_baseModType;
  m_syncSymbolSequence = other.m_syncSymbolSequence;
  m_syncSymbolDefined = other.m_syncSymbolDefined;
  m_syncDataSequence = other.m_syncDataSequence;
  m_syncDataDefined = other.m_syncDataDefined;
  m_differential = other.m_differential;
  m_phaseShift = other.m_phaseShift;
  m_phaseShifted = other.m_phaseShifted;
  m_offset = other.m_offset;
  m_dataDifferential = other.m_dataDifferential;
  ReleaseMap();
  if (other.m_mapOwned) {
    short* block = new short[std::max(other.m_mapLength, 1)];
    std::copy(other.m_map, other.m_map + other.m_mapLength, block);
    m_map = block;
    m_mapOwned = true;
  } else {
    m_map = other.m_map;
  }
  m_mapLength = other.m_mapLength;
}

// Leaves m_map and m_mapLength as they were, so a caller that goes on using the object must set
// both afterwards.
void GPDemodSymbolDecoder::ReleaseMap() {
  if (m_mapOwned) delete[] m_map;
  m_mapOwned = false;
}

void GPDemodSymbolDecoder::SetAttributes(GPModulationTypeTag type) {
  // A type outside the range leaves the previous attributes in force.
  if (type < GP_QPSK || type > GP_4FSK) return;
  m_mary = static_cast<short>(SymbolMaps::Mary(type));
  m_baseModType = type >= GP_16QAM && type <= GP_256QAM ? GP_BASE_QAM
                  : type >= GP_MSK                      ? GP_BASE_FSK
                                                        : GP_BASE_PSK;
  m_differential = type == GP_D8PSK || type == GP_DQPSK || type == GP_PI4_DQPSK;
  m_phaseShifted = type == GP_PI4_DQPSK;
  // An eighth of a cycle, 45 degrees, for pi/4-DQPSK; Decode applies it with a negative sign.
  m_phaseShift = m_phaseShifted ? 0.125f : 0.0f;
}

// When the type has no default map, an owned user map is dropped and none remains, whereas a
// constant table set earlier stays in use.
void GPDemodSymbolDecoder::SetDefaultMap(GPModulationTypeTag type) {
  if (m_mapOwned) {
    ReleaseMap();
    m_map = nullptr;
    m_mapLength = 0;
  }
  const SymbolMaps::MapTable table = SymbolMaps::DefaultMap(type);
  if (table.values == nullptr) return;
  m_map = table.values;
  m_mapLength = table.length;
}

// Takes a map of any length. Whether it suffices is settled at decoding, where SymbolDeMapping and
// BaseMap compare the length with MapSize.
void GPDemodSymbolDecoder::SetUserMap(GPModulationTypeTag, const VecInt16& map) {
  ReleaseMap();
  const int n = map.GetSize();
  short* block = new short[std::max(n, 1)];
  for (int i = 0; i < n; ++i) block[i] = map[i];
  m_map = block;
  m_mapOwned = true;
  m_mapLength = n;
}

// Borrows the preset's map without copying it, so that array must outlive its use here. A preset
// without a map changes nothing.
void GPDemodSymbolDecoder::PresetStdMap(const GPPresetTag* preset) {
  if (preset == nullptr || preset->stdMap == nullptr) return;
  ReleaseMap();
  m_map = preset->stdMap;
  // The preset rows carry the map of a two-symbol constellation.
  m_mapLength = 2;
}

void GPDemodSymbolDecoder::SetSyncSymbolSequence(const VecInt16& sequence) {
  m_syncSymbolSequence = Copy(sequence);
  m_syncSymbolDefined = true;
}
// Only the flag is lowered; the stored sequence stays but is no longer searched for.
void GPDemodSymbolDecoder::ClearSyncSymbolSequence() { m_syncSymbolDefined = false; }
void GPDemodSymbolDecoder::SetSyncDataSequence(const VecInt16& sequence) {
  m_syncDataSequence = Copy(sequence);
  m_syncDataDefined = true;
}
void GPDemodSymbolDecoder::ClearSyncDataSequence() { m_syncDataDefined = false; }
// From here on Decode skips the symbol sync search and handles the symbols as differentially coded
// data.
void GPDemodSymbolDecoder::SetDataDifferential() { m_dataDifferential = true; }
void GPDemodSymbolDecoder::ClearDataDifferential() { m_dataDifferential = false; }

// Copies just the entries the type uses and ignores the rest of a longer map. False means that no
// usable map is set.
bool GPDemodSymbolDecoder::BaseMap(VecInt16& base, GPModulationTypeTag type) const {
  const int size = SymbolMaps::MapSize(type);
  if (m_map == nullptr || size == 0 || m_mapLength < size) return false;
  base.Create(size);
  for (int i = 0; i < size; ++i) base[i] = m_map[i];
  return true;
}

void GPDemodSymbolDecoder::Decode(GPDemodResults& r, VecCplx32& symbolsIn, VecCplx32& refSymbols,
                                  GPModulationTypeTag type) {
  VecCplx32 cur = symbolsIn;
  if (m_baseModType == GP_BASE_PSK) {
    // The steady shift has to come off before the differences are taken, since differencing would
    // turn it into a fixed angle in every result.
    if (m_phaseShifted) Shift(cur, VecCplx32(cur), -m_phaseShift);
    if (m_differential) {
      SymbolDifference(cur, VecCplx32(cur));
      // Differences of four-phase types lie near multiples of 90 degrees, right on the sector
      // edges of NPSKDecoder; 45 degrees more puts them in mid-sector. Eight phases need no turn
      // here because NPSKDecoder adds its own half sector.
      if (m_mary == 4) RotateBy(cur, std::numbers::pi / 4);
    }
  }
  SymbolDeMapping(r.symbols, r.symbols2, cur, r.symbolAmplitude, type);

  if (m_syncSymbolDefined && !m_dataDifferential) {
    int rotation = 0, index = -1;
    double phase = 0;
    // Measured and reference data turn together so that they stay comparable. The phase is
    // captured by reference, so this may run only after SearchSync has set it.
    const auto turnEverything = [&] {
      for (VecCplx32* v : {&r.measIQ, &r.refIQ, &symbolsIn, &refSymbols, &r.measTrace, &r.refTrace})
        RotateBy(*v, phase);
    };
    if (SearchSync(rotation, index, phase, r.symbols, type)) {
      r.syncIndex = index;
      r.syncPhase = static_cast<float>(phase);
      turnEverything();
      // The pattern matched after being turned forward by rotation steps, so the symbols go back
      // by as many.
      RotateSymbol(r.symbols, -rotation, type);
      if (type == GP_OQPSK) {
        r.syncIndex2 = -1;
        RotateSymbol(r.symbols2, -rotation, GP_OQPSK);
      }
    } else if (type == GP_OQPSK && SearchSync(rotation, index, phase, r.symbols2, type)) {
      turnEverything();
      RotateSymbol(r.symbols, -rotation, type);
      RotateSymbol(r.symbols2, -rotation, type);
      // The sync was found in the second OQPSK stream, so the streams trade places and r.symbols
      // is the one that syncIndex refers to.
      std::swap(r.symbols, r.symbols2);
      r.syncIndex = index;
      r.syncIndex2 = -1;
      r.syncPhase = static_cast<float>(phase);
    } else {
      r.syncIndex = r.syncIndex2 = -1;
      r.syncPhase = 0.0f;
    }
  } else {
    r.syncIndex = -1;
    r.syncPhase = 0.0f;
  }

  if (m_dataDifferential) {
    if (m_syncDataDefined) {
      r.syncPhase = 0.0f;
      // On a hit r.symbols is replaced by the decoded bits; without one it stays undecoded and the
      // index is -1.
      r.syncIndex = DiefferentialAndSyncSearc(r.symbols, m_syncDataSequence);
    } else {
      DifferentialDataDecoder(r.symbols, r.symbols, 0);
    }
  }
}

// Returns the first match at or after start, or -1. A negative start counts as 0, and a pattern
// longer than the data never enters the loop.
int GPDemodSymbolDecoder::SearchOnce(int start, const VecInt16& data, const VecInt16& pattern) {
  const int n = data.GetSize(), m = pattern.GetSize();
  for (int k = std::max(start, 0); k <= n - m; ++k) {
    int i = 0;
    while (i < m && data[k + i] == pattern[i]) ++i;
    if (i == m) return k;
  }
  return -1;
}

bool GPDemodSymbolDecoder::SearchSync(int& rotation, int& index, double& phase, const VecInt16& symbols,
                                      GPModulationTypeTag type) {
  // Differencing has already cancelled any constant rotation, so one search with the pattern as
  // given is enough.
  if (m_differential) {
    rotation = 0;
    phase = 0;
    index = SearchOnce(0, symbols, m_syncSymbolSequence);
    return index >= 0;
  }
  index = -1;
  VecInt16 base;
  if (!BaseMap(base, type)) return false;
  VecInt16 turning = Copy(base), candidate = Copy(m_syncSymbolSequence), conv;
  const int turns = TurnCount(type);
  const bool qam = FamilyOf(type) == TurnFamily::kQam;
  for (int t = 0; t < turns; ++t) {
    index = SearchOnce(0, symbols, candidate);
    if (index >= 0) {
      rotation = t;
      // Angle of t steps: one QAM turn is 90 degrees, and three steps of 8PSK are 135 degrees.
      phase = qam ? t * 2 * std::numbers::pi * 0.25 : t * 2 * std::numbers::pi / SymbolMaps::Mary(type);
      return true;
    }
    if (qam)
      RotateQAMMapNext(turning);
    else
      RotatePSKMapNext(turning);
    // The map's turns add up from pass to pass, so the pattern is converted afresh from the
    // original sequence, not from the last candidate.
    GenConversionMap(conv, turning, base);
    ConvertAlphabet(candidate, m_syncSymbolSequence, conv);
  }
  return false;
}

// Collects every match under every turn as pairs of rotation and position, ordered by turn and
// then by position. Restarting at k + 1 lets matches overlap. Without a usable map the count is 0
// and both outputs are empty.
int GPDemodSymbolDecoder::SearchAll(VecInt16& rotations, VecInt16& positions, const VecInt16& data,
                                    const VecInt16& pattern, GPModulationTypeTag type) {
  // The last position a VecInt16 holds.
  constexpr int kLastPosition = std::numeric_limits<short>::max();
  std::vector<short> foundRotations, foundPositions;
  VecInt16 base;
  if (BaseMap(base, type)) {
    VecInt16 turning = Copy(base), candidate = Copy(pattern), conv;
    const bool qam = FamilyOf(type) == TurnFamily::kQam;
    for (int t = 0; t < TurnCount(type); ++t) {
      for (int k = SearchOnce(0, data, candidate); k >= 0 && k <= kLastPosition;
           k = SearchOnce(k + 1, data, candidate)) {
        foundRotations.push_back(static_cast<short>(t));
        foundPositions.push_back(static_cast<short>(k));
      }
      if (qam)
        RotateQAMMapNext(turning);
      else
        RotatePSKMapNext(turning);
      GenConversionMap(conv, turning, base);
      ConvertAlphabet(candidate, pattern, conv);
    }
  }
  const int count = static_cast<int>(foundRotations.size());
  rotations.Create(count);
  positions.Create(count);
  for (int i = 0; i < count; ++i) {
    rotations[i] = foundRotations[i];
    positions[i] = foundPositions[i];
  }
  return count;
}

// Relabels the symbols as if the constellation had turned by the given steps, positive ones
// forward and negative ones back. Without a usable map the symbols stay unchanged.
void GPDemodSymbolDecoder::RotateSymbol(VecInt16& symbols, int steps, GPModulationTypeTag type) const {
  VecInt16 base;
  if (!BaseMap(base, type)) return;
  VecInt16 turned = Copy(base), conv;
  const bool qam = FamilyOf(type) == TurnFamily::kQam;
  if (FamilyOf(type) != TurnFamily::kNone) {
    for (int s = 0; s < (steps < 0 ? -steps : steps); ++s) {
      if (qam)
        steps > 0 ? RotateQAMMapNext(turned) : RotateQAMMapPrev(turned);
      else
        steps > 0 ? RotatePSKMapNext(turned) : RotatePSKMapPrev(turned);
    }
  }
  GenConversionMap(conv, turned, base);
  ConvertAlphabet(symbols, symbols, conv);
}

// Builds a table from each old value to the value found at the same position after the turn. For
// the base 3, 1, 0, 2 and the turned map 2, 3, 1, 0, the entries for 0 to 3 are 1, 3, 0, 2. Values
// the base lacks give -1; if a value occurs twice, the later position wins.
void GPDemodSymbolDecoder::GenConversionMap(VecInt16& conv, const VecInt16& rotatedMap, const VecInt16& baseMap) {
  const int n = rotatedMap.GetSize();
  conv.Create(n);
  for (int i = 0; i < n; ++i) conv[i] = -1;
  for (int i = 0; i < std::min(n, baseMap.GetSize()); ++i)
    if (baseMap[i] >= 0 && baseMap[i] < n) conv[baseMap[i]] = rotatedMap[i];
}

void GPDemodSymbolDecoder::ConvertAlphabet(VecInt16& out, const VecInt16& in, const VecInt16& conv) {
  // RotateSymbol passes the same vector as input and output, so the input is copied before out is
  // created anew.
  const VecInt16 source = Copy(in);
  out.Create(source.GetSize());
  for (int i = 0; i < source.GetSize(); ++i)
    out[i] = source[i] >= 0 && source[i] < conv.GetSize() ? conv[source[i]] : static_cast<short>(-1);
}

// Moves each value one position on and the last to the front: 3, 1, 0, 2 becomes 2, 3, 1, 0. This
// is one sector anticlockwise in the order NPSKDecoder counts.
void GPDemodSymbolDecoder::RotatePSKMapNext(VecInt16& map) {
  const int n = map.GetSize();
  if (n < 2) return;
  const short last = map[n - 1];
  for (int i = n - 1; i >= 1; --i) map[i] = map[i - 1];
  map[0] = last;
}

// Undoes one RotatePSKMapNext.
void GPDemodSymbolDecoder::RotatePSKMapPrev(VecInt16& map) {
  const int n = map.GetSize();
  if (n < 2) return;
  const short first = map[0];
  for (int i = 0; i < n - 1; ++i) map[i] = map[i + 1];
  map[n - 1] = first;
}

// A QAM map is an L x L grid, index col + L row; entries past L x L stay.
void GPDemodSymbolDecoder::RotateQAMMapNext(VecInt16& map) {
  // Reads from a copy because cells are overwritten before they have been read. With row 0 on top,
  // the top right value moves to the top left, a quarter turn anticlockwise like the PSK step.
  const VecInt16 old = Copy(map);
  const int l = IntegerSquareRoot(map.GetSize());
  for (int row = 0; row < l; ++row)
    for (int col = 0; col < l; ++col) map[col + l * row] = old[(l - 1 - row) + l * col];
}

// The opposite quarter turn: the bottom left value moves to the top left.
void GPDemodSymbolDecoder::RotateQAMMapPrev(VecInt16& map) {
  const VecInt16 old = Copy(map);
  const int l = IntegerSquareRoot(map.GetSize());
  for (int row = 0; row < l; ++row)
    for (int col = 0; col < l; ++col) map[col + l * row] = old[row + l * (l - 1 - col)];
}

// Works on two-valued symbols only. The coded data does not reveal the bit before it, so both
// starting values are tried, 0 first. The returned position counts in the decoded sequence, whose
// element 0 is that starting bit.
int GPDemodSymbolDecoder::DiefferentialAndSyncSearc(VecInt16& symbols, const VecInt16& syncData) {
  if (m_mary != 2) return -1;
  for (int initial = 0; initial <= 1; ++initial) {
    VecInt16 decoded;
    DifferentialDataDecoder(decoded, symbols, initial);
    const int k = SearchOnce(0, decoded, syncData);
    if (k >= 0) {
      symbols = decoded;
      return k;
    }
  }
  return -1;
}

}  // namespace Sorrel
