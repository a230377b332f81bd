// Value reads and writes of the soft-key menu: the cache of shown values,
// the availability test, the check and clamp of a script's write.

#include "menu/put_entry.h"
#include "menu/tavik_menu.h"
#include "tavik/eng_format.h"
#include "tavik/number_format.h"
#include "tavik/rounding.h"
#include "tavik/text_helpers.h"

namespace tavik {

namespace {

const char kRangeSuffix[] = ":_Range_";
const char kItemsSuffix[] = ":_Items_";

}  // namespace

// Fills the table without marking the name as changed. A value already cached is still returned by
// ReadValue until the cache is cleared or the name is marked.
void TTavikMenu::AddValue(std::string_view name, std::string_view value) {
  if (!name.empty()) PutEntry(valueTable_, name, value);
}

// Besides storing the value, marks the name in changedNames_, so the next ReadValue passes over
// the cache.
void TTavikMenu::ChangeValue(std::string_view name, std::string_view value) {
  if (name.empty()) return;
  PutEntry(valueTable_, name, value);
  PutEntry(changedNames_, name, value);
  PutEntry(setSinceBuild_, name, value);
}

void TTavikMenu::DeleteValues(std::string_view path) { DeleteByPath(valueTable_, path); }

// Returns the cached value and code unless the name is marked as changed. Otherwise it asks
// OnGetValue, then the table, and caches the result.
std::string TTavikMenu::ReadValue(std::string_view name, int32_t& errorCode) {
  std::string value;
  errorCode = kMenuUnknownName;
  if (name.empty()) return value;
  const int changed = changedNames_.IndexOfName(name);
  if (changed >= 0) {
    // The mark serves for one read only; the value fetched now is cached again for later reads.
    changedNames_.Delete(changed);
  } else if (shownValues_.IndexOfName(name) >= 0) {
    errorCode = StrToIntDef(shownCodes_.Value(name), kMenuUnknownName);
    return shownValues_.Value(name);
  }
  if (OnGetValue) {
    OnGetValue(*this, std::string(name), value, errorCode);
    // The table is consulted only if the handler left the code at unknown; any other code,
    // including an error, stands.
    if (errorCode == kMenuUnknownName && valueTable_.IndexOfName(name) >= 0) {
      value = valueTable_.Value(name);
      errorCode = kMenuDone;
    }
  } else if (valueTable_.IndexOfName(name) >= 0) {
    value = valueTable_.Value(name);
    errorCode = kMenuDone;
  }
  // Failed reads are cached as well, with their code, so a missing name does not call the handler
  // on every read.
  PutEntry(shownValues_, name, value);
  PutEntry(shownCodes_, name, std::to_string(errorCode));
  return value;
}

std::string TTavikMenu::ReadValue(std::string_view name) {
  int32_t ignored = 0;
  return ReadValue(name, ignored);
}

std::string TTavikMenu::GetValue(std::string_view name) {
  if (name.empty()) {
    errorCode_ = kMenuUnknownName;
    return {};
  }
  const std::string range = ReadValue(MetaKey(name, kRangeSuffix));
  const std::string items = ReadValue(MetaKey(name, kItemsSuffix));
  const bool hasRange = !range.empty();
  const bool hasItems = !items.empty();
  // The availability tests come before the value is read, and an unavailable item returns an empty
  // string with its code in errorCode_.
  if (items == kNotAvailableItems) {
    errorCode_ = kMenuNotAvailable;
    return {};
  }
  // An empty bound marks a plain numeric item as unavailable. With an item list present, the
  // bounds are not looked at.
  if (hasRange && !hasItems) {
    const RangeFields bounds = SplitRange(range);
    if (bounds.minimum.empty() || bounds.maximum.empty()) {
      errorCode_ = kMenuNotAvailable;
      return {};
    }
  }
  return ReadValue(name, errorCode_);
}

std::string TTavikMenu::GetValueAlias(std::string_view name, std::string_view alias) {
  std::string value = GetValue(name);
  // Any failure of the name leads to the alias, not only an unknown name, and errorCode_ then
  // tells the alias's result.
  if (errorCode_ != kMenuDone) value = GetValue(alias);
  return value;
}

// Checks value against the item's range or list and rewrites it in accepted form. Numbers are
// clamped rather than refused; an item with neither range nor list accepts any text, even an empty
// one.
int32_t TTavikMenu::NormalizeValue(std::string_view name, std::string& value) {
  const std::string range = ReadValue(MetaKey(name, kRangeSuffix));
  const std::string items = ReadValue(MetaKey(name, kItemsSuffix));
  if (!range.empty() && items.empty()) {
    const RangeFields bounds = SplitRange(range);
    if (bounds.minimum.empty() || bounds.maximum.empty()) return kMenuNotAvailable;
    if (value.empty()) return kMenuNotAccepted;
    long double x = EngToFloatDef(value, 0);
    const long double minimum = EngToFloatDef(bounds.minimum, 0);
    const long double maximum = EngToFloatDef(bounds.maximum, 0);
    // With a range of 0 to 10, "12" becomes 10. Text that is no number is read as 0 and then
    // clamped too.
    if (minimum > x) x = minimum;
    if (x > maximum) x = maximum;
    value = RangeValueText(bounds.type, x);
    return kMenuDone;
  }
  if (!items.empty()) {
    if (items == kNotAvailableItems) return kMenuNotAvailable;
    if (value.empty()) return kMenuNotAccepted;
    const std::vector<std::string> list = SplitItems(items);
    if (!range.empty()) {
      // Numeric lists run from the largest value to the smallest: the value
      // is clamped between the last and the first item.
      const long double x = ClampToItems(EngToFloatDef(value, 0), list);
      value = FloatToEng(x);
      return kMenuDone;
    }
    for (const std::string& item : list) {
      if (SameText(item, value)) {
        // The list's own spelling replaces the caller's, since the match ignores case: "on" is
        // stored as "ON" if the list says so.
        value = item;
        return kMenuDone;
      }
    }
    return kMenuNotAccepted;
  }
  return kMenuDone;
}

int32_t TTavikMenu::SetValueAlias(std::string_view name, std::string_view alias, std::string_view value) {
  errorCode_ = kMenuUnknownName;
  if (name.empty()) return errorCode_;
  std::string checked(value);
  int32_t code = NormalizeValue(name, checked);
  if (code != kMenuDone) return errorCode_ = code;
  // The alias's limits are checked only if the first check left the text exactly as given. The
  // alias only takes part in checking; the write goes to name.
  if (!alias.empty() && checked == value) {
    code = NormalizeValue(alias, checked);
    if (code != kMenuDone) return errorCode_ = code;
  }
  WriteValue(name, checked);
  return errorCode_;
}

int32_t TTavikMenu::SetValue(std::string_view name, std::string_view value) {
  return SetValueAlias(name, "", value);
}

// Writes without any range or list check; scripts come through SetValue, which does the checking
// first.
void TTavikMenu::WriteValue(std::string_view name, std::string_view value) {
  errorCode_ = kMenuUnknownName;
  if (name.empty()) return;
  // The name is marked before the handler runs, so a read made inside the handler already bypasses
  // the old cached value.
  PutEntry(changedNames_, name, value);
  PutEntry(setSinceBuild_, name, value);
  if (OnSetValue) {
    OnSetValue(*this, std::string(name), std::string(value), errorCode_);
    // A handler that leaves the code at unknown passes the write on to the table. Only existing
    // entries are updated; a name missing there stays unknown, as new ones come from AddValue or
    // ChangeValue.
    if (errorCode_ == kMenuUnknownName && valueTable_.IndexOfName(name) >= 0) {
      PutEntry(valueTable_, name, value);
      errorCode_ = kMenuDone;
    }
  } else if (valueTable_.IndexOfName(name) >= 0) {
    PutEntry(valueTable_, name, value);
    errorCode_ = kMenuDone;
  }
}

}  // namespace tavik
