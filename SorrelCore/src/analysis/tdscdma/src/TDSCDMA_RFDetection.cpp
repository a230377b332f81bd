// Power-envelope detection of a TD-SCDMA subframe: DwPTS edges or the
// uplink timeslot pattern, and the slot table that follows from the DwPTS.

#include "sorrel/TDSCDMA_RFDetection.h"

#include "TDSCDMA_MovingAverage.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

namespace Sorrel {
namespace {

// Chip, subframe, timeslot, DwPTS, UpPTS, guard period, guard, frame (s).
constexpr float kDurations[8] = {7.8125e-7f, 0.005f, 0.000675f, 7.5e-5f, 0.000125f, 7.5e-5f, 1.25e-5f, 0.01f};
// MeasureRuns stops at this count, and MatchUplinkPattern takes a full list as too many
// transitions, so at most nine runs can be matched.
constexpr int kMaxRuns = 10;
// Limit on the length mismatch averaged over the runs, not on a single run.
constexpr float kMaxMismatchChips = 24.0f;
// Margin by which the search on raw power starts beyond an edge of the smoothed power.
constexpr int kEdgeSearchChips = 10;
// Equals the length of slot 0, which comes first in kTimeOrder, so subtracting it makes a
// ChipOffset relative to the DwPTS.
constexpr int kDwPtsChipOffset = 864;
// The slots in time order and their lengths in chips.
constexpr int kTimeOrder[TDSCDMA_RFDetection::kSlots] = {0, 7, 8, 9, 1, 2, 3, 4, 5, 6};
// The lengths add up to 6400 chips, which at 7.8125e-7 s a chip is the 5 ms subframe.
constexpr int kTimeOrderChips[TDSCDMA_RFDetection::kSlots] = {864, 96, 96, 160, 864, 864, 864, 864, 864, 864};
// Power floor of a sample (log10 of 1e-30): keeps the envelope finite.
constexpr float kPowerFloor = 1e-30f;

// Adds the lengths of the slots that precede slot in time: slot 1 gives 864 + 96 + 96 + 160 =
// 1216. A slot that is not in kTimeOrder would give the full 6400.
int ChipOffset(int slot) {
  int chips = 0;
  for (int k = 0; k < TDSCDMA_RFDetection::kSlots && kTimeOrder[k] != slot; ++k) chips += kTimeOrderChips[k];
  return chips;
}

}  // namespace

TDSCDMA_RFDetection::TDSCDMA_RFDetection() { std::copy(std::begin(kDurations), std::end(kDurations), durations); }

void TDSCDMA_RFDetection::Trace(const char* format, ...) const {
  if (!trace) return;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
}

// Converts the durations to sample counts, each rounded to nearest on its own. At 3.84 MHz a chip
// is 3 samples, the timeslot 2592, DwPTS and guard period 288 each, UpPTS 480, the guard 48 and
// the subframe 19200. The detection depends on these counts, so this must run before AnalyzeIQData
// and again whenever the rate changes.
int TDSCDMA_RFDetection::SetSamplingRate(float rate) {
  samplingRate = rate;
  samplesPerChip = rate * durations[0];
  sampleDurationChips = 1.0f / samplesPerChip;
  const auto count = [rate](float seconds) { return static_cast<int>(seconds * rate + 0.5f); };
  samplesPerChipInt = count(durations[0]);
  samplesPerSubframe = count(durations[1]);
  samplesPerTimeslot = count(durations[2]);
  samplesUpPts = count(durations[4]);
  samplesDwPts = count(durations[3]);
  samplesGp = count(durations[5]);
  samplesGuard = count(durations[6]);
  minQuietRun = 3 * samplesGuard;
  samplesPerFrame = 2 * samplesPerSubframe;
  Trace("SetSamplingRate(%1.1f)", rate);
  Trace("samplesPerSubFrame = %d", samplesPerSubframe);
  return 1;
}

// Reads the table left by the last AnalyzeIQData. Both ends are inclusive, and start and end stay
// untouched when an error is returned.
tdsErr TDSCDMA_RFDetection::GetLocationTimeslot(int slot, bool withGuard, int& start, int& end) const {
  if (slot < 0 || slot >= kSlots) return TDS_ERR_TIMESLOT;
  if (!slotFound[slot]) {
    Trace("GetLocationTimeslot(%d,%d) didn't find timeslot", slot, withGuard);
    return TDS_ERR_TIMESLOT_NOT_FOUND;
  }
  start = slotStart[slot];
  end = withGuard ? slotEndWithGuard[slot] : slotEndNoGuard[slot];
  Trace("GetLocationTimeslot(%d,%d) returned ok, start = %6d   end = %d", slot, withGuard, start, end);
  return TDS_OK;
}

// A sample exactly at the threshold is active. Indices outside the record count as quiet here and
// in the two tests below, so the edge tests can probe past the end without a bounds check of their
// own.
bool TDSCDMA_RFDetection::IsActiveSmoothed(int i) const {
  if (i < 0 || i >= numAcqSamples) {
    Trace("ERROR IsActiveSmoothed(%d) called  numAcqSamples=%d", i, numAcqSamples);
    return false;
  }
  return smoothedLogPower[i] >= threshold;
}

bool TDSCDMA_RFDetection::IsInactiveSmoothed(int i) const {
  if (i < 0 || i >= numAcqSamples) {
    Trace("ERROR IsInactiveSmoothed(%d) called  numAcqSamples=%d", i, numAcqSamples);
    return true;
  }
  return smoothedLogPower[i] < threshold;
}

// Uses the raw power, whose edges are not smeared by the moving average; the smoothed tests find
// the runs and this one sharpens their edges.
bool TDSCDMA_RFDetection::IsInactive(int i) const {
  if (i < 0 || i >= numAcqSamples) {
    Trace("ERROR IsInactive(%d) called  numAcqSamples=%d", i, numAcqSamples);
    return true;
  }
  return logPower[i] < threshold;
}

void TDSCDMA_RFDetection::ClearSlots() {
  syncFound = false;
  std::fill(std::begin(slotFound), std::end(slotFound), false);
  std::fill(std::begin(slotStart), std::end(slotStart), 0);
  std::fill(std::begin(slotEndNoGuard), std::end(slotEndNoGuard), 0);
  std::fill(std::begin(slotEndWithGuard), std::end(slotEndWithGuard), 0);
}

// Turns the record into log power, derives a threshold from its peak, smooths the envelope and
// then locates the DwPTS, from which PlaceSlots lays out all slots. Mode 5 matches the uplink
// pattern, and its success says nothing about the requested slot, which GetLocationTimeslot has to
// confirm. The other modes look for the DwPTS itself and also require the requested slot to lie
// wholly in the record. A bad rate or slot number returns before ClearSlots, so the previous table
// then remains.
tdsErr TDSCDMA_RFDetection::AnalyzeIQData(int slot, const VecCplx32& record) {
  if (samplingRate < 1.28e6f) return TDS_ERR_SAMPLE_RATE;
  if (slot < 0 || slot >= kSlots) return TDS_ERR_TIMESLOT;
  ClearSlots();
  numAcqSamples = record.GetSize();
  try {
    logPower.resize(static_cast<size_t>(numAcqSamples));
  } catch (const std::bad_alloc&) {
    Trace("tds power buffer new() failed");
    numAcqSamples = 0;
    return TDS_ERR_MEMORY;
  }
  if (numAcqSamples == 0) return TDS_ERR_INSUFFICENT_SAMPLES;
  float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
  for (int i = 0; i < numAcqSamples; ++i) {
    const Cplx32 x = record[i];
    // The logarithm is not multiplied by 10, so thresholdOffset is in tens of dB: -2 puts the
    // threshold 20 dB below the peak.
    logPower[i] = std::log10(std::max(x.re * x.re + x.im * x.im, kPowerFloor));
    lo = std::min(lo, logPower[i]);
    hi = std::max(hi, logPower[i]);
  }
  threshold = hi + thresholdOffset;
  // Without a sample below the threshold there is no quiet stretch, and so no edge to find.
  if (threshold < lo) return TDS_ERR_ENTIRE_SIGNAL_ABOVE_POWER_THRESHOLD;
  try {
    if (!tds::MovingAverage(smoothedLogPower, logPower, samplesPerChipInt * smoothChips)) {
      numAcqSamples = 0;
      return TDS_ERR_INSUFFICENT_SAMPLES;
    }
  } catch (const std::bad_alloc&) {
    Trace("tds power buffer new() failed");
    numAcqSamples = 0;
    return TDS_ERR_MEMORY;
  }
  Trace("\nStepSize = %d samples\n", samplesGuard / 4);
  Trace("Pwr  min:%1.2f  max: %1.2f  activeThld: %1.2f   (user Active dB = %1.0f)", lo, hi, threshold,
        thresholdOffset * 10);

  int dwPtsStart = 0;
  if (mode == 5) {
    const tdsErr status = MatchUplinkPattern(dwPtsStart);
    if (status != TDS_OK) {
      syncFound = false;
      return status;
    }
    syncFound = true;
    PlaceSlots(dwPtsStart);
    return TDS_OK;
  }
  int o = 0;
  if (!FindDwPtsByEdges(o)) {
    syncFound = false;
    return TDS_ERR_BURST_ACQUIRE;
  }
  // A DwPTS starting at or before the first sample is not accepted as synchronisation.
  if (o <= 0) return TDS_ERR_BURST_ACQUIRE;
  syncFound = true;
  PlaceSlots(o);
  return slotFound[slot] ? TDS_OK : TDS_ERR_TIMESLOT_NOT_FOUND;
}

// Expects pos itself to be quiet and returns the first sample of its run; QuietRunEnd returns the
// last one, also inclusive.
int TDSCDMA_RFDetection::QuietRunStart(int pos) const {
  while (pos > 0 && IsInactiveSmoothed(pos - 1)) --pos;
  return pos;
}

int TDSCDMA_RFDetection::QuietRunEnd(int pos) const {
  while (pos + 1 < numAcqSamples && IsInactiveSmoothed(pos + 1)) ++pos;
  return pos;
}

// The quiet run before the DwPTS (TS0's guard and the DwPTS's own 32 guard
// chips), an active DwPTS, then the quiet guard period; the DwPTS end is
// then taken on the sharp falling edge of the raw power. True with o set
// (o <= 0 when the DwPTS would start before the record); false when none.
bool TDSCDMA_RFDetection::FindDwPtsByEdges(int& o) {
  // A quarter of a guard is enough to land in any quiet run of interest; QuietRunStart then walks
  // back to the true start, so the coarse step costs no accuracy.
  const int step = std::max(1, samplesGuard / 4);
  const int g = samplesDwPts + samplesGp;
  int pos = 0;
  for (;;) {
    while (IsActiveSmoothed(pos) && pos + g < numAcqSamples) pos += step;
    if (pos + g >= numAcqSamples) return false;
    const int first = QuietRunStart(pos), last = QuietRunEnd(pos);
    const int width = last - first + 1;
    if (last + g < numAcqSamples && width >= 2 * samplesGuard) {
      Trace("inactive level found pos %d, %d-%d, width=%d (%1.1f chips)", pos, first, last, width,
            width * sampleDurationChips);
      // The last two guard lengths of the quiet run are taken as the DwPTS's own silent chips, so
      // a is its estimated start. With the 3.84 MHz counts and last = 999, a is 904, b is 1096 in
      // the middle of the active part, and c is 1336 in the middle of the guard period.
      const int a = last - 2 * samplesGuard + 1;
      const int b = a + (2 * samplesDwPts) / 3;
      if (IsActiveSmoothed(b)) {
        Trace("  active DwPts midpoint %d", b);
        const int c = a + samplesDwPts + samplesGp / 2;
        if (IsInactiveSmoothed(c)) {
          const int f = QuietRunStart(c), last2 = QuietRunEnd(c);
          const int span = last2 - f + 1;
          if (span >= (2 * samplesGp) / 3) {
            Trace("    inactive SF Guard midpoint %d  %d-%d, span=%d (%1.1f chips)", c, f, last2, span,
                  span * sampleDurationChips);
            // Continuing that example, a quiet run starting at f = 1192 gives w = 287 and delta =
            // 1, well under the limit of 288 / 5 = 57.
            const int w = f - a - 1;
            const int delta = std::abs(w - samplesDwPts);
            Trace("fallingEdge %d  DwPts width %d (%1.1f chips)  stdWidth %d    delta %d", f - 1, w,
                  w * sampleDurationChips, samplesDwPts, delta);
            if (delta < samplesDwPts / 5) {
              // Starts ten chips inside the quiet stretch and walks back to the last active raw
              // sample. The DwPTS is measured back from this falling edge because it begins with
              // silence and has no rising edge at its start: edge 1287 gives o = 1000.
              int edge = f + static_cast<int>(kEdgeSearchChips * samplesPerChip);
              while (edge > 0 && IsInactive(edge)) --edge;
              o = edge - samplesDwPts + 1;
              Trace("Sharp edge detection found DwPts (%d-%d)   SyncDL (%d-%d)", o, edge, samplesDwPts / 3 + o, edge);
              if (o > 0) Trace("estimate changed from %d to %d,  diff: %d", f, edge, f - edge);
              return true;
            }
            Trace("-- failed DwPts width check: difference: %d, comparision: %d", delta, samplesDwPts / 5);
          }
        }
      }
    }
    if (last + 1 + samplesGuard >= numAcqSamples) return false;
    // The rejected run ends at last, so the search resumes on the active sample after it.
    pos = last + 1;
  }
}

// Lays all ten slots around a, the first sample of the DwPTS: slot 0 ends just before it, the
// others follow in time order. Ends are inclusive.
void TDSCDMA_RFDetection::PlaceSlots(int a) {
  Trace("DwPts expected at %d-%d", a, a + samplesDwPts - 1);
  slotStart[0] = a - samplesPerTimeslot;
  slotEndNoGuard[0] = a - samplesGuard - 1;
  slotEndWithGuard[0] = a - 1;
  int start = a;
  // These three get the same end with and without guard, since no trailing guard is taken off
  // them.
  for (const auto& [slot, length] : {std::pair{7, samplesDwPts}, std::pair{8, samplesGp}, std::pair{9, samplesUpPts}}) {
    slotStart[slot] = start;
    slotEndNoGuard[slot] = slotEndWithGuard[slot] = start + length - 1;
    start += length;
  }
  for (int slot = 1; slot <= 6; ++slot) {
    slotStart[slot] = start;
    slotEndWithGuard[slot] = start + samplesPerTimeslot - 1;
    slotEndNoGuard[slot] = slotEndWithGuard[slot] - samplesGuard;
    start += samplesPerTimeslot;
  }
  // Moves the whole table rather than slot 0 alone, so that all slots belong to one subframe. At
  // 3.84 MHz, a = 1000 puts slot 0 at -1592; after the move it starts at 17608 and the DwPTS at
  // 20200.
  if (slotStart[0] < 0) {
    Trace("advancing to next subframe....");
    for (int slot = 0; slot < kSlots; ++slot) {
      slotStart[slot] += samplesPerSubframe;
      slotEndNoGuard[slot] += samplesPerSubframe;
      slotEndWithGuard[slot] += samplesPerSubframe;
    }
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    // Tested with the guard included, so a slot whose guard is cut off by the end of the record
    // counts as not found.
    slotFound[slot] = slotStart[slot] >= 0 && slotEndWithGuard[slot] < numAcqSamples;
    Trace("tSlot %d, found?:%d,   start:%6d   noGuard:%6d   withGuard:%6d", slot, slotFound[slot], slotStart[slot],
          slotEndNoGuard[slot], slotEndWithGuard[slot]);
  }
}

// Next change of the smoothed activity after from, stepping a chip; a fall
// to quiet counts only when the quiet lasts minQuietRun samples. -1: none.
int TDSCDMA_RFDetection::NextTransition(int from) const {
  const int step = std::max(1, static_cast<int>(samplesPerChip));
  const bool level = IsActiveSmoothed(from);
  for (int i = from + step; i < numAcqSamples; i += step) {
    if (IsActiveSmoothed(i) == level) continue;
    // A rise counts at once; only falls have to prove their length, so that short dips within a
    // burst do not split it.
    if (!level) return i;
    int back = -1;
    for (int k = i; k < i + minQuietRun && k < numAcqSamples; ++k) {
      if (IsActiveSmoothed(k)) {
        back = k;
        break;
      }
    }
    // Also reached when the record ends during the check, so a quiet tail shorter than minQuietRun
    // still counts as a fall.
    if (back < 0) return i;
    i = back - step;  // the active run goes on from back
  }
  return -1;
}

// Splits about one subframe of the envelope into runs of alternating level, beginning at a real
// transition so that the first run is not cut short by the record's start. The slot of each run is
// -1, as it is not yet known.
std::vector<TDSCDMA_RFDetection::Run> TDSCDMA_RFDetection::MeasureRuns() const {
  std::vector<Run> runs;
  int first = NextTransition(0);
  // A change this close to the start is skipped in favour of the next one.
  if (first >= 0 && first < minQuietRun) first = NextTransition(first);
  if (first < 0) {
    runs.push_back({-1, 0, numAcqSamples, IsActiveSmoothed(0)});
    return runs;
  }
  int start = first;
  // Stops short of a full subframe after first, where the pattern repeats and the first run would
  // be counted again.
  while (static_cast<int>(runs.size()) < kMaxRuns && start + minQuietRun < first + samplesPerSubframe) {
    const int next = NextTransition(start);
    if (next < 0) {
      runs.push_back({-1, start, numAcqSamples - start, IsActiveSmoothed(start)});
      break;
    }
    runs.push_back({-1, start, next - start + 1, IsActiveSmoothed(start)});
    start = next;
  }
  return runs;
}

// The subframe's slots in time order merged into runs of one level,
// starting at the first change of level.
std::vector<TDSCDMA_RFDetection::Run> TDSCDMA_RFDetection::ExpectedRuns(bool upPtsActive) const {
  // Each decimal digit from 1 to 6 names an active timeslot: 123 makes slots 1, 2 and 3 active.
  const std::string digits = std::to_string(uplinkPattern);
  bool level[kSlots];
  int length[kSlots];
  for (int k = 0; k < kSlots; ++k) {
    const int slot = kTimeOrder[k];
    if (slot == 9)
      level[k] = upPtsActive;
    else if (slot >= 1 && slot <= 6)
      level[k] = digits.find(static_cast<char>('0' + slot)) != std::string::npos;
    else
      level[k] = false;
    length[k] = slot <= 6 ? samplesPerTimeslot : slot == 7 ? samplesDwPts : slot == 8 ? samplesGp : samplesUpPts;
  }
  int begin = -1;
  // The comparison is cyclic because subframes repeat, so a run crossing the subframe boundary
  // stays whole. For 123 with a quiet UpPTS, begin is slot 1, and at 3.84 MHz the runs are 7776
  // active and 11424 quiet samples.
  for (int k = 0; k < kSlots && begin < 0; ++k)
    if (level[k] != level[(k + kSlots - 1) % kSlots]) begin = k;
  std::vector<Run> runs;
  if (begin < 0) {
    int total = 0;
    for (int k = 0; k < kSlots; ++k) total += length[k];
    runs.push_back({kTimeOrder[0], 0, total, level[0]});
    return runs;
  }
  for (int n = 0; n < kSlots; ++n) {
    const int k = (begin + n) % kSlots;
    if (!runs.empty() && runs.back().level == level[k])
      runs.back().length += length[k];
    else
      runs.push_back({kTimeOrder[k], 0, length[k], level[k]});
  }
  return runs;
}

// Compares the measured run lengths with the expected ones, first with a quiet and then with an
// active UpPTS, and derives the DwPTS start from the first active run. dwPtsStart is set only on
// success and may be negative, which PlaceSlots handles by its move to the next subframe.
tdsErr TDSCDMA_RFDetection::MatchUplinkPattern(int& dwPtsStart) {
  const std::vector<Run> measured = MeasureRuns();
  const int n = static_cast<int>(measured.size());
  if (n < 2) return TDS_ERR_RF_TOO_FEW_TRANSITIONS;
  if (n == kMaxRuns) return TDS_ERR_RF_TOO_MANY_TRANSITIONS;
  int longestQuiet = 0;
  for (const Run& run : measured)
    if (!run.level) longestQuiet = std::max(longestQuiet, run.length);
  // In an uplink signal slot 0 and the DwPTS are both quiet and adjacent, so some quiet run must
  // be at least as long as the two together.
  if (longestQuiet < samplesDwPts + samplesPerTimeslot) return TDS_ERR_RF_TS0_DWPTS_INACTIVE_NOT_FOUND;

  for (const bool upPtsActive : {false, true}) {
    const std::vector<Run> expected = ExpectedRuns(upPtsActive);
    if (static_cast<int>(expected.size()) != n) continue;
    long bestCost = -1;
    int bestShift = 0;
    // The record may begin anywhere in the subframe, so every cyclic shift of the expected runs is
    // tried and the smallest summed length difference wins.
    for (int s = 0; s < n; ++s) {
      long cost = 0;
      for (int c = 0; c < n; ++c) cost += std::labs(long(expected[(c + s) % n].length) - measured[c].length);
      if (bestCost < 0 || cost < bestCost) {
        bestCost = cost;
        bestShift = s;
      }
    }
    if (static_cast<float>(bestCost) * sampleDurationChips / static_cast<float>(n) >= kMaxMismatchChips) continue;
    for (int e = 0; e < n; ++e) {
      if (!expected[e].level) continue;
      // Inverts the pairing of the cost loop: measured run c belongs to expected run (c +
      // bestShift) % n.
      const Run& run = measured[(e - bestShift + n) % n];
      int edge = std::max(0, run.start - static_cast<int>(kEdgeSearchChips * samplesPerChip));
      while (edge < numAcqSamples && IsInactive(edge)) ++edge;
      // For a run starting with slot 1 the difference is 1216 - 864 = 352 chips, or 1056 samples
      // at 3 per chip, so an edge at 5000 puts the DwPTS at 3944.
      dwPtsStart = edge - static_cast<int>((ChipOffset(expected[e].slot) - kDwPtsChipOffset) * samplesPerChip);
      return TDS_OK;
    }
  }
  return TDS_ERR_RF_PATTERN_NOT_MATCHED;
}

}  // namespace Sorrel
