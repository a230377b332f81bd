// The calibration tables applied to a setup: centre offsets, amplitude and
// phase correction tables, and the level calibration with the IF attenuator.
#include <algorithm>
#include <cmath>

#include "driver/cal_commands.h"
#include "driver/hard_cal.h"
#include "driver/setup.h"
#include "driver/value_helpers.h"

namespace driver {
namespace {

// Fills the correction fields of a setup from the calibration record: I/Q centre offsets,
// amplitude and phase tables in FFT bin order, and the level figures behind the I/Q scale. Each
// step compares the setup with the hardware record and the changed flags of its groups, returns
// early when neither calls for new values, and clears flags once it recomputes. The level step
// also reads attenuator and amplifier indices from the register image, so the RF control word must
// be settled before it runs; outside baseband and IQ it sends a new IF attenuator setting itself.
constexpr double kNarrowCenterSpan = 500e3;
// Spacing of the baseband flatness table, whose entry 0 lies at 0 Hz: 10 MHz falls on entry 200.
constexpr double kBbEntryHz = 50e3;
// Spacing of the fine tables, where entry k lies at (k + kFineFirst) * 12.5 kHz.
constexpr double kFineEntryHz = 12.5e3;
constexpr int kFlatnessKind = 1, kPhaseKind = 0;
constexpr int kLowestResidualGain = 8;  // dB; a lower residual gain counts against the IF boost

// The gain table slot of a band: Cal25M counts as Baseband, Cal100M as RF1.
size_t PathSlot(uint8_t band) {
  if (band == kBandCal25M) return 0;
  if (band == kBandCal100M) return 1;
  return band;
}

template <size_t N>
double At(const std::array<double, N>& table, size_t index) {
  // An index past the end takes the last entry instead of reading outside the table.
  return table[std::min(index, N - 1)];
}

}  // namespace

double ClampedLookup(const double* table, int32_t size, double x) {
  // Negated so that NaN takes the first entry along with negative positions.
  if (!(x >= 0)) return table[0];
  const double j = std::floor(x);
  // Compared as doubles before the cast, so a huge x cannot overflow the integer. x = 2.25 gives
  // entry 2 plus a quarter of the way to entry 3; from x = size - 1 upwards the last entry holds.
  if (j + 1 > size - 1) return table[size - 1];
  const auto k = static_cast<int32_t>(j);
  return table[k] + (table[k + 1] - table[k]) * (x - j);
}

// FFT bin order puts the negative offsets in the upper half: with 8 points, 0 to 3 stay as they
// are and 4 to 7 become -4 to -1.
int32_t CorrectionOffset(int32_t i, int32_t points) {
  const int32_t d = points / 2;
  return i < d ? i : i - 2 * d;
}

// Flatness must run before phase linearity. Both depend on the IQ and IF flags, but only the phase
// step clears them; in the other order the amplitude table would miss a calibration change.
void THardCal::ApplyCalSetup(bool forced, TSetupRecord& setup) {
  ApplyCenterOffset(forced, setup);
  ApplyFlatness(forced, setup);
  ApplyPhaseLinearity(forced, setup);
}

void THardCal::ApplyCenterOffset(bool forced, TSetupRecord& setup) {
  const TSetupRecord& hw = records_.hardware;
  CalStatus& status = Status(CalGroup::CenterOffset);
  if (!forced && CompareCoarse(setup.span, hw.span) == 0 && setup.band == hw.band && !status.changed) return;
  status.changed = 0;
  const CalRecord& r = Record();
  const bool iq = setup.band == kBandIq;
  if (CompareCoarse(setup.span, kNarrowCenterSpan) >= 0) {
    setup.iOffset = iq ? r.iqIOffset500k : r.iOffset500k;
    setup.qOffset = iq ? r.iqQOffset500k : r.qOffset500k;
  } else {
    setup.iOffset = iq ? r.iqIOffset1M : r.iOffset1M;
    setup.qOffset = iq ? r.iqQOffset1M : r.qOffset1M;
  }
}

// Points and frame length set the grid, band and IF path choose the table, and the centre
// frequencies place the grid on it. Any further input to the corrections has to be compared here
// too, or a stale table stays in the setup.
bool THardCal::CorrectionUnchanged(const TSetupRecord& setup) const {
  const TSetupRecord& hw = records_.hardware;
  return setup.fftPoints == hw.fftPoints && setup.band == hw.band &&
         THard::IfPathOf(setup.band, setup.ifBandWidth) == THard::IfPathOf(hw.band, hw.ifBandWidth) &&
         CompareNano(setup.frameLength, hw.frameLength) == 0 &&
         CompareCoarse(setup.centerFrequency, hw.centerFrequency) == 0 &&
         CompareCoarse(setup.bbCenterFrequency, hw.bbCenterFrequency) == 0;
}

namespace {

// The correction points below FFTPoints and their frequency step.

struct CorrectionGrid {
  int32_t points;
  double step;  // Hz per point: 1 / FrameLength
};

CorrectionGrid GridOf(const TSetupRecord& setup) {
  // The clamp keeps the fill loops inside the correction arrays. Without a positive frame length
  // the step is 0 and every point takes the value at the centre.
  return {std::clamp(setup.fftPoints, 0, kCorrectionPoints), setup.frameLength > 0 ? 1.0 / setup.frameLength : 0.0};
}

void FillFine(const FineTable& table, double centerHz, const CorrectionGrid& grid,
              std::array<double, kCorrectionPoints>& out) {
  for (int32_t i = 0; i < grid.points; ++i) {
    const double x = (centerHz + CorrectionOffset(i, grid.points) * grid.step) / kFineEntryHz - kFineFirst;
    out[static_cast<size_t>(i)] = ClampedLookup(table.data(), kFineEntries, x);
  }
}

// Interpolation and end clamping are linear in the entries, so one lookup in the sum equals the
// sum of two lookups.
FineTable SumOf(const FineTable& a, const FineTable& b) {
  FineTable sum;
  for (size_t k = 0; k < sum.size(); ++k) sum[k] = a[k] + b[k];
  return sum;
}

// The signed baseband centre of the RF bands: RF3's spectrum is reversed.
double RfCenter(const TSetupRecord& setup) {
  return (setup.band == kBandRf3 ? -1.0 : 1.0) * setup.bbCenterFrequency;
}

}  // namespace

void THardCal::ApplyFlatness(bool forced, TSetupRecord& setup) {
  const bool flagsClear = !Status(CalGroup::BbFlatness).changed && !Status(CalGroup::IqFlatness).changed &&
                          !Status(CalGroup::IfFlatness).changed && !Status(CalGroup::IfUserFlatness).changed;
  if (!forced && flagsClear && CorrectionUnchanged(setup)) return;
  // Only the baseband flag is cleared here, because the phase step still has to see the other
  // three.
  Status(CalGroup::BbFlatness).changed = 0;
  const CalRecord& r = Record();
  const CorrectionGrid grid = GridOf(setup);
  auto& out = setup.amplitudeCorrection;
  if (setup.band == kBandBaseband || setup.band == kBandCal25M) {
    for (int32_t i = 0; i < grid.points; ++i) {
      // Baseband uses the absolute frequency, so points that fall below 0 Hz take the first entry.
      const double x = (setup.centerFrequency + CorrectionOffset(i, grid.points) * grid.step) / kBbEntryHz;
      out[static_cast<size_t>(i)] = ClampedLookup(r.bbFlatness.data(), kBbFlatnessEntries, x);
    }
  } else if (setup.band == kBandIq) {
    FillFine(r.iqFlatness, 0, grid, out);
  } else {
    const size_t path = static_cast<size_t>(THard::IfPathOf(setup.band, setup.ifBandWidth));
    const size_t filter = static_cast<size_t>(THard::FreqRangeIndex(setup.band, setup.centerFrequency));
    FillFine(SumOf(r.ifFlatness[path][kFlatnessKind][filter], r.ifUserFlatness[path][kFlatnessKind]), RfCenter(setup),
             grid, out);
  }
}

void THardCal::ApplyPhaseLinearity(bool forced, TSetupRecord& setup) {
  // The baseband flatness flag is left out because baseband gets a zero phase correction whatever
  // its calibration holds.
  const bool flagsClear = !Status(CalGroup::IqFlatness).changed && !Status(CalGroup::IfFlatness).changed &&
                          !Status(CalGroup::IfUserFlatness).changed;
  if (!forced && flagsClear && CorrectionUnchanged(setup)) return;
  for (CalGroup group : {CalGroup::IqFlatness, CalGroup::IfFlatness, CalGroup::IfUserFlatness})
    Status(group).changed = 0;
  const CalRecord& r = Record();
  const CorrectionGrid grid = GridOf(setup);
  auto& out = setup.phaseCorrection;
  if (setup.band == kBandBaseband || setup.band == kBandCal25M) {
    std::fill_n(out.begin(), grid.points, 0.0);
  } else if (setup.band == kBandIq) {
    FillFine(r.iqPhaseLinearity, 0, grid, out);
  } else {
    const size_t path = static_cast<size_t>(THard::IfPathOf(setup.band, setup.ifBandWidth));
    const size_t filter = static_cast<size_t>(THard::FreqRangeIndex(setup.band, setup.centerFrequency));
    FillFine(SumOf(r.ifFlatness[path][kPhaseKind][filter], r.ifUserFlatness[path][kPhaseKind]), RfCenter(setup), grid,
             out);
  }
}

// Sums the gain errors of the path in dB. Outside baseband and IQ it then picks the IF attenuator
// entry that best cancels them and keeps only the remainder.
void THardCal::ApplyLevelCalibration(bool forced, TSetupRecord& setup) {
  const TSetupRecord& hw = records_.hardware;
  CalStatus& rfFlatness = Status(CalGroup::RfFlatness);
  CalStatus& gainNarrow = Status(CalGroup::GainNarrow);
  CalStatus& gainWide = Status(CalGroup::GainWide);
  const bool unchanged =
      setup.band == hw.band &&
      THard::IfPathOf(setup.band, setup.ifBandWidth) == THard::IfPathOf(hw.band, hw.ifBandWidth) &&
      CompareCoarse(setup.dcCenterFrequency, hw.dcCenterFrequency) == 0 && setup.referenceLevel == hw.referenceLevel &&
      setup.rfAtt == hw.rfAtt && setup.levelOffset == hw.levelOffset && !rfFlatness.changed && !gainNarrow.changed &&
      !gainWide.changed;
  if (!forced && unchanged) return;
  rfFlatness.changed = gainNarrow.changed = gainWide.changed = 0;

  const CalRecord& r = Record();
  const HardRegisterImage& im = hard_.Image();
  const size_t path = static_cast<size_t>(THard::IfPathOf(setup.band, setup.ifBandWidth));
  const size_t slot = PathSlot(setup.band);
  const size_t bi = static_cast<size_t>(THard::BandIndex(setup.band));
  const GainTable& g = r.gains[path][slot];
  const double deviation = gainWide.on ? r.gains[path][bi].gainDeviation : 0.0;
  double c = g.r0;
  double e = 0;
  if (slot == 0) {
    // The indices are those of the settings now in the register image, not values worked out from
    // the setup.
    c += At(g.rfAtt, im.rfAttIndex) + At(g.bbStepAmp, im.a10BbStepIndex) + deviation;
  } else if (slot == 4) {
    c += At(g.iqAtt, im.a10IqAttIndex);
  } else {
    // The RF flatness table has one entry per MHz; frequencies outside it use the nearest end.
    const double mhz = std::clamp(std::nearbyint(setup.dcCenterFrequency / 1e6), 0.0, double(kRfFlatnessEntries - 1));
    const double m = At(r.rfFlatness[slot][std::min<size_t>(im.rfAttIndex, kAttenuatorCombinations - 1)],
                        static_cast<size_t>(mhz)) +
                     c + At(g.rfAtt, im.rfAttIndex) + At(g.ifStepAmp, im.ifStepIndex) + deviation;
    const double o = im.residualIfGain;
    e = im.ifBoost;
    // A residual gain of 5 with no boost makes e = -3, so t below becomes m + 8: the attenuator
    // works as if the gain were 8 and the missing 3 dB go into the gain offset.
    if (o < kLowestResidualGain) e -= kLowestResidualGain - o;
    const double t = o + m - e;
    const size_t k = NearestIndex(g.ifAtt, t);
    hard_.SetIfAttenuatorIndex(static_cast<int>(k));
    // What the attenuator could not match stays as residual: t = 11.3 with a nearest entry of 11.5
    // leaves -0.2 dB.
    c = t - g.ifAtt[k];
  }
  setup.gainOffset = GainOffsetOf(c, e);
  // Needs the gain offset assigned just above.
  setup.iqScale = IqScaleOf(setup.referenceLevel + setup.levelOffset + setup.gainOffset);
  setup.residualGain = c;
}

void THardCal::SetIfBoost(double dB) {
  TSetupRecord copy = records_.current;
  // The boost must be in the image before the calibration reads it, and the call is forced because
  // the boost is not among the values it compares. The next change of band, reference level or RF
  // attenuation resets the boost in ApplyRfControl.
  hard_.Image().ifBoost = dB;
  ApplyLevelCalibration(true, copy);
  TSetupRecord& current = records_.current;
  current.gainOffset = copy.gainOffset;
  current.iqScale = copy.iqScale;
  current.residualGain = copy.residualGain;
}

}  // namespace driver
