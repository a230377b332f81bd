// The forward-link analysis: pilot search, fine timing and pilot tuning of
// the half slots, the coherence test and the correction of the caller's
// arrays. Positions are in input samples, d samples per chip; chips are read
// from the interpolated record.

#include <algorithm>
#include <cmath>
#include <vector>

#include "forward_burst.h"
#include "forward_fine_tuning.h"
#include "forward_measurements.h"
#include "forward_pn_table.h"
#include "forward_reference.h"
#include "forward_tuning.h"
#include "fsp/shared/cdma/conditioning.h"
#include "fsp/iq_routines.h"
#include "links.h"
#include "record_access.h"

namespace qvfsp1xevdo {

namespace {

constexpr double kMargin = 256.0;
constexpr int32_t kPilotOffset = 464;   // first pilot chip in the half slot
constexpr int32_t kPilotChips = 96;
constexpr int32_t kWindowChips = 1122;  // the pilot search window
constexpr int32_t kCandidates = 32;
// Tuning parameters (the profile's defaults).
constexpr double kPeakToMean = 64.0;
// A candidate's pilot correlation must reach this share of the correlation a
// whole pilot at the record's pilot power gives. Stations send their pilots
// at full power in the same 96 chips of every half slot, so that power is the
// largest 96-chip energy of the chips searched (the window spans more than a
// half slot: it holds a whole pilot burst). A station one PN offset step away
// matches only 32 chips of a candidate's window: 1/9 of its whole pilot's
// correlation. The candidate's own pilot gives 1 alone, 1/n among n equal
// stations, 1/5 beside a station 6 dB stronger.
constexpr double kPilotEnergyShare = 1.0 / 6.0;
constexpr double kPilotCoherence = 64.0;
constexpr double kBlindRatioLow = 0.8;
constexpr double kBlindRatioHigh = 1.25;

void SetHalfSlotInSlot(HalfSlotRecord* records, int32_t count);

struct Pilot {
  double position;
  int32_t index;  // PN index of the pilot's first chip
};

class ForwardLink {
 public:
  ForwardLink(const LinkInput& in)
      : in_(in), access_(in.interpolated, in.values), d_(in.values.samplesPerChip), n_(in.samples),
        pn_(ForwardPn()) {}

  int32_t Run(HalfSlotRecord* records);

 private:
  bool ReadChips(double x, int32_t count, double* re, double* im) const { return access_.Read(x, count, re, im); }
  double PilotCorrelation(double x, int32_t index) const {
    double re[kPilotChips], im[kPilotChips];
    if (!ReadChips(x, kPilotChips, re, im)) return 0;
    return Correlation(re, im, pn_, index & kPnMask, kPilotChips);
  }

  bool TestCandidates(const int32_t* candidates, int32_t count, double a, double b, Pilot& found) const;
  bool BlindSearch(double a, double b, Pilot& found) const;
  bool PilotSearch(double a, double b, Pilot& found) const;
  double FineTiming(double g, int32_t index) const;
  bool HalfSlot(double start, int32_t pnIndex, int32_t flags, HalfSlotRecord& record) const;
  // 1024 chips from x derotated by phase + omega k; false outside the record.
  bool ReadDerotated(double x, double phase, double omega, ComplexArray<kChipsPerHalfSlot>& out) const {
    return access_.ReadDerotated(x, kChipsPerHalfSlot, phase, omega, out.re.data(), out.im.data());
  }

  const LinkInput& in_;
  const RecordAccess access_;
  const double d_;
  const int32_t n_;
  const ForwardPnTable& pn_;
};

namespace {

// The largest energy of `window` consecutive chips.
double LargestWindowEnergy(const double* re, const double* im, int32_t chips, int32_t window) {
  double energy = 0, largest = 0;
  for (int32_t k = 0; k < chips; ++k) {
    energy += re[k] * re[k] + im[k] * im[k];
    if (k >= window) energy -= re[k - window] * re[k - window] + im[k - window] * im[k - window];
    if (k + 1 >= window) largest = std::max(largest, energy);
  }
  return largest;
}

}  // namespace

bool ForwardLink::TestCandidates(const int32_t* candidates, int32_t count, double a, double b, Pilot& found) const {
  const int32_t chips = int32_t(std::floor((b - a) / d_));
  if (chips < kPilotChips) return false;
  std::vector<double> re(chips), im(chips);
  // A whole pilot's correlation at the record's pilot power, by sub-chip phase
  // (|c|^2 = 2 per PN chip).
  std::vector<double> wholePilot;
  for (double phase = a; phase < a + 0.9 * d_; phase += d_ / 4) {
    const bool read = ReadChips(phase, chips, re.data(), im.data());
    wholePilot.push_back(read ? 2.0 * kPilotChips * LargestWindowEnergy(re.data(), im.data(), chips, kPilotChips)
                              : 0.0);
  }
  for (int32_t c = 0; c < count; ++c) {
    const int32_t index = (candidates[c] + kPilotOffset) & kPnMask;
    double peak = -1, peakPosition = 0, peakPhaseSum = 0, peakWholePilot = 0;
    int32_t phaseNumber = 0;
    for (double phase = a; phase < a + 0.9 * d_; phase += d_ / 4, ++phaseNumber) {
      if (!ReadChips(phase, chips, re.data(), im.data())) continue;
      double sum = 0, best = -1, bestPosition = 0;
      for (int32_t off = 0; off + kPilotChips <= chips; ++off) {
        const double value = Correlation(re.data() + off, im.data() + off, pn_, index, kPilotChips);
        sum += value;
        if (value > best) {
          best = value;
          bestPosition = phase + off * d_;
        }
      }
      if (best > peak) {
        peak = best;
        peakPosition = bestPosition;
        peakPhaseSum = sum;
        peakWholePilot = wholePilot[phaseNumber];
      }
    }
    if (peak <= 0) continue;
    const double mean = (peakPhaseSum - peak) / (chips - kPilotChips);
    if (peak >= kPilotEnergyShare * peakWholePilot && peak >= kPeakToMean * mean) {
      found = {peakPosition, index};
      return true;
    }
  }
  return false;
}

bool ForwardLink::BlindSearch(double a, double b, Pilot& found) const {
  constexpr int32_t kHypotheses = 256;
  struct Best {
    double value = -1, position = 0;
    int32_t index = 0;
  } best[3];
  std::vector<double> re, im;
  for (double phase = a; phase < a + 0.9 * d_; phase += d_ / 4) {
    const int32_t chips = int32_t(std::floor((b - phase) / d_));
    if (chips < kPilotChips) break;
    re.resize(chips);
    im.resize(chips);
    if (!ReadChips(phase, chips, re.data(), im.data())) break;
    for (int32_t off = 0; off + 33 <= chips; ++off) {
      double value = -1;
      int32_t index = 0;
      for (int32_t k = 0; k < kHypotheses; ++k) {
        const double v = Correlation(re.data() + off, im.data() + off, pn_, 80 + 128 * k, 32);
        if (v > value) {
          value = v;
          index = 80 + 128 * k;
        }
      }
      for (int32_t r = 0; r < 3; ++r) {
        if (value > best[r].value) {
          for (int32_t s = 2; s > r; --s) best[s] = best[s - 1];
          best[r] = {value, phase + off * d_, index};
          break;
        }
      }
    }
  }
  for (const Best& candidate : best) {
    if (candidate.value < 0) continue;
    double re160[160], im160[160];
    if (!ReadChips(candidate.position - 64 * d_, 160, re160, im160)) continue;
    const double h = Correlation(re160, im160, pn_, (candidate.index - 64) & kPnMask, kPilotChips);
    const double f = Correlation(re160 + 64, im160 + 64, pn_, candidate.index, kPilotChips);
    const double j = 9.0 * candidate.value;
    if (f < h && kBlindRatioLow * j < h && h < kBlindRatioHigh * j) {
      found = {candidate.position - 64 * d_, (candidate.index - 64) & kPnMask};
      return true;
    }
    if (f >= h && kBlindRatioLow * j < f && f < kBlindRatioHigh * j) {
      found = {candidate.position, candidate.index};
      return true;
    }
  }
  return false;
}

bool ForwardLink::PilotSearch(double a, double b, Pilot& found) const {
  const int32_t remembered = in_.rememberedPn;
  if (remembered >= 0 && TestCandidates(&remembered, 1, a, a + 224 * d_, found)) return true;
  int32_t candidates[kCandidates];
  const int32_t offset = in_.settings.pnOffset;
  if (offset >= 0 && offset <= 511) {
    for (int32_t k = 0; k < kCandidates; ++k) candidates[k] = (-64 * offset + 1024 * k) & kPnMask;
    if (TestCandidates(candidates, kCandidates, a, b, found)) return true;
  }
  if (remembered >= 0) {
    for (int32_t k = 0; k < kCandidates; ++k) candidates[k] = ((remembered & 0x3FF) + 1024 * k) & kPnMask;
    if (TestCandidates(candidates, kCandidates, a, b, found)) return true;
  }
  return BlindSearch(a, b, found);
}

double ForwardLink::FineTiming(double g, int32_t index) const {
  for (double m = d_ / 4; m > d_ / 65; m /= 4) {
    double best = -1, bestPosition = g;
    for (int32_t k = 0; k <= 8; ++k) {
      const double x = g - m + k * m / 4;
      const double value = PilotCorrelation(x, index);
      if (value > best) {
        best = value;
        bestPosition = x;
      }
    }
    g = bestPosition;
  }
  return g;
}

bool ForwardLink::HalfSlot(double start, int32_t pnIndex, int32_t flags, HalfSlotRecord& record) const {
  const int32_t pilotIndex = (pnIndex + kPilotOffset) & kPnMask;
  const PilotReader reader = access_.Reader();
  const PilotTuning tuned = TunePilot(reader, pn_, start + kPilotOffset * d_, pilotIndex, d_, flags);
  record.pilotAmplitude = tuned.amplitude;

  // The pilot coherence: |sum y| 96 / sum |y| of the derotated despread chips.
  double re[kPilotChips], im[kPilotChips];
  if (!ReadChips(tuned.position, kPilotChips, re, im)) return false;
  double sr = 0, si = 0, magnitudes = 0;
  for (int32_t k = 0; k < kPilotChips; ++k) {
    const Complex y = DespreadDerotated(re[k], im[k], pn_, pilotIndex + k, tuned.phase + tuned.omega * k);
    sr += y.re;
    si += y.im;
    magnitudes += std::hypot(y.re, y.im);
  }
  if (!(std::hypot(sr, si) * kPilotChips >= kPilotCoherence * magnitudes)) return false;

  CarrierFit fit{tuned.position - kPilotOffset * d_, tuned.phase - kPilotOffset * tuned.omega, tuned.omega};
  in_.trace.Line("tune:Offset=%e,PhaseShift=%e,PhaseError=%e", fit.position, fit.phase, fit.omega);

  // The span across the boundary to the next half slot, when its pilot lies
  // inside the record.
  record.forward.hasSpan =
      (flags & 2) && ReadDerotated(fit.position + 512 * d_, fit.phase, fit.omega, record.forward.spanChips);

  if (!ReadDerotated(fit.position, fit.phase, fit.omega, record.measuredChips)) return false;
  const BurstResult burst = DemodulateBurst(record.measuredChips, pn_, pnIndex, tuned.amplitude);
  record.forward.preambleLength = burst.preambleLength;
  record.forward.preambleMacIndex = burst.macIndex;
  record.forward.dataModulation = burst.modulation;
  if (burst.modulation != kModulationIdle && burst.preambleLength <= 24)
    fit = TuneOnData(reader, pn_, pnIndex, d_, fit, burst.modulation, burst.preambleLength, tuned.amplitude);

  // The half slot's chips with the final timing, frequency and phase.
  record.position = fit.position;
  record.phase = fit.phase;
  record.residualFrequency = fit.omega;
  if (!ReadDerotated(fit.position, fit.phase, fit.omega, record.measuredChips)) return false;
  SetUpMeasurements(pn_, record);
  DetectMac(in_.settings.activeChannelThreshold, record);
  DecideSymbols(record);
  BuildReferenceChips(pn_, record);
  CorrectArrays(in_.i, in_.q, n_, fit.position, fit.phase, fit.omega, d_, int32_t(1024 * d_) + 1);
  return true;
}

int32_t ForwardLink::Run(HalfSlotRecord* records) {
  for (int32_t h = 0; h < kMaxHalfSlots; ++h) records[h].forward.halfSlotInSlot = -1;
  const double end = n_ - kMargin;
  double s = kMargin;
  if (kWindowChips * d_ + kMargin >= end) return 0;

  Pilot pilot{};
  bool found = false;
  while (!found && s + kWindowChips * d_ < end) {
    found = PilotSearch(s, s + kWindowChips * d_, pilot);
    if (!found) s += 2048 * d_;
  }
  if (!found) return 0;
  if (pilot.position >= s + 1024 * d_) {
    in_.rememberedPn = (pilot.index - 1488) & kPnMask;
    Pilot earlier{};
    if (PilotSearch(s, pilot.position - 1024 * d_ + 224 * d_, earlier)) pilot = earlier;
  }
  if (pilot.position + 1584 * d_ > end) return 0;

  const double g = FineTiming(pilot.position, pilot.index);
  double start;
  int32_t pnIndex;
  if (g >= kPilotOffset * d_ + kMargin) {
    start = g - kPilotOffset * d_;
    pnIndex = (pilot.index - kPilotOffset) & kPnMask;
  } else {
    start = g + 560 * d_;
    pnIndex = (pilot.index + 560) & kPnMask;
  }

  int32_t count = 0;
  while (count < kMaxHalfSlots && start < n_ - 1024 * d_ - kMargin) {
    HalfSlotRecord& record = records[count];
    record = HalfSlotRecord{};
    record.pnIndex = pnIndex;
    const int32_t flags = (start - 560 * d_ > kMargin ? 1 : 0) | (start + 1584 * d_ < end ? 2 : 0);
    record.valid = HalfSlot(start, pnIndex, flags, record);
    ++count;
    start += 1024 * d_;
    pnIndex = (pnIndex + 1024) & kPnMask;
  }
  in_.rememberedPn = count > 0 ? records[count - 1].pnIndex : -1;
  SetHalfSlotInSlot(records, count);
  return count;
}

// A half slot with a preamble anchors the half-slot-in-slot fields: the
// second half of a slot when L = 7, else the first; the fields still unset
// alternate from that anchor.
void SetHalfSlotInSlot(HalfSlotRecord* records, int32_t count) {
  for (int32_t h = 0; h < count; ++h) {
    const ForwardHalfSlot& f = records[h].forward;
    if (!records[h].valid || f.preambleLength == 0) continue;
    const int32_t anchor = f.preambleLength == 7 ? 1 : 0;
    for (int32_t k = 0; k < count; ++k) {
      if (records[k].forward.halfSlotInSlot == -1) records[k].forward.halfSlotInSlot = (anchor + (k - h) + 2 * count) % 2;
    }
  }
}

}  // namespace

int32_t AnalyzeForwardLink(const LinkInput& input, HalfSlotRecord* records) {
  ForwardLink link(input);
  return link.Run(records);
}

}  // namespace qvfsp1xevdo
