#pragma once

#include <cstdint>
#include <span>

#include "trace_operations.h"

// The level units of traces, by their exact, case-sensitive texts ("µ" is the
// Latin-1 byte 0xB5); any other text means watts.
enum class LevelUnit { dBm, dBuV, V, uV, W };

LevelUnit ParseLevelUnit(const char* text);

// A level written where it cannot be computed (power not above 0).
inline constexpr double kNoLevel = -1000.0;

// The value in the unit of a power in watts, and back; dB units only for a
// power above 0, voltages only for a power of 0 or more.
double FromWatts(LevelUnit unit, double watts);
double ToWatts(LevelUnit unit, double value);

// One of the twelve fixed conversions, named by its source and target unit.
enum class Conversion { WTodBm, dBmToW, WTodBuV, dBuVToW, WToV, VToW };

// Converts every point; mask entries as the conversion defines them.
void ConvertMasked(Conversion conversion, ConstMaskedTrace src, MaskedTrace dst);
void ConvertSimple(Conversion conversion, std::span<const double> src, std::span<double> dst);

// ratio = 10^(dB/10).
void DbToRatio(std::span<const double> dB, std::span<double> ratio);

// Writes the powers w over the range (clamped, swapped when reversed) as
// levels of the unit: voltages with mask 0 for a power of 0 or more (else
// 0.0 and -1, as Reunit gives them), dB levels with mask 0 for a power above
// 0 (else kNoLevel and -1), watts copied with mask 0.
void PowersToLevels(int start, int stop, std::span<const double> w, MaskedTrace out, LevelUnit unit);

// Converts every point from one unit to another through watts; a source mask
// -1 is a power of 0.
void Reunit(LevelUnit srcUnit, ConstMaskedTrace src, LevelUnit dstUnit, MaskedTrace dst);
