/*
 * Converts trace levels between watts, dBm, dBuV, volts and microvolts, with watts as the common
 * middle: FromWatts and ToWatts hold the formulas for 50 ohms and the trace functions apply them
 * point by point. Those functions decide first whether a point has a level in the target unit,
 * since the logarithm or root of an unsuitable power would give an infinity or NaN, and write a
 * fixed substitute value where it has none.
 */
#include "level_units.h"

#include <cmath>
#include <cstring>

#include "trace_range.h"

namespace {

constexpr double kLog10Of2 = 0.30102999566398119523;

bool IsDb(LevelUnit unit) { return unit == LevelUnit::dBm || unit == LevelUnit::dBuV; }

// The conversion's direction and the unit on its non-watt side.
struct ConversionUnits {
  LevelUnit unit;
  bool fromWatts;
};

ConversionUnits UnitsOf(Conversion conversion) {
  switch (conversion) {
    case Conversion::WTodBm: return {LevelUnit::dBm, true};
    case Conversion::dBmToW: return {LevelUnit::dBm, false};
    case Conversion::WTodBuV: return {LevelUnit::dBuV, true};
    case Conversion::dBuVToW: return {LevelUnit::dBuV, false};
    case Conversion::WToV: return {LevelUnit::V, true};
    case Conversion::VToW: return {LevelUnit::V, false};
  }
  return {LevelUnit::W, true};
}

// Whether the source value can be converted: a power above 0 for a dB level,
// a power or voltage of 0 or more for volts; dB levels convert to watts always.
bool Convertible(ConversionUnits units, double value) {
  // NaN fails both comparisons, so it counts as unconvertible, except from dB to watts, where it
  // passes through the formula.
  if (IsDb(units.unit)) return !units.fromWatts || value > 0;
  return value >= 0;
}

// The value of an unconvertible point.
double Unconvertible(ConversionUnits units) { return IsDb(units.unit) && units.fromWatts ? kNoLevel : 0.0; }

double Convert(ConversionUnits units, double value) {
  return units.fromWatts ? FromWatts(units.unit, value) : ToWatts(units.unit, value);
}

}  // namespace

LevelUnit ParseLevelUnit(const char* text) {
  if (std::strcmp(text, "dBm") == 0) return LevelUnit::dBm;
  // The micro sign matches as the single byte B5; as two UTF-8 bytes it matches nothing here and
  // the unit falls back to watts.
  if (std::strcmp(text, "dBuV") == 0 || std::strcmp(text, "dB\xB5V") == 0) return LevelUnit::dBuV;
  if (std::strcmp(text, "V") == 0) return LevelUnit::V;
  if (std::strcmp(text, "uV") == 0 || std::strcmp(text, "\xB5V") == 0) return LevelUnit::uV;
  return LevelUnit::W;
}

double FromWatts(LevelUnit unit, double watts) {
  switch (unit) {
    case LevelUnit::dBm: return 10 * std::log10(watts) + 30;
    // In microvolts the level is 10 log10(50 * 1e12 * watts), and 50 = 100/2 gives the 140 less 10
    // log10(2). 0.02 W, which is 1 V across 50 ohms, comes to -16.99 + 140 - 3.01 = 120.
    case LevelUnit::dBuV: return 10 * std::log10(watts) + 140 - 10 * kLog10Of2;
    case LevelUnit::V: return std::sqrt(50 * watts);
    case LevelUnit::uV: return 1e6 * std::sqrt(50 * watts);
    case LevelUnit::W: return watts;
  }
  return watts;
}

double ToWatts(LevelUnit unit, double value) {
  switch (unit) {
    case LevelUnit::dBm: return std::pow(10.0, value / 10 - 3);
    case LevelUnit::dBuV: return std::pow(10.0, value / 10 - 14 + kLog10Of2);
    // The voltage is an effective value: 1 V gives 1/50 = 0.02 W.
    case LevelUnit::V: return 0.02 * value * value;
    case LevelUnit::uV: return 0.02 * (value / 1e6) * (value / 1e6);
    case LevelUnit::W: return value;
  }
  return value;
}

void ConvertMasked(Conversion conversion, ConstMaskedTrace src, MaskedTrace dst) {
  const ConversionUnits units = UnitsOf(conversion);
  // From dB levels to watts every destination point is valid; a masked
  // source point gives 0 W.
  const bool alwaysValid = IsDb(units.unit) && !units.fromWatts;
  for (size_t i = 0; i < dst.data.size(); ++i) {
    // Any non-zero mask entry makes the source point invalid here, while Reunit looks for -1
    // alone.
    const bool ok = src.mask[i] == 0 && Convertible(units, src.data[i]);
    dst.data[i] = ok ? Convert(units, src.data[i]) : Unconvertible(units);
    dst.mask[i] = ok || alwaysValid ? 0 : -1;
  }
}

void ConvertSimple(Conversion conversion, std::span<const double> src, std::span<double> dst) {
  const ConversionUnits units = UnitsOf(conversion);
  for (size_t i = 0; i < dst.size(); ++i) {
    // Without a mask the substitute value alone marks the point.
    dst[i] = Convertible(units, src[i]) ? Convert(units, src[i]) : Unconvertible(units);
  }
}

void DbToRatio(std::span<const double> dB, std::span<double> ratio) {
  for (size_t i = 0; i < ratio.size(); ++i) ratio[i] = std::pow(10.0, dB[i] / 10);
}

void PowersToLevels(int start, int stop, std::span<const double> w, MaskedTrace out, LevelUnit unit) {
  ForEachOrdered(start, stop, static_cast<ptrdiff_t>(w.size()), [&](ptrdiff_t p) {
    // A negative power has no voltage: invalid rather than a valid NaN.
    const bool ok = IsDb(unit) ? w[p] > 0 : unit == LevelUnit::W || w[p] >= 0;
    out.data[p] = ok ? FromWatts(unit, w[p]) : IsDb(unit) ? kNoLevel : 0.0;
    out.mask[p] = ok ? 0 : -1;
  });
}

void Reunit(LevelUnit srcUnit, ConstMaskedTrace src, LevelUnit dstUnit, MaskedTrace dst) {
  for (size_t i = 0; i < dst.data.size(); ++i) {
    const double watts = src.mask[i] == -1 ? 0.0 : ToWatts(srcUnit, src.data[i]);
    const bool ok = IsDb(dstUnit) ? watts > 0 : watts >= 0;
    if (ok) {
      dst.data[i] = FromWatts(dstUnit, watts);
      // A masked point turned into watts or volts gets 0 but stays masked, because the source mask
      // is copied, whatever its value.
      dst.mask[i] = src.mask[i];
    } else {
      dst.data[i] = IsDb(dstUnit) ? kNoLevel : 0.0;
      dst.mask[i] = -1;
    }
  }
}
