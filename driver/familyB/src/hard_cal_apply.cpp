// The calibrated quantities of a family-B setup: centre offsets, amplitude
// correction per bin, the cleared phase quarter, and the gain step with the
// IF attenuator.
#include <algorithm>
#include <cmath>
#include <span>

#include "driver/cal_commands.h"
#include "driver/flatness.h"
#include "driver/value_helpers.h"
#include "familyb/hard.h"
#include "familyb/hard_cal.h"

namespace driver::familyb {
namespace {

constexpr double kNarrowCenterSpan = 500e3;
constexpr double kBasebandFlatnessStep = 25e3;
constexpr double kMHz = 1e6;
constexpr double kRf3IfShift = 1e6;  // RF3's reversed spectrum sits 1 MHz lower
constexpr int kPhaseQuarter = 1024;
constexpr int kCorrectionPoints = 1024;
constexpr int kIfLevelHeadroom = 8;  // dB

bool Changed(double a, double b) { return CompareCoarse(a, b) != 0; }

// Whole flatness steps below f, limited to first..last (NaN gives first).
int FlatnessIndex(double f, double step, int first, int last) {
  const double k = std::floor(f / step);
  if (!(k >= first)) return first;
  return k > last ? last : static_cast<int>(k);
}

template <size_t N>
const double& At(const double (&table)[N], size_t index) {
  return table[std::min(index, N - 1)];
}

}  // namespace

void THardCal::ApplyCalSetup(bool force, TSetupRecord& setup) {
  ApplyCenterOffset(force, setup);
  ApplyFlatnessCorrection(force, setup);
  ResetCorrectionTable(force, setup);
}

void THardCal::ApplyCenterOffset(bool force, TSetupRecord& setup) {
  const TSetupRecord& hw = hardware_;
  const double TSetupRecord::*span = model_.centerOffsetSpan;
  if (!force && HardwareValid() && !Changed(setup.*span, hw.*span) && setup.Band == hw.Band &&
      !Record().CenterOffsetChanged)
    return;
  Record().CenterOffsetChanged = 0;
  // Table order: I and Q at 1 MHz, at 500 kHz, then the same for the IQ input;
  // spans up to 500 kHz take the 500 kHz pair.
  const size_t first = (setup.Band == kBandIq ? 4 : 0) + (CompareCoarse(setup.*span, kNarrowCenterSpan) >= 0 ? 2 : 0);
  setup.IOffset = Record().CenterOffsetTable[first];
  setup.QOffset = Record().CenterOffsetTable[first + 1];
}

size_t THardCal::GainRow(uint8_t band) const {
  const CalBandRows& rows = model_.rows;
  int row = band;
  switch (band) {
    case kBandBaseband: row = rows.baseband; break;
    case kBandRf1: row = rows.rf1; break;
    case kBandRf2: row = rows.rf2; break;
    case kBandRf3: row = rows.rf3; break;
    case kBandIq: row = rows.iq; break;
    case kBandCal: row = rows.cal; break;
    default: break;
  }
  return static_cast<size_t>(std::clamp(row, 0, kCalBands - 1));
}

size_t THardCal::IfFlatnessRow(uint8_t band) const {
  return band == kBandCal ? static_cast<size_t>(std::clamp(model_.calIfFlatnessRow, 0, kCalBands - 1))
                          : GainRow(band);
}

bool THardCal::CorrectionGridChanged(const TSetupRecord& setup) const {
  const TSetupRecord& hw = hardware_;
  return !HardwareValid() || setup.FFTPoints != hw.FFTPoints || setup.Band != hw.Band ||
         CompareNano(setup.FrameLength, hw.FrameLength) != 0 || Changed(setup.CenterFrequency, hw.CenterFrequency) ||
         Changed(setup.BBCenterFrequency, hw.BBCenterFrequency);
}

void THardCal::ApplyFlatnessCorrection(bool force, TSetupRecord& setup) {
  CalRecord& r = Record();
  if (!force && !CorrectionGridChanged(setup) && !r.BbFlatnessSwitch.Changed && !r.IfFlatnessSwitch.Changed) return;
  r.BbFlatnessSwitch.Changed = r.IfFlatnessSwitch.Changed = 0;
  const int n = std::clamp(setup.FFTPoints, 0, kCorrectionPoints);
  const int h = n / 2;
  const double df = setup.FrameLength > 0 ? 1 / setup.FrameLength : 0;
  const size_t ifRow = IfFlatnessRow(setup.Band);
  const std::span<const double> bb(r.BbFlatnessTable), ifTable(r.IfFlatnessTable[ifRow]);
  double base = setup.BBCenterFrequency;
  if (setup.Band == kBandBaseband) base = setup.CenterFrequency;
  if (setup.Band == kBandRf3) base = -setup.BBCenterFrequency - kRf3IfShift;
  for (int i = 0; i < n; ++i) {
    const int w = i < h ? i + h : i - h;
    const double f = base - h * df + w * df;
    double& entry = setup.CorrectionTable[static_cast<size_t>(i)];
    if (setup.Band == kBandIq)
      entry = 0;
    else if (setup.Band == kBandBaseband && model_.interpolatedFlatness)
      entry = InterpolatedFlatness(bb, 0, 0, kBbFlatnessEntries - 1, f);
    else if (setup.Band == kBandBaseband)
      entry = bb[FlatnessIndex(f, kBasebandFlatnessStep, 0, kBbFlatnessEntries - 1)];
    else if (model_.interpolatedFlatness)
      entry = InterpolatedFlatness(ifTable, kIfTableFirst, model_.ifFlatnessFirst, model_.ifFlatnessLast, f);
    else
      entry = ifTable[FlatnessIndex(f, model_.ifFlatnessStep, model_.ifFlatnessFirst, model_.ifFlatnessLast) -
                      kIfTableFirst];
  }
  hard_.DigitalSide().AddSpanFlatness(setup, std::span<double>(setup.CorrectionTable.data(), size_t(n)));
}

void THardCal::ResetCorrectionTable(bool force, TSetupRecord& setup) {
  CalRecord& r = Record();
  if (!force && !CorrectionGridChanged(setup) && !r.IfPhaseLinearitySwitch.Changed) return;
  r.IfPhaseLinearitySwitch.Changed = 0;
  const int n = std::clamp(setup.FFTPoints, 0, kCorrectionPoints);
  std::fill_n(setup.CorrectionTable.begin() + kPhaseQuarter, n, 0.0);
}

void THardCal::ApplyGainOffset(bool force, TSetupRecord& setup, double* residualOut) {
  const TSetupRecord& hw = hardware_;
  CalRecord& r = Record();
  const bool unchanged = HardwareValid() && setup.Band == hw.Band &&
                         !Changed(setup.DCCenterFrequency, hw.DCCenterFrequency) &&
                         setup.ReferenceLevel == hw.ReferenceLevel && setup.RFAtt == hw.RFAtt &&
                         setup.LevelOffset == hw.LevelOffset && !r.RfFlatnessSwitch.Changed &&
                         !r.GainOffsetSwitch.Changed;
  if (!force && unchanged) return;
  r.RfFlatnessSwitch.Changed = r.GainOffsetSwitch.Changed = 0;
  const HardState& s = State();
  const size_t band = GainRow(setup.Band);
  const size_t att = std::min<size_t>(s.RfAttIndex, kRfAttRows - 1);
  const size_t fine = std::min<size_t>(s.RfFineAttIndex, kRfFineRows - 1);
  double g = r.GainR0[band];
  double residual = 0, boost = 0;
  if (setup.Band == kBandIq) {
    residual = g + At(r.GainIqAtt[band], s.IqAttIndex);
  } else if (setup.Band == kBandBaseband) {
    // The remainder keeps the sign of the level.
    residual = g + (setup.ReferenceLevel + 31) % model_.basebandLevelStep +
               r.GainRfAtt[band][att][model_.fineAttenuator ? fine : 0] + At(r.GainBbStepAmp[band], s.BbStepAmpIndex);
  } else if (setup.Band == kBandRf1 || setup.Band == kBandRf2 || setup.Band == kBandRf3 || setup.Band == kBandCal) {
    const bool fineAttenuator = model_.fineAttenuator && (setup.Band == kBandRf1 || setup.Band == kBandCal);
    g += r.GainRfAtt[band][att][fineAttenuator ? fine : 0];
    g += At(r.GainIfStepAmp[band], s.IfStepAmpIndex);
    const double mhz = std::nearbyint(setup.DCCenterFrequency / kMHz);
    const size_t k = mhz >= 0 ? static_cast<size_t>(std::min(mhz, double(kRfPoints - 1))) : 0;
    g += r.RfFlatnessTable[band][att][k];
    if (fineAttenuator) g += r.RfFineFlatnessTable[band][fine][k] - r.RfFineFlatnessTable[band][0][k];
    if (r.GainOffsetSwitch.On) g += r.GainCorrection;
    const double v = (s.IfLevelRemainder + kIfLevelHeadroom) + g - s.IfBoost;
    const size_t u = NearestIndex(r.GainIfAtt[band], v);
    hard_.SetIfAttenuatorIndex(static_cast<int>(u));
    residual = v - r.GainIfAtt[band][u];
    boost = s.IfBoost;
  } else {
    residual = g;  // no band: no attenuator to set
  }
  if (residualOut) *residualOut = residual;
  setup.GainOffset = GainOffsetOf(residual, boost);
  setup.IQScale = IqScaleOf(setup.ReferenceLevel + setup.LevelOffset + setup.GainOffset);
}

void THardCal::SetIfBoost(double dB) {
  State().IfBoost = dB;
  if (!Record().RfFlatnessSwitch.On && !model_.ifBoostAlwaysApplies) return;
  TSetupRecord copy = current_;
  ApplyGainOffset(true, copy, hard_.CurrentGainResidual());
  current_.GainOffset = copy.GainOffset;
  current_.IQScale = copy.IQScale;
}

}  // namespace driver::familyb
