#pragma once

// The engine behind the hardware values that the boards and the persistence
// engine offer by name: one row per value with its reader, its writer and
// its meta answers (name + ":_Range_", ":_Step_", ":_Step_:_Range_",
// ":_Scroll_", ":_Unit_", ":_Items_"). The engine knows no value: each unit
// hands it a table of rows. A value whose step is itself readable and
// writable has a row of its own named value + ":_Step_".

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/named_settings.h"

namespace driver {

// Status of a write that was carried out.
inline constexpr int32_t kValueWritten = 0;
// Status of a write whose value could not be converted.
inline constexpr int32_t kValueRefused = -220;

// One meta answer of a row: a fixed text, or a reader when it changes.
struct RegisterMeta {
  const char* suffix;  // one of the protocol suffixes of named_settings.h
  std::string text{};
  std::function<std::string()> read{};
};

struct RegisterValueRow {
  std::string name;
  std::function<std::string()> read{};                    // empty: not readable
  std::function<int32_t(const std::string&)> write{};     // empty: not writable
  std::vector<RegisterMeta> meta{};
};

class RegisterValues {
 public:
  explicit RegisterValues(std::vector<RegisterValueRow> rows) : rows_(std::move(rows)) {}

  // A readable row's value, or a row's meta answer, by name (without regard
  // to case). False when the table does not know the name; value untouched.
  bool Get(const std::string& name, std::string& value) const;
  // A writable row's write. False when the table does not know the name;
  // status untouched.
  bool Set(const std::string& name, const std::string& value, int32_t& status) const;

  const std::vector<RegisterValueRow>& Rows() const { return rows_; }

 private:
  const RegisterValueRow* Find(std::string_view name) const;

  std::vector<RegisterValueRow> rows_;
};

}  // namespace driver
