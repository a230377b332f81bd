// Constellations of the pilots themselves: the SYNC-DL of the DwPTS (slot 7)
// and the SYNC-UL of the UpPTS (slot 9), against an ideal pilot reference
// (DwPTS phase reference) or by QPSK derotation alone (midamble phase
// reference).

#include "sorrel/TDSCDMA_Analysis.h"
#include "sorrel/TDSCDMA_Frame.h"
#include "TDSCDMA_CodeTables.h"
#include "TDSCDMA_SyncDlPhase.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Sorrel {
namespace {

// Turns the received chips of a downlink or uplink pilot into constellation points in m_results.
// One path scales the chips to unit mean magnitude and fits phase, then frequency, against an
// ideal reference; the other corrects the sample timing and derotates the chips without any
// reference. Both first ask ActivePilotSpan where the pilot lies, add the chips to the subframe
// summary before rotating them, and finish in StorePilotChips. The pilot positions and detected
// codes in autoP must therefore be set beforehand.
constexpr double kPi = std::numbers::pi;
using tds::kChipRate;
using tds::kNotMeasured;
constexpr int kNoQuadruple = tds::PhaseQuadruple::kNone;

}  // namespace

// On false the caller returns status unchanged. first counts samples while count counts chips, so
// a span of 64 chips at 3 samples per chip covers 192 samples.
bool TDSCDMA_Analysis::ActivePilotSpan(int slot, const VecCplx32& source, int& first, int& count, tdsErr& status) {
  if (slot == kTdsSlotDwPts) {
    first = autoP.syncDlPosition;
    count = tds::kSyncDlChips;
  } else if (slot == kTdsSlotUpPts) {
    first = autoP.upPtsPosition;
    count = tds::kSyncUlChips;
  } else {
    status = TDS_ERR;
    return false;
  }
  // An inactive slot is noted in its own message and returns TDS_OK, so it does not end the run.
  // This test comes before the range check because a pilot that was not found can have a negative
  // position, such as -1000.
  if (!m_slotActive[slot]) {
    SetErrMsg(slot, TDS_ERR_TIMESLOT_NOT_ACTIVE);
    status = TDS_OK;
    return false;
  }
  if (first < 0 || first + long(count) * misc.samplesPerChip > source.GetSize()) {
    status = TDS_ERR_INSUFFICENT_SAMPLES;
    return false;
  }
  return true;
}

// The measured chips matter only for a DwPTS with a known phase quadruple, where they decide
// between four rotations of the same code.
tdsErr TDSCDMA_Analysis::ConstructPilotReference(VecCplx32& ref, const VecCplx32& measured, int slot) {
  if (slot != kTdsSlotDwPts) {
    ref.Resize(tds::kSyncUlChips);
    return tds::GenSyncULCode(autoP.detectedSyncUl, ref) ? TDS_OK : TDS_ERR_UNKNOWN_CODE_UPPTS;
  }
  if (autoP.detectedSyncDl < 0 || autoP.detectedSyncDl >= tds::kSyncDlCodes) return TDS_ERR_DWPTS_NOT_FOUND;
  VecCplx32 pilot(tds::kSyncDlChips);
  tds::GenSyncDLCode(autoP.detectedSyncDl, pilot);
  if (autoP.phaseQuadrupleType == kNoQuadruple) {
    ref = pilot;
    if (autoP.dwPtsRotation != kNotMeasured) ShiftPhaseComplex(ref, autoP.dwPtsRotation);
    return TDS_OK;
  }
  // The SYNC-DL of the first subframe sits on one of the quadruple's angles.
  float best = 1000000.0f;
  VecCplx32 candidate, err;
  // The candidates stand at 45, 135, 225 and 315 degrees; q = 1 gives (0.5 + 0.25) pi, or 135
  // degrees. The one with the lowest EVM becomes the reference.
  for (int q = 0; q < 4; ++q) {
    candidate = pilot;
    ShiftPhaseComplex(candidate, static_cast<float>((q / 2.0 + 0.25) * kPi));
    float evm = 0.0f;
    EVM(evm, err, measured, candidate);
    if (evm < best) {
      best = evm;
      ref = candidate;
    }
  }
  return TDS_OK;
}

tdsErr TDSCDMA_Analysis::GetPilotConstellations(int slot, VecCplx32& source) {
  const int spc = misc.samplesPerChip;
  int first = 0, count = 0;
  tdsErr status = TDS_OK;
  if (!ActivePilotSpan(slot, source, first, count, status)) return status;
  VecCplx32 chips;
  extract(source, first, count, spc, chips);
  AddTimeslotToSubframeSummary(slot, chips);
  if (autoP.phaseQuadrupleType == kNoQuadruple && autoP.dwPtsRotation != kNotMeasured)
    ShiftPhaseComplex(chips, autoP.dwPtsRotation);
  double magnitude = 0;
  for (int i = 0; i < count; ++i) magnitude += std::hypot(chips[i].re, chips[i].im);
  // Brings the mean magnitude to 1: 64 chips averaging 0.5 sum to 32, so the factor is 2. All-zero
  // chips are left alone to avoid dividing by zero.
  if (magnitude > 0) chips.Mul(Cplx32{static_cast<float>(count / magnitude), 0.0f});

  VecCplx32 ref;
  status = ConstructPilotReference(ref, chips, slot);
  if (status != TDS_OK) return status;
  PlotChips(chips, 100, "Signal Under Test Before Phase Optimization", "r.");
  float evm = 0.0f, phase = 0.0f, freq = 0.0f;
  VecCplx32 best, err;
  OptimizeEVMPhase(evm, phase, best, err, chips, ref);
  PlotChips(best, 101, "Signal Under Test After Phase Optimization", "g.");
  // The frequency fit writes its result into best, so its input has to be a separate copy.
  const VecCplx32 phased = best;
  OptimizeEVMFreq(evm, freq, best, err, phased, ref);
  PlotChips(best, 104, "Signal Under Test After Frequency Opt", "b.");
  StorePilotChips(slot, best);
  return TDS_OK;
}

tdsErr TDSCDMA_Analysis::GetPilotConstellations_QPSK_Derotation(int slot, VecCplx32& source) {
  const int spc = misc.samplesPerChip;
  int first = 0, count = 0;
  tdsErr status = TDS_OK;
  if (!ActivePilotSpan(slot, source, first, count, status)) return status;
  const int samples = count * spc;
  VecCplx32 x, chips, out;
  // Every sample is kept here because the timing estimate works on the oversampled signal; one
  // sample per chip is taken only after the timing is adjusted.
  extract(source, first, samples, 1, x);
  status = TimingEstSpectralLine(x, 0, samples);
  if (status != TDS_OK) return status;
  status = AdjustTiming(x);
  if (status != TDS_OK) return status;
  extract(x, 0, count, spc, chips);
  AddTimeslotToSubframeSummary(slot, chips);
  float freq = 0.0f, phase = 0.0f;
  DeRotateQPSK(out, freq, phase, chips, kChipRate);
  Trace("%1.2f  minFreq      %1.2f minPhase", freq, phase);
  // DeRotateQPSK leaves the chips on the axes. The extra 45 degrees moves the DwPTS points onto
  // the diagonals, while those of the UpPTS stay on the axes.
  if (slot == kTdsSlotDwPts) ShiftPhaseComplex(out, static_cast<float>(kPi / 4));
  StorePilotChips(slot, out);
  return TDS_OK;
}

// Chips beyond kChips are dropped, and entries past the last stored chip keep their earlier
// values.
void TDSCDMA_Analysis::StorePilotChips(int slot, const VecCplx32& chips) {
  const int n = std::min(chips.GetSize(), TDSCDMA_Results::kChips);
  for (int k = 0; k < n; ++k) {
    m_results.chipI[slot][k] = chips[k].re;
    m_results.chipQ[slot][k] = chips[k].im;
  }
}

// Two grid searches, each coarse then fine, find the frequency and then the phase that gather the
// chips on the axes. freq and phase return the shifts applied to the input, not the errors
// measured in it.
void TDSCDMA_Analysis::DeRotateQPSK(VecCplx32& out, float& freq, float& phase, const VecCplx32& in, float rate) {
  constexpr int kCandidates = 21;
  // Frequency: the spread of the angles of the chips near the real axis.
  freq = 1000000.0f;
  float best = 1000000.0f, step = 500.0f, start = -5000.0f;
  VecCplx32 shifted;
  std::vector<float> angles(static_cast<size_t>(in.GetSize()));
  for (int pass = 0; pass < 2; ++pass) {
    for (int c = 0; c < kCandidates; ++c) {
      const float f = start + c * step;
      shifted = in;
      ShiftFreqComplex(shifted, f, rate, 0.0f);
      int n = 0;
      for (int i = 0; i < shifted.GetSize(); ++i) {
        const float a = std::atan2(shifted[i].im, shifted[i].re);
        // Only the quarter circle around the positive real axis is used, which holds one of the
        // four QPSK points. A remaining frequency error smears that point in angle and so raises
        // the spread.
        if (std::fabs(a) < kPi / 4) angles[n++] = a;
      }
      if (n < 2) continue;  // no spread to measure
      float mean = 0.0f;
      const float spread = tds::stdDev(angles.data(), n, mean);
      if (spread < best) {
        best = spread;
        freq = f;
      }
    }
    // The first pass covers -5000 to 5000 in steps of 500, the second 250 either side of the
    // winner in steps of 25. A winner at 1000 is thus refined from 750 to 1250. best carries over,
    // so a fine candidate must beat the coarse one.
    step *= 0.05f;
    start = freq - 10 * step;
  }
  out = in;
  ShiftFreqComplex(out, freq, rate, 0.0f);

  // Phase: the chips closest to the axes.
  constexpr int kPhaseCandidates = 19;
  phase = 1000000.0f;
  best = 1000000.0f;
  float phaseStep = static_cast<float>(kPi / 36);
  // Starting at -45 degrees, 19 steps of 5 degrees reach +45. That is enough, as the axes look the
  // same after every quarter turn.
  float phaseStart = static_cast<float>(-kPi / 4);
  VecCplx32 rotated;
  for (int pass = 0; pass < 2; ++pass) {
    for (int c = 0; c < kPhaseCandidates; ++c) {
      const float p = phaseStart + c * phaseStep;
      rotated = out;
      ShiftPhaseComplex(rotated, p);
      double metric = 0;
      // The smaller square is the squared distance to the nearer axis: a chip at (0.9, 0.1) adds
      // 0.01, one at (0.7, 0.7) adds 0.49.
      for (int i = 0; i < rotated.GetSize(); ++i)
        metric += std::min(rotated[i].re * rotated[i].re, rotated[i].im * rotated[i].im);
      if (metric < best) {
        best = static_cast<float>(metric);
        phase = p;
      }
    }
    // The fine step is 5/18 degree, about 0.28, and reaches 2.5 degrees either side of the coarse
    // winner.
    phaseStep /= 18.0f;
    phaseStart = phase - 9 * phaseStep;
  }
  ShiftPhaseComplex(out, phase);
}

}  // namespace Sorrel
