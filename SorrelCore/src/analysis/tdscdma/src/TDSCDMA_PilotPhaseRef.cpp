// Timeslot analysis with the downlink pilot as phase reference: the record
// is already in the frame of the SYNC-DL (frequency and phase); the midamble
// gives the timing, and when no SYNC-DL phase quadruple was found a timeslot
// whose midamble sits 45 degrees off the axes is turned onto a quadrant.

#include "sorrel/TDSCDMA_Analysis.h"
#include "sorrel/TDSCDMA_Frame.h"
#include "TDSCDMA_SyncDlPhase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Sorrel {
namespace {

using tds::kMidambleChips;
using tds::kMidambleFirstChip;
using tds::kTimeslotChips;
constexpr float kQuarterPi = static_cast<float>(std::numbers::pi / 4);
constexpr int kNoQuadruple = tds::PhaseQuadruple::kNone;

// Smaller of the variances of the real and the imaginary parts of every
// second chip from first.
float AxisVariance(const VecCplx32& chips, int first) {
  const int n = (chips.GetSize() - first + 1) / 2;
  VecReal32 re(n), im(n);
  for (int i = 0; i < n; ++i) {
    re[i] = chips[first + 2 * i].re;
    im[i] = chips[first + 2 * i].im;
  }
  const float vr = re.StdDev(), vi = im.StdDev();
  return std::min(vr * vr, vi * vi);
}

}  // namespace

float TDSCDMA_Analysis::DetectDwPtsPhaseOffset(VecCplx32& midamble) {
  float v[2];
  for (int t = 0; t < 2; ++t) {
    VecCplx32 rotated = midamble;
    ShiftPhaseComplex(rotated, t * kQuarterPi);
    v[t] = AxisVariance(rotated, 0) + AxisVariance(rotated, 1);
  }
  return v[0] >= v[1] ? kQuarterPi : 0.0f;
}

float TDSCDMA_Analysis::DetectMidambleQuadrantRotation(VecCplx32& midamble) {
  VecCplx32 reference(kMidambleChips), shift;
  reference.SetZero();
  for (int i = 0; i < autoP.midambleShiftCount; ++i) {
    MidambleShift(autoP.midambleShiftOffset[i], shift);
    const float gain = autoP.midambleShiftGain[i];
    for (int j = 0; j < kMidambleChips; ++j)
      reference[j] = {reference[j].re + gain * shift[j].re, reference[j].im + gain * shift[j].im};
  }
  float best = 1000000.0f, rotation = -1.0f;
  VecCplx32 difference;
  for (int q = 0; q < 4; ++q) {
    const float theta = (2 * q + 1) * kQuarterPi;
    difference = midamble;
    ShiftPhaseComplex(difference, theta);
    for (int j = 0; j < kMidambleChips; ++j)
      difference[j] = {difference[j].re - reference[j].re, difference[j].im - reference[j].im};
    const float rms = ComputeRMS(difference);
    if (rms < best) {
      best = rms;
      rotation = theta;
    }
  }
  return rotation;
}

tdsErr TDSCDMA_Analysis::AnalyzeTimeslot_PilotPhaseRef() {
  const int spc = misc.samplesPerChip;
  tdsErr status = FindMidambleAndTimingError();
  if (status != TDS_OK) return status;
  VecCplx32 window, chips;
  status = ExtractTimeslotWindow(window);
  if (status != TDS_OK) return status;
  extract(window, spc, kTimeslotChips, spc, chips);

  VecCplx32 midamble;
  extract(chips, kMidambleFirstChip, kMidambleChips, 1, midamble);
  if (autoP.phaseQuadrupleType == kNoQuadruple) {
    float rotation = DetectDwPtsPhaseOffset(midamble);
    autoP.dwPtsRotation = rotation;
    if (std::fabs(rotation) > 1e-6f) {
      rotation = DetectMidambleQuadrantRotation(midamble);
      autoP.dwPtsRotation = rotation;
      ShiftPhaseComplex(chips, rotation);
      ShiftPhaseComplex(window, rotation);
      ShiftPhaseComplex(midamble, rotation);
      Trace("Timeslot %d rotated by %1.2f rad onto a quadrant", user.timeslot, rotation);
    }
  }
  // The reference's midamble takes these gains: measured in the pilot's
  // frame without the other shifts' sidelobes, as the midamble phase
  // reference measures them.
  RefineRecordedShiftGains(midamble);
  SendDebug("ts4a", chips);
  SendDebug("ts4aup", window);
  return AnalyzeTimeslotChips(chips, window, "DwPTS");
}

}  // namespace Sorrel
