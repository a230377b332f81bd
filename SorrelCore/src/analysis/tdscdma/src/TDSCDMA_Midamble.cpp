// Timeslot analysis referenced to the midamble: the basic midamble code and
// its active shifts searched near the nominal position, the timing error,
// frequency and phase from the midamble, and the chip-rate timeslot handed
// to the code-domain and EVM stages.

#include "sorrel/DSPUtils.h"
#include "sorrel/MGraph.h"
#include "sorrel/TDSCDMA_Analysis.h"
#include "sorrel/TDSCDMA_Frame.h"
#include "TDSCDMA_CodeTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace Sorrel {
namespace {

using tds::kChipRate;
using tds::kMidambleChips;
using tds::kMidambleFirstChip;
using tds::kTimeslotChips;
constexpr int kLags = 121;
constexpr int kMaxShifts = 16;
constexpr float kShiftToNoise = 5.0f;
// Midamble rows whose shift-lag energies lie this close (relative) to the
// most count as equal.
constexpr float kNearEnergy = 0.05f;

Cplx32 MulConj(Cplx32 a, Cplx32 b) { return {a.re * b.re + a.im * b.im, a.re * b.im - a.im * b.re}; }  // conj(a) b

// |sum conj(m[k]) y[k]| / 144 over the midamble.
float Gain(const VecCplx32& m, const VecCplx32& y) {
  double re = 0, im = 0;
  for (int k = 0; k < kMidambleChips; ++k) {
    const Cplx32 p = MulConj(m[k], y[k]);
    re += p.re;
    im += p.im;
  }
  return static_cast<float>(std::hypot(re, im) / kMidambleChips);
}

// Line a j + b fitted by least squares to the unwrapped phase of y / z over
// the chips where the reference is at least a tenth of its largest value.
void FitPhaseLine(const VecCplx32& y, const VecCplx32& z, double& slope, double& intercept) {
  float largest = 0;
  for (int j = 0; j < kMidambleChips; ++j) largest = std::max(largest, std::hypot(z[j].re, z[j].im));
  std::vector<double> xs, phases;
  double previous = 0;
  for (int j = 0; j < kMidambleChips; ++j) {
    if (std::hypot(z[j].re, z[j].im) <= 0.1f * largest) continue;
    const Cplx32 ratio = MulConj(z[j], y[j]);  // same angle as y / z
    double phase = std::atan2(double(ratio.im), double(ratio.re));
    if (!phases.empty()) phase = previous + std::remainder(phase - previous, 2 * std::numbers::pi);
    previous = phase;
    xs.push_back(j);
    phases.push_back(phase);
  }
  const double n = static_cast<double>(xs.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t k = 0; k < xs.size(); ++k) {
    sx += xs[k];
    sy += phases[k];
    sxx += xs[k] * xs[k];
    sxy += xs[k] * phases[k];
  }
  const double det = n * sxx - sx * sx;
  slope = det != 0 ? (n * sxy - sx * sy) / det : 0;
  intercept = n > 0 ? (sy - slope * sx) / n : 0;
}

bool Inside(const VecCplx32& x, long first, long last) { return first >= 0 && last < x.GetSize() && first <= last; }

}  // namespace

// The 144 chips of the periodic midamble from a shift offset.
void TDSCDMA_Analysis::MidambleShift(int offset, VecCplx32& out) const {
  extract(*autoP.periodicMidamble, offset, kMidambleChips, 1, out);
}

tdsErr TDSCDMA_Analysis::FindMidambleAndTimingError() {
  const int spc = misc.samplesPerChip;
  const int slot = user.timeslot;
  const int nominal = autoP.subframeStart + (timeSlotChipOffset(slot) + kMidambleFirstChip) * spc;
  const int margin = spc * (user.timeReference == TDS_REF_TRIGGER ? 8 : 3);
  const int first = nominal - margin;
  const int last = nominal + margin + kMidambleChips * spc - 1;
  autoP.detectedMidambleCode = -1000;
  autoP.midambleStart = 0;
  if (!Inside(m_PHY_rx, first, last)) return TDS_ERR_INSUFFICENT_SAMPLES;

  tdsErr status;
  if (user.flagAutoDetect) {
    if (autoP.detectedSyncDl < 0) return TDS_ERR_AUTODETECTION_REQUIRES_ACTIVE_DWPTS;
    status = TDS_ERR_BASIC_MIDAMBLE_NOT_FOUND;
    for (int i = 0; i < 4 && status != TDS_OK; ++i)
      status = searchMidPhaseRef(m_PHY_rx, first, last, 4 * autoP.detectedSyncDl + i);
  } else {
    // The scrambling code and the basic midamble code share their number.
    if (user.scramblingCode < 0 || user.scramblingCode >= tds::kBasicMidambleCodes)
      return TDS_ERR_BASIC_MIDAMBLE_NOT_FOUND;
    status = searchMidPhaseRef(m_PHY_rx, first, last, user.scramblingCode);
  }
  if (status != TDS_OK) return status;
  m_results.subframeSummary[4] = autoP.detectedMidambleCode;
  autoP.midambleStart += first - 1;
  m_results.timingErrorChips[slot] = static_cast<float>(autoP.midambleStart - nominal) / static_cast<float>(spc);
  return TDS_OK;
}

tdsErr TDSCDMA_Analysis::searchMidPhaseRef(VecCplx32& source, int first, int last, int code) {
  const int spc = misc.samplesPerChip;
  if (last - first + 1 < kMidambleChips * spc) return TDS_ERR_IMPROPER_LENGTH_MIDAMBLE_SEARCH;
  if (!Inside(source, first, last)) return TDS_ERR_INSUFFICENT_SAMPLES;
  const int k = user.timeslot == 0 ? user.kTs0 : user.kTs1to6;
  if (k < 1 || k > kMaxShifts) return TDS_ERR_UNABLE_TO_AUTODETECT_K;

  VecCplx32& periodic = *autoP.periodicMidamble;
  periodic.Resize(tds::kPeriodicMidambleChips);
  tds::GenPeriodicBasicMidamble(code, periodic);
  SendDebug("cyc", periodic);

  const int rows = last + 1 - first - kMidambleChips * spc;
  std::vector<float> c(static_cast<size_t>(rows + 1) * kLags);
  VecCplx32 chips(kMidambleChips), correlation(kLags);
  int bestRow = 0;
  float best = -1;
  for (int r = 0; r <= rows; ++r) {
    for (int m = 0; m < kMidambleChips; ++m) chips[m] = source[first + r + m * spc];
    DSPUtils::CrossCorr2(correlation, periodic, chips);
    float* row = &c[static_cast<size_t>(r) * kLags];
    for (int lag = 0; lag < kLags; ++lag)
      row[lag] = std::hypot(correlation[lag].re, correlation[lag].im) / kMidambleChips;
    const float rowMax = *std::max_element(row, row + kLags);
    if (rowMax > best) {
      best = rowMax;
      bestRow = r;
    }
  }

  // Rows of the sample phase of the strongest row: a row is a midamble
  // candidate when its strongest shift lag stands out (more than 5 times the
  // mean of the other lags). A row a whole shift width early or late sees
  // the same periodic code with every shift moved by one step, short of a
  // few chips and with a few data chips in their place, and it can pass too.
  // Those data chips can lift one of its shift peaks above the true row's
  // (so the strongest single peak may lock a shift width off), while the
  // energy of all its passing shifts lacks the missing chips in every shift
  // and averages the data chips over the shifts: the passing row holding the
  // most energy in its passing shift lags is the midamble. Data chips can
  // still bring a shifted row's energy up to the true row's; among rows
  // within kNearEnergy of the most energy, the one nearest the middle of the
  // window (where the time reference puts the midamble) is taken.
  const int width = tds::kBasicMidambleChips / k;
  const auto lagOf = [&](int i) { return width * (k - 1 - i); };
  struct Candidate {
    int row;
    float energy, noise;
  };
  std::vector<Candidate> candidates;
  float mostEnergy = 0;
  for (int d = bestRow % spc; d <= rows; d += spc) {
    const float* row = &c[static_cast<size_t>(d) * kLags];
    float shiftSum = 0, shiftMax = 0, rowSum = 0;
    for (int lag = 0; lag < kLags; ++lag) rowSum += row[lag];
    for (int i = 0; i < k; ++i) {
      shiftSum += row[lagOf(i)];
      shiftMax = std::max(shiftMax, row[lagOf(i)]);
    }
    const float noise = (rowSum - shiftSum) / static_cast<float>(kLags - k);
    if (!(shiftMax > kShiftToNoise * noise)) continue;
    float energy = 0;
    for (int i = 0; i < k; ++i)
      if (row[lagOf(i)] > kShiftToNoise * noise) energy += row[lagOf(i)] * row[lagOf(i)];
    candidates.push_back({d, energy, noise});
    mostEnergy = std::max(mostEnergy, energy);
  }
  int chosen = -1;
  float chosenNoise = 0;
  for (const Candidate& candidate : candidates) {
    if (candidate.energy < (1 - kNearEnergy) * mostEnergy) continue;
    if (chosen < 0 || std::abs(2 * candidate.row - rows) < std::abs(2 * chosen - rows)) {
      chosen = candidate.row;
      chosenNoise = candidate.noise;
    }
  }
  autoP.midambleShiftCount = 0;
  if (chosen >= 0) {
    const float* row = &c[static_cast<size_t>(chosen) * kLags];
    for (int i = 0; i < k; ++i) {
      const float v = row[lagOf(i)];
      if (!(v > kShiftToNoise * chosenNoise)) continue;
      autoP.midambleShiftOffset[autoP.midambleShiftCount] = lagOf(i);
      autoP.midambleShiftGain[autoP.midambleShiftCount] = v;
      ++autoP.midambleShiftCount;
    }
    autoP.midambleStart = chosen + 1;
    if (MGraph* graph = plotDebug ? mp_debugGraph.get() : nullptr) {
      char title[120];
      std::snprintf(title, sizeof title, "%d Selected Midamble Shifts, Basic Midamble Code Number = %d",
                    autoP.midambleShiftCount, user.basicMidambleCode);
      graph->Plot(row, kLags, 30, title, "Samples", "Correlation Values", "b-");
      graph->Say("hold on");
      std::vector<float> x(static_cast<size_t>(autoP.midambleShiftCount));
      for (int i = 0; i < autoP.midambleShiftCount; ++i) x[i] = static_cast<float>(autoP.midambleShiftOffset[i] + 1);
      graph->Plot(x.data(), autoP.midambleShiftGain, autoP.midambleShiftCount, 30, title, "Samples",
                  "Correlation Values", "rd");
    }
  }
  if (autoP.midambleShiftCount == 0) return TDS_ERR_BASIC_MIDAMBLE_NOT_FOUND;
  autoP.detectedMidambleCode = code;
  return TDS_OK;
}

void TDSCDMA_Analysis::ComposeMidamble(VecCplx32& out, const std::vector<VecCplx32>& m, const std::vector<float>& gain,
                                       int skip) {
  out.Resize(kMidambleChips);
  out.SetZero();
  for (size_t i = 0; i < m.size(); ++i) {
    if (static_cast<int>(i) == skip) continue;
    for (int j = 0; j < kMidambleChips; ++j) {
      out[j].re += gain[i] * m[i][j].re;
      out[j].im += gain[i] * m[i][j].im;
    }
  }
}

void TDSCDMA_Analysis::RefineShiftGains(const VecCplx32& y, const std::vector<VecCplx32>& m, std::vector<float>& gain) {
  VecCplx32 others, rest(kMidambleChips);
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < m.size(); ++i) {
      ComposeMidamble(others, m, gain, static_cast<int>(i));
      for (int j = 0; j < kMidambleChips; ++j) rest[j] = {y[j].re - others[j].re, y[j].im - others[j].im};
      gain[i] = Gain(m[i], rest);
    }
  }
}

void TDSCDMA_Analysis::RefineRecordedShiftGains(const VecCplx32& y) {
  const size_t shifts = static_cast<size_t>(autoP.midambleShiftCount);
  std::vector<VecCplx32> m(shifts);
  std::vector<float> gain(autoP.midambleShiftGain, autoP.midambleShiftGain + shifts);
  for (size_t i = 0; i < shifts; ++i) MidambleShift(autoP.midambleShiftOffset[i], m[i]);
  RefineShiftGains(y, m, gain);
  std::copy(gain.begin(), gain.end(), autoP.midambleShiftGain);
}

tdsErr TDSCDMA_Analysis::search4BMC(VecCplx32&) { return TDS_ERR_MEMORY; }

tdsErr TDSCDMA_Analysis::estimateFreq_Phase_Midamble(VecCplx32& window) {
  const int spc = misc.samplesPerChip;
  const int shifts = autoP.midambleShiftCount;
  VecCplx32 x;
  extract(window, spc, kTimeslotChips * spc, 1, x);
  VecCplx32 y, z(kMidambleChips);
  std::vector<VecCplx32> m(static_cast<size_t>(shifts));
  std::vector<float> gain(static_cast<size_t>(shifts));
  const auto takeMidamble = [&] { extract(x, kMidambleFirstChip * spc, kMidambleChips, spc, y); };

  takeMidamble();
  for (int i = 0; i < shifts; ++i) {
    MidambleShift(autoP.midambleShiftOffset[i], m[i]);
    gain[i] = Gain(m[i], y);
    SendDebug("me", m[i]);
    SendDebug("py", y);
  }
  ComposeMidamble(z, m, gain, -1);

  double slope = 0, intercept = 0;
  FitPhaseLine(y, z, slope, intercept);
  autoP.estFreqOffset = static_cast<float>(slope * kChipRate / (2 * std::numbers::pi));
  autoP.estPhase = static_cast<float>(intercept);
  const float sampleRate = static_cast<float>(spc * kChipRate);
  if (misc.midambleFreqEstimation) ShiftFreqComplex(x, -autoP.estFreqOffset, sampleRate, 0);
  ShiftFreqComplex(window, -autoP.estFreqOffset, sampleRate, 0);
  ShiftPhaseComplex(x, static_cast<float>(-intercept));
  ShiftPhaseComplex(window, static_cast<float>(-intercept));

  // Refinement: only the residual phase of the corrected midamble is used.
  takeMidamble();
  FitPhaseLine(y, z, slope, intercept);
  ShiftPhaseComplex(x, static_cast<float>(-intercept));
  ShiftPhaseComplex(window, static_cast<float>(-intercept));
  autoP.estPhase += static_cast<float>(intercept);

  takeMidamble();
  RefineShiftGains(y, m, gain);
  ComposeMidamble(*autoP.midambleReference, m, gain, -1);
  if (MGraph* graph = plotDebug ? mp_debugGraph.get() : nullptr) {
    graph->Plot(y, 40, "Midamble After Frequency and Phase Correction", "I Channel", "Q Channel", "r.");
    graph->Plot(*autoP.midambleReference, 41, "Midamble Reference", "I Channel", "Q Channel", "b.");
  }
  SendDebug("mR", *autoP.midambleReference);
  SendDebug("px", x);
  return TDS_OK;
}

tdsErr TDSCDMA_Analysis::AnalyzeTimeslot_MidamblePhaseRef() {
  const int spc = misc.samplesPerChip;
  tdsErr status = FindMidambleAndTimingError();
  if (status != TDS_OK) return status;

  VecCplx32 window;
  status = ExtractTimeslotWindow(window);
  if (status != TDS_OK) return status;
  status = TimingEstSpectralLine(window, kMidambleFirstChip * spc + spc, kMidambleChips * spc);
  if (status != TDS_OK) return status;
  status = AdjustTiming(window);
  if (status != TDS_OK) return status;
  status = estimateFreq_Phase_Midamble(window);
  if (status != TDS_OK) return status;

  VecCplx32 chips;
  extract(window, spc, kTimeslotChips, spc, chips);
  return AnalyzeTimeslotChips(chips, window, "midamble");
}

}  // namespace Sorrel
