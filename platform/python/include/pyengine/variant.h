#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace pyengine {

// A script value as the application reads it: a 32-bit integer, a double, a
// Latin-1 text or an array of such values. The As* conversions throw
// ConversionError when the value does not fit what is asked for.
class Variant {
 public:
  using Array = std::vector<Variant>;

  Variant() : value_(int32_t(0)) {}
  Variant(int32_t value) : value_(value) {}
  Variant(double value) : value_(value) {}
  Variant(std::string value) : value_(std::move(value)) {}
  Variant(const char* value) : value_(std::string(value)) {}
  Variant(Array value) : value_(std::move(value)) {}

  bool IsInteger() const { return std::holds_alternative<int32_t>(value_); }
  bool IsDouble() const { return std::holds_alternative<double>(value_); }
  bool IsString() const { return std::holds_alternative<std::string>(value_); }
  bool IsArray() const { return std::holds_alternative<Array>(value_); }

  // An integer as it is; a double rounded to the nearest integer (ties to
  // even) when the result fits 32 bits.
  int32_t AsInteger() const;
  // An integer or a double.
  double AsDouble() const;
  // A number that differs from 0.
  bool AsBool() const;
  // A text as it is; an integer in decimal; a double in the 15-digit general
  // form ("1024", "0.1", "1e+20").
  std::string AsString() const;
  // The items of an array.
  const Array& AsArray() const;
  // Item index of an array, bounds checked.
  const Variant& Item(size_t index) const;

  bool operator==(const Variant&) const = default;

 private:
  std::variant<int32_t, double, std::string, Array> value_;
};

}  // namespace pyengine
