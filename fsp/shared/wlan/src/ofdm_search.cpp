// The OFDM preamble search over the uncovered spans of a block and the
// segment chain that continues a packet field by field.

#include <algorithm>
#include <array>
#include <vector>

#include "fsp/shared/wlan/block_search.h"
#include "fsp/shared/wlan/ofdm_receiver.h"

namespace fsp::wlan {

namespace {

// The periodicity measure: threshold, window, lag (three short-training
// periods) and the longest run followed.
constexpr double kRatioThreshold = 0.9;
constexpr int32_t kWindow = 64;
constexpr int32_t kLag = 96;
constexpr int32_t kMaxRun = 320;

}  // namespace

// Resamples each uncovered span to 40 MHz, looks for runs that repeat every 32 samples and hands
// them to ShortTraining. Returns the sum of its results, or -1 as soon as one fails.
int32_t OfdmReceiver::PreambleSearch(WlanBlockSearch& search) {
  if (s40_ < 0.5) return 0;
  const int32_t minSpan = int32_t(160 * s40_);
  std::vector<double> I, Q;
  std::array<double, kMaxRun> ratios{};
  int32_t total = 0;
  int32_t a = 0, b = 0;
  while (search.NextSpan(a, b, false, nullptr) == 0) {
    if (b - a < minSpan) continue;
    const int32_t m = int32_t((b - a) / s40_);
    const double t0 = a - 0.5 * s40_;
    I.resize(size_t(m));
    Q.resize(size_t(m));
    resampler_.ResampleCombined(t0, s40_, I.data(), Q.data(), m);
    int32_t q = 0;
    // The 160 samples held back are window plus lag, 64 + 96.
    while (q < m - 160) {
      int32_t first = -1;
      const int32_t r = OfdmPeriodicitySearch(I.data() + q, Q.data() + q, kRatioThreshold, kWindow, kLag,
                                              m - 160 - q, ratios.data(), kMaxRun, first);
      if (first < 0) break;
      int32_t periods = 0, end = 0;
      if (r > 32) {
        // The end of the repetition: the knee of the ratio plateau, plus the
        // window and lag.
        const int32_t p = OfdmPlateauPeak(ratios.data() + r - 32, 32);
        // With first = 50, r = 100 and p = 10 the end is 288. That holds 7 whole periods, so first
        // moves up to 64 and the leading partial period is dropped.
        end = first + r - 32 + p + 160;
        periods = (end - first) / 32;
        first = end - 32 * periods;
      } else {
        periods = r / 32 + 5;
        end = first + 32 * periods;
      }
      const int32_t searchStart = q;
      // Both first and end are relative to the old q, hence the saved searchStart. As end is at
      // least 160, the loop advances each time.
      q += end;
      if (periods > 5) {
        double t = (searchStart + first) * s40_ + t0;
        const int32_t made = ShortTraining(t, periods);
        if (made < 0) return -1;
        total += made;
      }
    }
  }
  return total;
}

// Returns the position up to which the span is dealt with, or -1 on failure. Returning end gives
// up the rest of the span.
int32_t OfdmReceiver::Chain(int32_t start, int32_t end, WlanPacketState& state, bool /*last*/) {
  if (s40_ < 0.5) return end;
  double chainStart = start;
  const int32_t expected = state.expectedType;
  if (expected == kOfdmLongTraining || expected == kHtFirstLongTraining || expected == kHtLongTraining) {
    const WlanSegment* c = state.currentSegment;
    if (c == nullptr) return -1;
    const int32_t ct = c->signalType;
    if (ct != kOfdmShortTraining && ct != kDsssLongHeader && ct != kDsssShortHeader && ct != kHtShortTraining)
      return -1;
    const double cEnd = c->start + c->length;
    // The long training must follow the current segment without a gap of more than one 40 MHz
    // sample, and its 320 samples must fit before end.
    if (cEnd < start - s40_ || int32_t((end - cEnd) / s40_) < 320) return end;
    if (LongTraining(state) < 0) return -1;
    state.expectedType = state.packetFormat == 2 ? kHtSig1 : kOfdmSignal;
    const WlanSegment* lt = state.currentSegment != nullptr ? state.currentSegment : c;
    // Rounds to a sample before the field's end: 1000.0 gives 999.
    chainStart = int32_t(lt->start + lt->length - 0.99);
  }
  int32_t L40 = (state.giLength > 0 ? state.giLength : 32) + 128;
  int32_t L = int32_t(L40 * s40_);
  double t = chainStart;
  bool processed = false;
  while (int32_t((end - t) / s40_) >= L40) {
    if (state.expectedType == 0) return end;
    // Saved because NextSymbol moves expectedType on to the next field.
    const int32_t before = state.expectedType;
    const int32_t r = NextSymbol(chainStart, end, state);
    if (r < 0) return -1;
    if (r == 0 || state.currentSegment == nullptr) return end;
    processed = true;
    t = L + state.currentSegment->start;
    if (state.lengthField > 0) state.remainingSymbols -= L40;
    // With STBC the symbols after HT-SIG come in pairs, so the step doubles once. HT-SIG itself
    // has already been passed with the single length.
    if (before == kHtSig2 && state.stbc > 0) L *= 2, L40 *= 2;
  }
  if (!processed || state.currentSegment == nullptr) return end;
  return int32_t(state.currentSegment->start + state.currentSegment->length);
}

}  // namespace fsp::wlan
