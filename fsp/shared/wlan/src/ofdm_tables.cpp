// The OFDM reference tables.

#include "fsp/shared/wlan/ofdm_tables.h"

#include <cmath>

#include "conditioning/fft_radix2.h"

namespace fsp::wlan {

namespace {

// Builds the reference sequences, spectra, time signals and carrier maps of nine packet modes,
// plus the ramps and the pilot polarity that do not depend on the mode. For each mode, Build first
// places the sequences, then derives the time signals and maps from them. Sequences, spectra and
// pilot bins are in natural FFT order. The plain maps have subcarrier 0 at index 64, and each has
// a natural-order copy for use beside a spectrum. Modes 1 and 6 copy the maps of other modes, so
// the build order matters.
constexpr double kPi = 3.14159265358979323846;
// Used for both the real and the imaginary part, which gives the short-training tones unit
// magnitude.
constexpr double kHalfRoot2 = 0.7071067811865;

// IEEE 802.11a long training, subcarriers -26..26.
constexpr int8_t kLegacyLong[53] = {1, 1,  -1, -1, 1,  1,  -1, 1,  -1, 1,  1,  1,  1,  1, 1, -1, -1, 1,
                                    1, -1, 1,  -1, 1,  1,  1,  1,  0,  1,  -1, -1, 1,  1, -1, 1, -1, 1,
                                    -1, -1, -1, -1, -1, 1, 1,  -1, -1, 1,  -1, 1,  -1, 1, 1,  1,  1};
// IEEE 802.11a short training (sign of the 1 + j factor), subcarriers -24..24 in steps of 4.
constexpr int8_t kLegacyShort[13] = {1, -1, 1, -1, -1, 1, 0, -1, -1, 1, 1, 1, 1};
// The inner tones of the 40 MHz HT long training, subcarriers -5..-2 and 2..5.
constexpr int8_t kHt40InnerLow[4] = {-1, -1, -1, 1};
constexpr int8_t kHt40InnerHigh[4] = {-1, 1, 1, -1};

// IEEE 802.11n pilot values, one row per space-time stream of 1, 2, 3, 4
// streams, in the order +7, +21, -21, -7 (20 MHz) and +11, +25, +53, -53,
// -25, -11 (40 MHz).
constexpr int8_t kPilots20[10][4] = {
    {1, -1, 1, 1},                                                // 1 stream
    {-1, -1, 1, 1},  {-1, 1, 1, -1},                              // 2 streams
    {-1, -1, 1, 1},  {1, -1, 1, -1}, {1, -1, -1, 1},              // 3 streams
    {1, -1, 1, 1},   {-1, 1, 1, 1},  {1, 1, 1, -1}, {1, 1, -1, 1}  // 4 streams
};
// Columns follow the order of mode 5 in kPilotBins, so the two tables have to be changed together.
constexpr int8_t kPilots40[10][6] = {
    {-1, -1, 1, 1, 1, 1},                                                      // 1 stream
    {-1, -1, -1, 1, 1, -1}, {-1, 1, 1, 1, 1, 1},                               // 2 streams
    {-1, -1, -1, 1, 1, -1}, {-1, 1, 1, 1, 1, 1},  {-1, -1, 1, 1, -1, 1},      // 3 streams
    {-1, -1, -1, 1, 1, -1}, {-1, 1, 1, 1, 1, 1},  {-1, -1, 1, 1, -1, 1}, {1, -1, 1, -1, 1, 1}};

// Natural-order bins, with negative subcarriers counted down from 128: 107 is -21. Modes on one 20
// MHz half keep the order +7, +21, -21, -7 around their centre, so mode 2 has 32 + 7 = 39 first.
// Unlisted slots are 0, which is also a bin number, so readers must stop at kPilotCounts.
constexpr int32_t kPilotBins[OfdmTables::kModes][8] = {
    {7, 21, 107, 121},                    // 0
    {39, 53, 11, 25, 103, 117, 75, 89},  // 1
    {39, 53, 11, 25},                     // 2
    {103, 117, 75, 89},                   // 3
    {7, 21, 107, 121},                    // 4
    {11, 25, 53, 75, 103, 117},           // 5
    {39, 53, 11, 25, 103, 117, 75, 89},  // 6
    {39, 53, 11, 25},                     // 7
    {103, 117, 75, 89},                   // 8
};
constexpr int32_t kPilotCounts[OfdmTables::kModes] = {4, 8, 4, 4, 4, 6, 8, 4, 4};

// The remainder of a negative number is negative in C++, hence the second step: -5 with n = 128
// becomes 123.
int32_t Natural(int32_t subcarrier, int32_t n) { return ((subcarrier % n) + n) % n; }

void PlaceLegacyLong(OfdmTables::Mode& t, int32_t centre) {
  // The zero in the middle of the sequence is written too, so anything wanted at the centre has to
  // be set after this call.
  for (int32_t k = -26; k <= 26; ++k) t.longSequence[size_t(Natural(centre + k, 128))] = kLegacyLong[k + 26];
}

void PlaceHt20Long(OfdmTables::Mode& t, int32_t centre) {
  PlaceLegacyLong(t, centre);
  // Two more tones on each side widen the legacy range of 26 to 28, which makes 56 tones.
  t.longSequence[size_t(Natural(centre - 28, 128))] = 1;
  t.longSequence[size_t(Natural(centre - 27, 128))] = 1;
  t.longSequence[size_t(Natural(centre + 27, 128))] = -1;
  t.longSequence[size_t(Natural(centre + 28, 128))] = -1;
}

void PlaceHt40Long(OfdmTables::Mode& t) {
  // Both halves: the legacy sequence with its DC tone set to 1, centred on
  // +-32; between them the inner tones around the empty centre.
  for (int32_t centre : {-32, 32}) {
    PlaceLegacyLong(t, centre);
    // Has to follow the legacy placement, which has just written 0 here. With the inner tones,
    // subcarriers 2 to 58 on both sides are then filled, 114 in all.
    t.longSequence[size_t(Natural(centre, 128))] = 1;
  }
  for (int32_t k = 0; k < 4; ++k) {
    t.longSequence[size_t(Natural(-5 + k, 128))] = kHt40InnerLow[k];
    t.longSequence[size_t(Natural(2 + k, 128))] = kHt40InnerHigh[k];
  }
}

void PlaceShort(OfdmTables::Mode& t, int32_t centre) {
  for (int32_t e = 0; e < 13; ++e) {
    // The centres are multiples of 4, so k / 4 is exact for negative values too: centre -32 with e
    // = 0 gives k = -56, entry -14, stored at 18.
    const int32_t k = centre - 24 + 4 * e;
    t.shortSequence[size_t(Natural(k / 4, 32))] = kLegacyShort[e];
  }
}

// Spectrum of a sequence: value x factor, the first half turned by +90
// degrees when more than half of the entries are used (both 20 MHz halves).
template <size_t N>
void Spectrum(const std::array<int8_t, N>& s, std::complex<double> factor, std::array<double, N>& re,
              std::array<double, N>& im) {
  int32_t used = 0;
  for (int8_t v : s) used += v != 0;
  for (size_t k = 0; k < N; ++k) {
    std::complex<double> x = double(s[k]) * factor;
    // The count tells one channel from two without knowing the mode: long sequences have 52 or 56
    // tones against 104 to 114, with the limit at 64, and short ones 12 against 24, with the limit
    // at 16.
    if (used > int32_t(N / 2) && k < N / 2) x *= std::complex<double>(0, 1);
    re[k] = x.real();
    im[k] = x.imag();
  }
}

}  // namespace

// Neither index is checked: row must be 0 to 9 and element 0 to 3, or 0 to 5 in the 40 MHz
// version.
int32_t OfdmTables::PilotValue20(int32_t row, int32_t element) { return kPilots20[row][element]; }
int32_t OfdmTables::PilotValue40(int32_t row, int32_t element) { return kPilots40[row][element]; }

// Gives the legacy mode that covers the same channels as an HT mode. Both 40 MHz HT modes, 5 and
// 6, share mode 1. Other values come back unchanged, even those outside the table, so the caller
// has to check the range.
int32_t OfdmTables::SignalMode(int32_t mode) {
  switch (mode) {
    case 4: return 0;
    case 5:
    case 6: return 1;
    case 7: return 2;
    case 8: return 3;
    default: return mode;
  }
}

const int8_t* OfdmTables::CarrierMap(int32_t mode, int32_t signalType) const {
  if (mode < 0 || mode >= kModes) return nullptr;
  const Mode& own = modes_[size_t(mode)];
  // Types 7, 27, 28 and 4 take the legacy layout even in an HT mode: for mode 5 they get the 104
  // tones of mode 1 and not its own 114. The pointer returned leads into this object, and a later
  // Build rewrites what it shows.
  const Mode& signal = modes_[size_t(SignalMode(mode))];
  switch (signalType) {
    case 7:
    case 27:
    case 28: return signal.kindMap.data();
    case 3:
    case 24: return own.shortMap.data();
    case 4: return signal.usedMap.data();
    case 25: return own.usedMap.data();
    default: return own.kindMap.data();
  }
}

void OfdmTables::BuildMode(int32_t m) {
  Mode& t = modes_[size_t(m)];
  // The placing functions write only their own tones, so everything else must start at zero.
  t = Mode{};
  switch (m) {
    case 0: PlaceLegacyLong(t, 0); break;
    case 1: PlaceLegacyLong(t, 32), PlaceLegacyLong(t, -32); break;
    case 2: PlaceLegacyLong(t, 32); break;
    case 3: PlaceLegacyLong(t, -32); break;
    case 4: PlaceHt20Long(t, 0); break;
    case 5: PlaceHt40Long(t); break;
    case 6: PlaceHt20Long(t, 32), PlaceHt20Long(t, -32); break;
    case 7: PlaceHt20Long(t, 32); break;
    default: PlaceHt20Long(t, -32); break;
  }
  switch (m) {
    case 0:
    case 4: PlaceShort(t, 0); break;
    case 2:
    case 7: PlaceShort(t, 32); break;
    case 3:
    case 8: PlaceShort(t, -32); break;
    default: PlaceShort(t, 32), PlaceShort(t, -32); break;
  }
  // The spectra are derived from the finished sequences and decide on the 90 degree turn by
  // counting tones, so both channels must be in place by now.
  Spectrum(t.longSequence, 1.0, t.longI, t.longQ);
  Spectrum(t.shortSequence, {kHalfRoot2, kHalfRoot2}, t.shortI, t.shortQ);
  t.pilotCount = kPilotCounts[m];
  for (int32_t j = 0; j < 8; ++j) t.pilotBins[size_t(j)] = kPilotBins[m][j];
}

bool OfdmTables::BuildTimeSignals(Mode& t) {
  std::array<double, kFft> pi{}, pq{};
  if (fspFftSlotCopy(-kFft, t.longI.data(), t.longQ.data(), pi.data(), pq.data()) != 0) return false;
  for (int32_t k = 0; k < 64; ++k) {
    // The long guard is the second half of the period. Two full periods follow from index 64, 320
    // samples in all.
    t.longTimeI[size_t(k)] = pi[size_t(k + 64)];
    t.longTimeQ[size_t(k)] = pq[size_t(k + 64)];
  }
  for (int32_t k = 0; k < 2 * kFft; ++k) {
    t.longTimeI[size_t(64 + k)] = pi[size_t(k % kFft)];
    t.longTimeQ[size_t(64 + k)] = pq[size_t(k % kFft)];
  }
  std::array<double, kShortFft> si{}, sq{};
  if (fspFftSlotCopy(-kShortFft, t.shortI.data(), t.shortQ.data(), si.data(), sq.data()) != 0) return false;
  for (int32_t k = 0; k < kShortTimeLength; ++k) {
    // One 32-sample period is repeated to fill the length, so any stretch that starts on a
    // multiple of 32 is a whole period.
    t.shortTimeI[size_t(k)] = si[size_t(k % kShortFft)];
    t.shortTimeQ[size_t(k)] = sq[size_t(k % kShortFft)];
  }
  return true;
}

void OfdmTables::BuildMaps(int32_t m) {
  Mode& t = modes_[size_t(m)];
  if (m == 1 || m == 6) {
    // The lower half from the lower channel's maps, the upper from the upper's.
    const Mode& low = modes_[size_t(m == 1 ? 3 : 8)];
    const Mode& high = modes_[size_t(m == 1 ? 2 : 7)];
    for (size_t i = 0; i < size_t(kFft); ++i) {
      const Mode& from = i < 64 ? low : high;
      t.shortMap[i] = from.shortMap[i];
      t.usedMap[i] = from.usedMap[i];
      t.kindMap[i] = from.kindMap[i];
    }
  } else {
    // Index 64 is subcarrier 0 and the halves are centred on 32 and 96. Mode 5 leaves out one more
    // tone on each side of the centre: gap 1 and half 57 mark 66 to 122 and 6 to 62, which are
    // subcarriers 2 to 58 on both sides.
    int32_t centre = 64, half = 26, gap = 0;
    if (m == 2 || m == 7) centre = 96;
    if (m == 3 || m == 8) centre = 32;
    if (m >= 4) half = 28;
    if (m == 5) half = 57, gap = 1;
    for (int32_t i = 1; i <= half; ++i) {
      t.usedMap[size_t(centre - gap - i)] = 1;
      t.usedMap[size_t(centre + gap + i)] = 1;
    }
    t.kindMap = t.usedMap;
    // Overwrites the plain mark, so it has to follow the copy of usedMap. Pilot bins are in
    // natural order and move by 64: bin 107 becomes 171 % 128 = 43, which is subcarrier -21.
    for (int32_t j = 0; j < t.pilotCount; ++j) t.kindMap[size_t((t.pilotBins[size_t(j)] + 64) % kFft)] = kPilot;
    // Short-training tones fall on every fourth subcarrier: index 40 is subcarrier -24, or entry
    // -6, stored at 26.
    for (int32_t i = 0; i < kFft; i += 4)
      t.shortMap[size_t(i)] = t.shortSequence[size_t(Natural((i - 64) / 4, kShortFft))] != 0 ? 1 : 0;
  }
  for (int32_t k = 0; k < kFft; ++k) {
    const size_t s = size_t((k + 64) % kFft);
    t.shortMapNatural[size_t(k)] = t.shortMap[s];
    t.usedMapNatural[size_t(k)] = t.usedMap[s];
    t.kindMapNatural[size_t(k)] = t.kindMap[s];
  }
}

bool OfdmTables::SetFftPosition(int32_t p) {
  // A refused position leaves the previous ramp and position in force. Accepted values touch only
  // these two, not the mode tables.
  if (p < 0 || p > 16) return false;
  fftPosition_ = p;
  for (int32_t k = 0; k < kFft; ++k) {
    const int32_t sub = k < 64 ? k : k - kFft;
    fftRamp_[size_t(k)] = std::polar(1.0, 2 * kPi * p * sub / kFft);
  }
  fftRamp_[64] = p % 2 == 0 ? -1.0 : 1.0;
  return true;
}

bool OfdmTables::Build(int32_t fftPosition) {
  // Stays false until the end, so a failed transform leaves the tables marked as not built.
  built_ = false;
  // Modes 1 and 6 take their maps from the single-channel modes: built last.
  for (int32_t m : {0, 2, 3, 4, 5, 7, 8, 1, 6}) {
    BuildMode(m);
    if (!BuildTimeSignals(modes_[size_t(m)])) return false;
    BuildMaps(m);
  }
  // A position outside 0 to 16 does not fail the build but is replaced by 8.
  if (!SetFftPosition(fftPosition)) SetFftPosition(8);
  constexpr double kShiftsNs[6] = {-50, -100, -150, -200, -400, -600};
  for (size_t r = 0; r < 6; ++r) {
    // The phase step from one subcarrier to the next for a time shift: at 312.5 kHz spacing, -200
    // ns gives -0.0625 turns, or -22.5 degrees.
    const double theta = 2 * kPi * 312500.0 * kShiftsNs[r] * 1e-9;
    // j is the plain bin number and needs no sign: across 128 bins each of these shifts makes
    // whole turns, 2 for -50 ns and 8 for -200 ns, so bin 127 has the same phase as subcarrier -1.
    for (int32_t j = 0; j < kFft; ++j) shiftRamps_[r][size_t(j)] = std::polar(1.0, j * theta);
  }
  // Scrambler x^7 + x^4 + 1 from all ones; output bit 0 is +1.
  uint32_t state = 0x7f;
  for (size_t n = 0; n < polarity_.size(); ++n) {
    // The bit is taken from the state before the shift and then fed back. From all ones the first
    // four bits are 0 and the fifth is 1, so the sequence starts with four times +1 and then -1.
    const uint32_t bit = ((state >> 6) ^ (state >> 3)) & 1u;
    state = ((state << 1) | bit) & 0x7f;
    polarity_[n] = bit != 0 ? -1 : 1;
  }
  built_ = true;
  return true;
}

}  // namespace fsp::wlan
