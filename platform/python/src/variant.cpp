#include "pyengine/variant.h"

#include <charconv>
#include <cmath>

#include "pyengine/errors.h"

namespace pyengine {
namespace {

const char* KindName(const Variant& value) {
  if (value.IsInteger()) return "an integer";
  if (value.IsDouble()) return "a float";
  if (value.IsString()) return "a text";
  return "an array";
}

[[noreturn]] void Refuse(const Variant& value, const char* wanted) {
  throw ConversionError(std::string("Could not convert ") + KindName(value) + " to " + wanted);
}

}  // namespace

int32_t Variant::AsInteger() const {
  if (auto integer = std::get_if<int32_t>(&value_)) return *integer;
  if (auto real = std::get_if<double>(&value_)) {
    double rounded = std::nearbyint(*real);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
      throw ConversionError("Float out of the 32-bit integer range");
    }
    return int32_t(rounded);
  }
  Refuse(*this, "an integer");
}

double Variant::AsDouble() const {
  if (auto integer = std::get_if<int32_t>(&value_)) return *integer;
  if (auto real = std::get_if<double>(&value_)) return *real;
  Refuse(*this, "a float");
}

bool Variant::AsBool() const {
  if (auto integer = std::get_if<int32_t>(&value_)) return *integer != 0;
  if (auto real = std::get_if<double>(&value_)) return *real != 0.0;
  Refuse(*this, "a boolean");
}

std::string Variant::AsString() const {
  if (auto text = std::get_if<std::string>(&value_)) return *text;
  char buffer[64];
  std::to_chars_result written;
  if (auto integer = std::get_if<int32_t>(&value_)) {
    written = std::to_chars(buffer, buffer + sizeof buffer, *integer);
  } else if (auto real = std::get_if<double>(&value_)) {
    written = std::to_chars(buffer, buffer + sizeof buffer, *real, std::chars_format::general, 15);
  } else {
    Refuse(*this, "a text");
  }
  return std::string(buffer, written.ptr);
}

const Variant::Array& Variant::AsArray() const {
  if (auto array = std::get_if<Array>(&value_)) return *array;
  Refuse(*this, "an array");
}

const Variant& Variant::Item(size_t index) const {
  const Array& items = AsArray();
  if (index >= items.size()) {
    throw ConversionError("Array of " + std::to_string(items.size()) + " items has no item " +
                          std::to_string(index));
  }
  return items[index];
}

}  // namespace pyengine
