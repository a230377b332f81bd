#pragma once

// The pieces of the calibration commands and of the level calibration that
// the board models of both families share: the command rows that edit the
// offset tables, the nearest IF attenuation and the gain offset and I/Q
// scale of a setup.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "driver/register_values.h"

namespace driver {

// A row that reads "On" or "Off" and offers the items "Off,On": writing
// "On" (in any case) runs switchOn, any other text switchOff (nothing when
// there is none).
RegisterValueRow OnOffRow(std::string name, std::function<bool()> on, std::function<void()> switchOn,
                          std::function<void()> switchOff);

// What the shared calibration commands do in a board model.
struct CalCommandActions {
  // Centre offset number key (in the order of kCenterOffsetKeys) = value.
  std::function<void(size_t key, double value)> setCenterOffset;
  std::function<void(const std::string& text)> setDcOffsets;  // "CalDcOffsetTable"
  std::function<void(const std::string& text)> setIqOffsets;  // "CalIqOffsetTable"
  std::function<void()> restoreDefaults;                      // "CalDefault"
};

// Appends the write-only rows "Cal" + each centre offset key,
// "CalDcOffsetTable", "CalIqOffsetTable" and "CalDefault"; each is carried
// out whatever its text.
void AddCalCommandRows(std::vector<RegisterValueRow>& rows, CalCommandActions actions);

// The text "step,value" of "CalDcOffsetTable" on a table of the steps -30
// to 20: every step of the step's group (-30..-22 below -21, -21..-12 up to
// -12, else -11..20) gets the value. A step outside the table (missing:
// -31) or a value that is no 16-bit integer changes nothing.
void SetDcOffsetGroup(const std::string& text, std::span<int16_t> table);

// The text "x,i,q" of "CalIqOffsetTable": every entry of tableI gets i and
// of tableQ gets q; a missing or malformed one keeps its entries.
void SetIqOffsetEntries(const std::string& text, std::span<int16_t> tableI, std::span<int16_t> tableQ);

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
