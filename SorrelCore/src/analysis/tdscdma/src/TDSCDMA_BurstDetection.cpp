// The analysis object's burst detection: the RF detection of the source
// record and its queries, the DwPTS burst of the conditioned record, and
// the older detector on linear power.

#include "TDSCDMA_MovingAverage.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "win/drives.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

namespace Sorrel {
namespace {

constexpr float kThresholdScale = 0.0025f;
constexpr float kDwPtsWidthScale = 1.2f;
constexpr float kDwPtsWidthTolerance = 1.5f;
constexpr float kConditionedRate = 3840000.0f;

}  // namespace

tdsErr TDSCDMA_Analysis::DoRFDetection() {
  m_tdsRFDetection.mode = user.timeReference;
  // The user setting counts in tenths: a value of 30 becomes an offset of 3.0.
  m_tdsRFDetection.thresholdOffset = user.activeTimeslotThreshold * 0.1f;
  m_tdsRFDetection.uplinkPattern = user.uplinkTimeslotPattern;
  const tdsErr status = m_tdsRFDetection.AnalyzeIQData(0, m_origDataVector);
  // Called for success as well as failure, so the timeslots' messages follow the latest run.
  SetErrMsgAllTimeslots(status);
  if (m_anyDebug && status != TDS_OK) std::printf("mp_tdsRFDetection->AnalyzeIQData() returned %d\n", status);
  return status;
}

bool TDSCDMA_Analysis::RF_IsSyncFound() const { return m_tdsRFDetection.SyncFound(); }

// Returns 0 when the slot was not found, so a 0 alone does not prove that the slot was located.
int TDSCDMA_Analysis::RF_GetTimeSlotStartLocation(int slot) const {
  return m_tdsRFDetection.SlotFound(slot) ? m_tdsRFDetection.SlotStart(slot) : 0;
}

int TDSCDMA_Analysis::RF_GetTimeSlotLength(int slot) const {
  if (!m_tdsRFDetection.SlotFound(slot)) return 0;
  // Both limits are inclusive, hence the + 1: a slot from 100 to 963 is 864 samples long. The
  // detector's includeGuard setting decides which end is used.
  return m_tdsRFDetection.SlotEnd(slot, m_tdsRFDetection.includeGuard) - m_tdsRFDetection.SlotStart(slot) + 1;
}

// The conditioned record at three samples a chip, DwPTS mode, slot 7.
tdsErr TDSCDMA_Analysis::DetectDwPtsBurst(int& start, int& end) {
  TDSCDMA_RFDetection detection;
  detection.trace = (debugFlags & (1 << 1)) != 0;
  detection.plot = (debugFlags & (1 << 8)) != 0;
  // The conditioned record has its own rate, so it is set here and not taken from m_samplingRate:
  // 3840000 / 1280000 gives the three samples a chip.
  detection.SetSamplingRate(kConditionedRate);
  detection.thresholdOffset = user.activeTimeslotThreshold * 0.1f;
  detection.mode = TDS_REF_DWPTS;
  const tdsErr status = detection.AnalyzeIQData(kTdsSlotDwPts, m_PHY_rx);
  if (status != TDS_OK) return status;
  return detection.GetLocationTimeslot(kTdsSlotDwPts, true, start, end);
}

int TDSCDMA_Analysis::AnalyzeIQData(int slot, const float* i, const float* q, int count) {
  // Both argument checks return before the tables are cleared, so after -3 or -1 the slot limits
  // of an earlier run are still there.
  if (m_samplingRate < 1.28e6f) return -3;
  if (slot < 0 || slot >= kTdsTrafficSlots) return -1;
  std::fill(std::begin(m_slotFound), std::end(m_slotFound), false);
  std::fill(std::begin(m_slotStart), std::end(m_slotStart), 0);
  std::fill(std::begin(m_slotEndNoGuard), std::end(m_slotEndNoGuard), 0);
  std::fill(std::begin(m_slotEndWithGuard), std::end(m_slotEndWithGuard), 0);
  // A null pointer or a negative count is treated as an empty record, not as an error; it ends in
  // a return of 0 with no slot found.
  const int n = (i != nullptr && q != nullptr) ? std::max(count, 0) : 0;
  m_numAcqSamples = 0;
  try {
    m_power.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) m_power[k] = i[k] * i[k] + q[k] * q[k];
    if (!tds::MovingAverage(m_smoothedPower, m_power, m_sampleCounts[7] * m_envelopeSmoothingChips)) return 0;
  } catch (const std::bad_alloc&) {
    Trace("tdscdma power buffer new() failed");
    return -2;
  }
  // Set only once smoothing has succeeded, so the count stays 0 after a failed allocation or
  // smoothing.
  m_numAcqSamples = n;
  // An empty record has to leave here, because the minimum and maximum iterators below could not
  // be dereferenced.
  if (n == 0) return 0;
  if (m_anyDebug) {
    const std::optional<std::string> path = win::MapDrivePath("C:/SmoothedPower.txt");
    std::FILE* file = path ? std::fopen(path->c_str(), "w") : nullptr;
    if (file != nullptr) {
      for (const float v : m_smoothedPower) std::fprintf(file, "%1.10f\n", v);
      std::fclose(file);
    }
  }
  const auto [lo, hi] = std::minmax_element(m_smoothedPower.begin(), m_smoothedPower.end());
  // With a factor of 200 the threshold is the midpoint of the lowest and highest smoothed power
  // (200 * 0.0025 = 0.5); a factor of 100 puts it at a quarter of their sum.
  m_activeThreshold = (*lo + *hi) * m_envelopeThresholdFactor * kThresholdScale;
  Trace("minPwr: %1.8f  maxPwr: %1.8f  activeThld: %1.8f", *lo, *hi, m_activeThreshold);
  // Indices outside the record count as not active here and as inactive below, so probes need no
  // range check. A sample equal to the threshold is neither active nor inactive.
  const auto active = [this, n](int k) { return k >= 0 && k < n && m_smoothedPower[k] > m_activeThreshold; };
  const auto inactive = [this, n](int k) { return k < 0 || k >= n || m_smoothedPower[k] < m_activeThreshold; };

  const int timeslot = m_sampleCounts[1], upPts = m_sampleCounts[2], dwPts = m_sampleCounts[3],
            gp = m_sampleCounts[4], guard = m_sampleCounts[5];
  const int d = upPts + gp + dwPts;
  // The search moves by a quarter of the guard length; the minimum of 1 keeps the loop advancing
  // when the guard is under four samples.
  const int e = std::max(1, guard / 4);
  int pos = 0;
  for (;;) {
    while (active(pos) && pos + d < n) pos += e;
    if (pos + d >= n) return m_slotFound[slot] ? 1 : 0;
    Trace("inactive level 1 at pos %d", pos);
    if (active(pos + dwPts / 2)) {
      Trace("    active DwPts pos %d", pos + dwPts / 2);
      // Probes the middle of the gap that should follow the burst. If it is quiet, the loop below
      // walks back to the last active sample, which is the falling edge.
      int h = pos + gp / 2 + dwPts;
      if (inactive(h)) {
        Trace("\t\tinactive Guard pos %d", h);
        while (h > pos && !active(h)) --h;
        const int width = static_cast<int>((h - pos) * kDwPtsWidthScale);
        const int standard = guard + dwPts;
        Trace("fallingEdge %d  width %d   standardWidth %d    delta %d", h, width, standard, guard);
        // With a guard of 16 and dwPts of 96, the standard width is 112 and the tolerance 24, so
        // an edge 75 to 113 samples after pos is accepted.
        if (std::abs(width - standard) < kDwPtsWidthTolerance * guard) {
          // Steps back one search step; a then serves as the first guard sample of slot 0, and
          // every limit below is counted from it.
          const int a = pos - e, b = d;
          Trace("FOUND timeslot 0");
          m_slotStart[0] = a + guard - timeslot;
          m_slotEndNoGuard[0] = a - 1;
          m_slotEndWithGuard[0] = a + guard - 1;
          for (int s = 1; s < kTdsTrafficSlots; ++s) {
            // Slot 1 begins after slot 0's guard and the special section of length b. With a =
            // 1000, guard 16, timeslot 864 and b = 352, slot 0 runs from 152 to 1015 and slot 1
            // from 1368 to 2231, guards included.
            m_slotStart[s] = a + guard + b + (s - 1) * timeslot;
            m_slotEndNoGuard[s] = a + b + s * timeslot - 1;
            m_slotEndWithGuard[s] = a + guard + b + s * timeslot - 1;
          }
          for (int s = 0; s < kTdsTrafficSlots; ++s) {
            // A slot counts as found only if it lies wholly in the record, guard included, so a
            // burst near the start can leave slot 0 unfound while later slots are found.
            m_slotFound[s] = m_slotStart[s] >= 0 && m_slotEndWithGuard[s] < n;
            Trace("tSlot %d, found?:%d,   start:%6d   noGuard:%6d   withGuard:%6d", s, m_slotFound[s], m_slotStart[s],
                  m_slotEndNoGuard[s], m_slotEndWithGuard[s]);
          }
          return m_slotFound[slot] ? 1 : 0;
        }
      }
    }
    pos += e;
    if (pos + guard >= n) return 0;
  }
}

// Returns -1 for a slot out of range, 0 for one not found and 1 on success. The outputs are
// written only on success, either pointer may be null, and the end is inclusive.
int TDSCDMA_Analysis::GetLocationTimeslot(int slot, int withGuard, int* start, int* end) const {
  if (slot < 0 || slot >= kTdsTrafficSlots) return -1;
  if (!m_slotFound[slot]) return 0;
  if (start != nullptr) *start = m_slotStart[slot];
  if (end != nullptr) *end = withGuard ? m_slotEndWithGuard[slot] : m_slotEndNoGuard[slot];
  return 1;
}

}  // namespace Sorrel
