// Powers of the analysed timeslot, its place in the per-chip power profile
// of the subframe, and its two data fields cut out of the chip-rate slot.

#include "sorrel/MGraph.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "sorrel/TDSCDMA_Frame.h"

#include <cmath>
#include <cstdio>

namespace Sorrel {
namespace {

using tds::kBurstChips;
using tds::kDataFieldChips;
using tds::kMidambleChips;
using tds::kSecondField;
constexpr int kProfileChips = 6416;                             // 6400 and 16 after
constexpr int kProfileBefore = 15;                              // chips -15 .. -1 at the end
// Chips left out of the profile at the start of the DwPTS and at the end of the UpPTS.
constexpr int kPilotTrim = 32;

// 10 log10 of the mean squared magnitude of chips[first .. first + count - 1].
float MeanPowerDb(const VecCplx32& chips, int first, int count) {
  // count must be positive. Nothing is added to the sum, so an all-zero range gives minus
  // infinity; a constant magnitude of 0.1 gives -20 dB.
  double sum = 0;
  for (int k = first; k < first + count; ++k) sum += double(chips[k].re) * chips[k].re + double(chips[k].im) * chips[k].im;
  return static_cast<float>(10.0 * std::log10(sum / count));
}

}  // namespace

// chips must start at the slot's first chip and hold at least kBurstChips. Each power is averaged
// linearly and only then turned into dB, so the slot power is not the mean of the other three.
void TDSCDMA_Analysis::CalcTimeslotPowerRMS(VecCplx32& chips) {
  const int s = user.timeslot;
  autoP.midamblePowerDb = MeanPowerDb(chips, kDataFieldChips, kMidambleChips);
  m_results.midamblePowerDb[s] = autoP.midamblePowerDb;
  m_results.slotPowerDb[s] = MeanPowerDb(chips, 0, kBurstChips);
  m_results.dataPower1Db[s] = MeanPowerDb(chips, 0, kDataFieldChips);
  m_results.dataPower2Db[s] = MeanPowerDb(chips, kSecondField, kDataFieldChips);
}

// Needs timingErrorChips of the slot to be set beforehand, as it moves the slot's nominal place in
// the profile.
void TDSCDMA_Analysis::AddTimeslotToSubframeSummary(int slot, VecCplx32& chips) {
  int start = 0, length = 0;
  GetTimeslotLocationAndLength(slot, start, length);
  // Only the destination moves: chips is still read from index 0, so chips[0] lands 32 chips into
  // the DwPTS.
  if (slot == kTdsSlotDwPts) {
    start += kPilotTrim;
    length -= kPilotTrim;
  } else if (slot == kTdsSlotUpPts) {
    length -= kPilotTrim;
  }
  // Rounded to the nearest whole chip: an error of -2.6 puts the slot 3 chips early.
  const int first = start + static_cast<int>(std::lround(m_results.timingErrorChips[slot]));
  float* profile = m_results.subframePowerDb;
  for (int i = 0; i < length && i < chips.GetSize(); ++i) {
    const int p = first + i;
    // The 1e-10 keeps the logarithm finite: a zero chip reads -100 dB.
    const float db = static_cast<float>(10.0 * std::log10(double(chips[i].re) * chips[i].re +
                                                          double(chips[i].im) * chips[i].im + 1e-10));
    // A slot that starts early can reach below chip 0: p = -1 goes to index kProfile - 1.
    // Positions outside both ranges are dropped.
    if (p >= 0 && p < kProfileChips)
      profile[p] = db;
    else if (p >= -kProfileBefore && p < 0)
      profile[TDSCDMA_Results::kProfile + p] = db;
  }
}

// The caller sizes dataChips to two data fields; it is not resized here. The second field follows
// the first directly, without the midamble.
void TDSCDMA_Analysis::extractDataBursts(VecCplx32& dataChips, VecCplx32& timeslotChips, int slot) {
  for (int k = 0; k < kDataFieldChips; ++k) {
    dataChips[k] = timeslotChips[k];
    dataChips[kDataFieldChips + k] = timeslotChips[kSecondField + k];
  }
  MGraph* graph = plotDebug ? mp_debugGraph.get() : nullptr;
  if (graph == nullptr) return;
  // Power over the slot (data blue, midamble red) and the constellation of
  // the three parts; MATLAB ranges are 1-based.
  char text[160];
  // Sent first because the plot commands below refer to the array by this name.
  graph->Send("timeSlotChips", timeslotChips);
  graph->Say("figure(51);plot(20*log10(abs(timeSlotChips)),'b')");
  std::snprintf(text, sizeof text, "hold on; plot(%d:%d,20*log10(abs(timeSlotChips(%d:%d))),'r')", kDataFieldChips + 1,
                kSecondField, kDataFieldChips + 1, kSecondField);
  graph->Say(text);
  std::snprintf(text, sizeof text, "title('Timeslot %d Before Descrambling')", slot);
  graph->Say(text);
  graph->Say("xlabel('Samples');ylabel('Power (dB)');grid on;zoom on");
  std::snprintf(text, sizeof text, "figure(52); plot(timeSlotChips(1:%d),'b.'); hold on", kDataFieldChips);
  graph->Say(text);
  std::snprintf(text, sizeof text, "plot(timeSlotChips(%d:%d),'r.'); hold on", kDataFieldChips + 1, kSecondField);
  graph->Say(text);
  std::snprintf(text, sizeof text, "plot(timeSlotChips(%d:%d),'g.'); hold on", kSecondField + 1, kBurstChips);
  graph->Say(text);
  graph->Say("xlabel('I Channel');ylabel('Q Channel');grid on;zoom on");
}

}  // namespace Sorrel
