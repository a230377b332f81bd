#pragma once

// The named-value settings engine of the drivers: a setting table of
// Name=Value lines that callers read and write by name, with the requested
// value of each setting under "User:" + name and its meta lines (name +
// ":_Range_", ":_Items_", ":_FullItems_", ":_Unit_", ":_Step_",
// ":_Step_:_Range_", ":_Scroll_"). The engine knows no setting: each driver
// hands it one row per setting with the setting's default, meta lines, value
// check, rule and follow-up steps.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tavik/eng_format.h"
#include "tavik/string_list.h"
#include "tavik/text_helpers.h"

namespace driver {

inline constexpr int32_t kSettingOk = 0;
inline constexpr int32_t kSettingNotFound = -100;
inline constexpr int32_t kSettingRejected = -220;

inline constexpr const char* kUserPrefix = "User:";
// Meta-query suffixes of the named-value protocol: name + suffix asks for
// the named value's type and limits, step, limits of the step, scroll step,
// unit, accepted values and full list of values.
inline constexpr const char* kRangeSuffix = ":_Range_";
inline constexpr const char* kStepSuffix = ":_Step_";
inline constexpr const char* kStepRangeSuffix = ":_Step_:_Range_";
inline constexpr const char* kScrollSuffix = ":_Scroll_";
inline constexpr const char* kUnitSuffix = ":_Unit_";
inline constexpr const char* kItemsSuffix = ":_Items_";
inline constexpr const char* kFullItemsSuffix = ":_FullItems_";
// An item list that offers nothing in the present state.
inline constexpr const char* kNothingOffered = "   ";

// How a requested value is checked before the setting's rule sees it.
enum class Acceptance {
  Lists,      // looked up in the ":_Items_" list, then in ":_FullItems_"
  Anything,   // every value; the rule limits it
  EngNumber,  // rewritten as engineering text, then as Lists
};

// One entry of an enumerated setting.
struct SettingCode {
  std::string text;
  uint8_t code;
};

// One setting of a driver. Owner is the object whose record the rule fills.
template <typename Owner>
struct SettingRow {
  std::string name{};
  // Meta lines added at initialisation before the setting itself: the key
  // suffix (":_Range_") and the value.
  std::vector<std::pair<std::string, std::string>> lines{};
  std::string defaultValue{};
  Acceptance accept = Acceptance::Lists;
  // Values taken as they are (without regard to case), lists unasked.
  std::vector<std::string> alsoAccepted{};
  // Enumerated settings: the texts and their codes, and the record byte that
  // holds the code. The granted text is the matching entry's letters.
  std::vector<SettingCode> codes{};
  uint8_t& (*codeField)(Owner&) = nullptr;
  // The rule: the granted text for a requested text. For an enumeration it
  // may rewrite the requested text before the entry is looked up.
  std::string (*grant)(Owner&, const std::string& requested) = nullptr;
  // Stores a granted text into the record (settings without codes).
  void (*store)(Owner&, const std::string& granted) = nullptr;
  // Runs after the setting changed.
  void (*followUp)(Owner&) = nullptr;
};

// Helpers of the engine that do not depend on the owner.
namespace named_settings {

// The entry of a comma-separated list equal to value without regard to
// case; a list of blanks only offers nothing.
std::optional<std::string> FindListEntry(std::string_view list, std::string_view value);

// The first entry of a comma-separated list of numbers (largest first)
// that is not above value, else the last entry; empty for an empty list.
std::string FirstEntryAtMost(std::string_view list, long double value);

// The answer to a get by name: "_Count_" gives the line count, "_k_" the
// whole k-th line (empty outside the table), any other name its value.
std::string Lookup(const tavik::TMyStringList& table, const std::string& name);

// Writes a line's value keeping the spelling of an existing line's name;
// appends the line when the name is new.
void Store(tavik::TMyStringList& table, const std::string& name, const std::string& value);

}  // namespace named_settings

template <typename Owner>
class NamedSettings {
 public:
  NamedSettings(Owner& owner, std::vector<SettingRow<Owner>> rows) : owner_(owner), rows_(std::move(rows)) {}

  tavik::TMyStringList& Table() { return table_; }
  const tavik::TMyStringList& Table() const { return table_; }
  const std::vector<SettingRow<Owner>>& Rows() const { return rows_; }

  std::string Value(const std::string& name) const { return table_.Value(name); }
  void Write(const std::string& name, const std::string& value) { named_settings::Store(table_, name, value); }
  std::string Get(const std::string& name) const { return named_settings::Lookup(table_, name); }

  bool Changed() const { return changed_; }
  void ClearChanged() { changed_ = false; }
  // For rules that change more than their own line.
  void MarkChanged() { changed_ = true; }

  const SettingRow<Owner>* Find(const std::string& name) const {
    for (const SettingRow<Owner>& row : rows_)
      if (tavik::SameText(row.name, name)) return &row;
    return nullptr;
  }

  // Adds every row's meta lines, the setting and its requested value with
  // the default, in row order, and stores the defaults into the record
  // without running any rule.
  void AddDefaults() {
    for (const SettingRow<Owner>& row : rows_) {
      for (const auto& [suffix, value] : row.lines) table_.Add(row.name + suffix + "=" + value);
      table_.Add(row.name + "=" + row.defaultValue);
      table_.Add(kUserPrefix + row.name + "=" + row.defaultValue);
      if (const SettingCode* code = FindCode(row, row.defaultValue))
        row.codeField(owner_) = code->code;
      else if (row.store)
        row.store(owner_, row.defaultValue);
    }
  }

  // A caller's request: -100 for a name without value, -220 for an empty or
  // refused value, else 0 after the requested value is recorded and the
  // setting's rule ran. Changed() tells whether anything changed.
  int32_t Set(const std::string& name, const std::string& value) {
    if (table_.Value(name).empty()) return kSettingNotFound;
    if (value.empty()) return kSettingRejected;
    const SettingRow<Owner>* row = Find(name);
    std::optional<std::string> accepted = Accept(row, name, value);
    if (!accepted) return kSettingRejected;
    changed_ = false;
    // The requested-value line takes the name as the caller wrote it.
    const std::string user = kUserPrefix + name;
    if (const int index = table_.IndexOfName(user); index >= 0) table_.Put(index, user + "=" + *accepted);
    if (row)
      Apply(*row, *accepted);
    else if (table_.Value(name) != *accepted)
      Write(name, *accepted);
    return kSettingOk;
  }

  // Runs a setting's rule on a text: when the granted text differs from the
  // current one, raises the changed flag, stores text and record field and
  // runs the follow-up steps. An enumerated setting's text without a code (an
  // item a caller added to its list) is stored in the line and leaves the
  // record field as it is. True when it changed.
  bool Apply(const std::string& name, const std::string& requested) {
    const SettingRow<Owner>* row = Find(name);
    return row && Apply(*row, requested);
  }

  // Runs a setting's rule again on its requested value (its current value
  // when none was requested), so a value a limit cut comes back once the
  // limit allows it.
  bool Reapply(const std::string& name) {
    std::string requested = table_.Value(kUserPrefix + name);
    if (requested.empty()) requested = table_.Value(name);
    return Apply(name, requested);
  }

 private:
  static const SettingCode* FindCode(const SettingRow<Owner>& row, const std::string& text) {
    if (!row.codeField) return nullptr;
    for (const SettingCode& code : row.codes)
      if (tavik::SameText(code.text, text)) return &code;
    return nullptr;
  }

  std::optional<std::string> Accept(const SettingRow<Owner>* row, const std::string& name, std::string value) const {
    if (row) {
      for (const std::string& also : row->alsoAccepted)
        if (tavik::SameText(also, value)) return value;
      if (row->accept == Acceptance::Anything) return value;
      if (row->accept == Acceptance::EngNumber) value = tavik::FloatToEng(tavik::EngToFloatDef(value, 0));
    }
    const std::string items = table_.Value(name + kItemsSuffix);
    if (items.empty()) return value;
    if (auto entry = named_settings::FindListEntry(items, value)) return entry;
    return named_settings::FindListEntry(table_.Value(name + kFullItemsSuffix), value);
  }

  bool Apply(const SettingRow<Owner>& row, const std::string& requested) {
    std::string granted;
    const SettingCode* code = nullptr;
    if (row.codeField) {
      granted = row.grant ? row.grant(owner_, requested) : requested;
      code = FindCode(row, granted);
      if (code) granted = code->text;
    } else if (row.grant) {
      granted = row.grant(owner_, requested);
    } else {
      granted = requested;
    }
    if (granted == table_.Value(row.name)) return false;
    changed_ = true;
    Write(row.name, granted);
    if (code)
      row.codeField(owner_) = code->code;
    else if (row.store)
      row.store(owner_, granted);
    if (row.followUp) row.followUp(owner_);
    return true;
  }

  Owner& owner_;
  std::vector<SettingRow<Owner>> rows_;
  tavik::TMyStringList table_;
  bool changed_ = false;
};

}  // namespace driver
