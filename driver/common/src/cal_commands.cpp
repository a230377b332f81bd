// Shared pieces of the calibration commands and of the level calibration.
#include "driver/cal_commands.h"

#include <cmath>

#include "tavik/number_format.h"
#include "tavik/text_helpers.h"

namespace driver {

std::vector<std::string> CommaFields(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    fields.emplace_back(tavik::Trim(std::string_view(text).substr(start, comma - start)));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

std::optional<int16_t> OffsetEntryOf(const std::vector<std::string>& fields, size_t index) {
  if (index >= fields.size()) return std::nullopt;
  const std::optional<int32_t> v = tavik::TextToInt(fields[index]);
  if (!v || *v < INT16_MIN || *v > INT16_MAX) return std::nullopt;
  return static_cast<int16_t>(*v);
}

StepGroup DcOffsetGroup(int step) {
  if (step < -21) return {-30, -22};
  if (step <= -12) return {-21, -12};
  return {-11, 20};
}

size_t NearestIndex(std::span<const double> table, double x) {
  size_t k = 0;
  for (size_t n = 1; n < table.size(); ++n)
    if (std::fabs(table[n] - x) < std::fabs(table[k] - x)) k = n;
  return k;
}

double GainOffsetOf(double residual, double boost) { return 2 - 20 * std::log10(16383.0) - residual - boost; }

double IqScaleOf(double levelDb) { return std::sqrt(std::pow(10.0, levelDb / 10) / 10); }

}  // namespace driver
