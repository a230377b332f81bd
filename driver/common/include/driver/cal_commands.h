#pragma once

// The pieces of the calibration commands and of the level calibration that
// the board models of both families share: the offset-table command texts,
// the baseband step groups of the DC offset table, the nearest IF
// attenuation and the gain offset and I/Q scale of a setup.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace driver {

// The comma-separated fields of a text, each trimmed.
std::vector<std::string> CommaFields(const std::string& text);

// Field index as an offset DAC entry; none when it is missing or no integer
// of the 16-bit range.
std::optional<int16_t> OffsetEntryOf(const std::vector<std::string>& fields, size_t index);

// The steps of the DC offset table that share one entry with step: -30..-22
// below -21, -21..-12 up to -12, else -11..20.
struct StepGroup {
  int first, last;
};
StepGroup DcOffsetGroup(int step);

// The index of the table entry nearest to x; the first one on a tie.
size_t NearestIndex(std::span<const double> table, double x);

// The gain offset (dB) of a setup whose remaining gain after the
// attenuators is residual and whose IF boost is boost: the converter's full
// scale 16383 sets the reference.
double GainOffsetOf(double residual, double boost);

// The I/Q scale of a setup at level dB (reference level + level offset +
// gain offset).
double IqScaleOf(double levelDb);

}  // namespace driver
