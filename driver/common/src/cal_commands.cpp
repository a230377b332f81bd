// Shared pieces of the calibration commands and of the level calibration.
#include "driver/cal_commands.h"

#include <cmath>
#include <optional>

#include "driver/cal_table_files.h"
#include "driver/named_settings.h"
#include "tavik/eng_format.h"
#include "tavik/text_helpers.h"

namespace driver {
namespace {

constexpr int kDcOffsetFirstStep = -30, kDcOffsetLastStep = 20;

// The comma-separated fields of a text, each trimmed.
std::vector<std::string> CommaFields(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    // Without a further comma the length is huge, and substr cuts it at the end of the text. Even
    // an empty text yields one empty field, so fields[0] exists for every caller.
    fields.emplace_back(tavik::Trim(std::string_view(text).substr(start, comma - start)));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// Field index as an offset DAC entry; none when it is missing or no integer
// of the 16-bit range.
std::optional<int16_t> OffsetEntryOf(const std::vector<std::string>& fields, size_t index) {
  if (index >= fields.size()) return std::nullopt;
  const std::optional<int32_t> v = tavik::TextToInt(fields[index]);
  if (!v || *v < INT16_MIN || *v > INT16_MAX) return std::nullopt;
  return static_cast<int16_t>(*v);
}

// A command that is carried out whatever its text.
RegisterValueRow CommandRow(std::string name, std::function<void(const std::string&)> action) {
  // The empty second member leaves the row without a function to read its value.
  return {std::move(name), {}, [action = std::move(action)](const std::string& v) {
            action(v);
            return kValueWritten;
          }};
}

}  // namespace

RegisterValueRow OnOffRow(std::string name, std::function<bool()> on, std::function<void()> switchOn,
                          std::function<void()> switchOff) {
  return {std::move(name), [on = std::move(on)] { return std::string(on() ? "On" : "Off"); },
          [switchOn = std::move(switchOn), switchOff = std::move(switchOff)](const std::string& v) {
            // Any text other than On takes the off path. A row with an empty switchOff can only be
            // switched on, yet Off still reports the value as written.
            if (tavik::SameText(v, "On"))
              switchOn();
            else if (switchOff)
              switchOff();
            return kValueWritten;
          },
          {{kItemsSuffix, "Off,On"}}};
}

void AddCalCommandRows(std::vector<RegisterValueRow>& rows, CalCommandActions actions) {
  // setCenterOffset is copied into each row because all the keys share it; the other actions serve
  // one row each and are moved. k is captured by value, so each row keeps its own index.
  for (size_t k = 0; k < kCenterOffsetKeys.size(); ++k)
    rows.push_back(CommandRow(std::string("Cal") + kCenterOffsetKeys[k], [set = actions.setCenterOffset, k](
                                                                             const std::string& v) {
      set(k, static_cast<double>(tavik::EngToFloatDef(v, 0)));
    }));
  rows.push_back(CommandRow("CalDcOffsetTable", std::move(actions.setDcOffsets)));
  rows.push_back(CommandRow("CalIqOffsetTable", std::move(actions.setIqOffsets)));
  rows.push_back(CommandRow("CalDefault", [restore = std::move(actions.restoreDefaults)](const std::string&) {
    restore();
  }));
}

// One command sets a whole group of neighbouring steps, whichever step of the group it names.
void SetDcOffsetGroup(const std::string& text, std::span<int16_t> table) {
  const std::vector<std::string> fields = CommaFields(text);
  // The default of -31 lies just below the first step, so an unreadable step is rejected by the
  // range test.
  const int32_t step = tavik::StrToIntDef(fields[0], -31);
  const std::optional<int16_t> value = OffsetEntryOf(fields, 1);
  if (step < kDcOffsetFirstStep || step > kDcOffsetLastStep || !value) return;
  // The groups are -30 to -22, -21 to -12 and -11 to 20. Example: "-15,120" selects -21 to -12 and
  // writes 120 to entries 9 to 18.
  const int first = step < -21 ? -30 : step <= -12 ? -21 : -11;
  const int last = step < -21 ? -22 : step <= -12 ? -12 : 20;
  for (int s = first; s <= last; ++s) {
    const size_t k = static_cast<size_t>(s - kDcOffsetFirstStep);
    if (k < table.size()) table[k] = *value;
  }
}

void SetIqOffsetEntries(const std::string& text, std::span<int16_t> tableI, std::span<int16_t> tableQ) {
  const std::vector<std::string> fields = CommaFields(text);
  const std::optional<int16_t> i = OffsetEntryOf(fields, 1);
  const std::optional<int16_t> q = OffsetEntryOf(fields, 2);
  if (i) std::fill(tableI.begin(), tableI.end(), *i);
  if (q) std::fill(tableQ.begin(), tableQ.end(), *q);
}

size_t NearestIndex(std::span<const double> table, double x) {
  size_t k = 0;
  // The strict comparison keeps the lower index on a tie: 15 between 10 and 20 gives 0. An empty
  // table also gives 0, so callers must not index with the result unchecked.
  for (size_t n = 1; n < table.size(); ++n)
    if (std::fabs(table[n] - x) < std::fabs(table[k] - x)) k = n;
  return k;
}

// 20 * log10(16383) is about 84.29, so with no residual and no boost the result is about -82.29.
double GainOffsetOf(double residual, double boost) { return 2 - 20 * std::log10(16383.0) - residual - boost; }

// The power ratio is taken relative to 10 dB: 10 gives 1 and 30 gives 10.
double IqScaleOf(double levelDb) { return std::sqrt(std::pow(10.0, levelDb / 10) / 10); }

}  // namespace driver
