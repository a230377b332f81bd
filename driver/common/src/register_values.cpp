/*
 * Finds register rows by name and calls their read and write functions. A name without a readable
 * row of its own is split into a row name and a known suffix, and then answered from that row's
 * meta lines.
 */
#include "driver/register_values.h"

#include <array>
#include <string_view>

#include "driver/named_settings.h"
#include "tavik/text_helpers.h"

namespace driver {
namespace {

// The longer suffix first: "X:_Step_:_Range_" is X's step range before it is
// the range of a row "X:_Step_".
constexpr std::array<const char*, 6> kMetaSuffixes = {kStepRangeSuffix, kRangeSuffix, kStepSuffix,
                                                      kScrollSuffix,    kUnitSuffix,  kItemsSuffix};

bool EndsWithText(std::string_view text, std::string_view suffix) {
  // The text must be longer than the suffix, so a bare suffix never yields an empty row name.
  return text.size() > suffix.size() && tavik::SameText(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

const RegisterValueRow* RegisterValues::Find(std::string_view name) const {
  for (const RegisterValueRow& row : rows_)
    if (tavik::SameText(row.name, name)) return &row;
  return nullptr;
}

bool RegisterValues::Get(const std::string& name, std::string& value) const {
  if (const RegisterValueRow* row = Find(name); row && row->read) {
    value = row->read();
    return true;
  }
  // "Span:_Range_" is looked up as the row "Span" and its meta line for the range. If that row
  // lacks the line, the shorter suffixes are still tried.
  for (const char* suffix : kMetaSuffixes) {
    const std::string_view s(suffix);
    if (!EndsWithText(name, s)) continue;
    const RegisterValueRow* row = Find(std::string_view(name).substr(0, name.size() - s.size()));
    if (!row) continue;
    for (const RegisterMeta& meta : row->meta) {
      if (s != meta.suffix) continue;
      value = meta.read ? meta.read() : meta.text;
      return true;
    }
  }
  return false;
}

bool RegisterValues::Set(const std::string& name, const std::string& value, int32_t& status) const {
  const RegisterValueRow* row = Find(name);
  if (!row || !row->write) return false;
  status = row->write(value);
  return true;
}

}  // namespace driver
