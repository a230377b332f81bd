#pragma once

#include <cstdint>

#include "basedto.h"

namespace vond {

// A plain decimal number in the flexible NRf form of IEEE 488.2, such as
// "-1.5E3" or ".5", optionally followed by a unit suffix when the grammar
// gives an allowed-unit object.
class NrfDto : public BaseDto {
 public:
  // Response formats.
  enum Format : int32_t {
    kIntegerFormat = 0,      // "%d" of the rounded value
    kFixedFormat = 1,        // "%.4f"
    kExponentialFormat = 2,  // "%.14E" less trailing mantissa zeros
    kInt64Format = 3,        // the rounded value as a 64-bit integer
  };
  // The largest magnitude a number may have; beyond it the SCPI NAN.
  static constexpr double kLargestNumber = 9.9E37;
  static constexpr double kNanValue = 9.91E37;

  NrfDto() = default;
  NrfDto(double value, int32_t format);
  // A unit still held is released.
  ~NrfDto() override;

  // Reads a number. With a unit object the number may be followed by one of
  // its units, whose multiplier scales the value; the unit object is then
  // kept until ResetValue. A unit object that is not kept is given back
  // (a transient one is deleted), whatever the outcome.
  void Parse(Driver& driver, EeInfo& info, SuffixDto* unit) override;
  int32_t GetTypeCode() const override { return kNrfType; }
  void GetTrailingError(int32_t& code, const char*& text) const override;
  void AppendSyntax(HelpBuffer& help) const override;
  // Releases the unit held from the last parse.
  void ResetValue() override;
  NrfDto* AsNrfDto() override { return this; }
  void CheckInvariants() const override;
  // Writes the value in its format; the output keeps a copy, so the value
  // is no longer busy afterwards.
  void FormatResponse(Driver& driver, EeInfo& info) override;

  // The integer getters round to the nearest integer, halves away from zero
  // (saturating at the limits of the type).
  virtual void GetInt(int32_t& value) const;
  virtual void GetInt64(int64_t& value) const;
  virtual void GetLong(int32_t& value) const;
  virtual void GetFloat(float& value) const;
  virtual void GetDouble(double& value) const;
  virtual void SetInt(int32_t value);
  virtual void SetLong(int32_t value);
  virtual void SetFloat(float value);
  virtual void SetDouble(double value);

  // The unit selected by the last parse, or null.
  SuffixDto* GetUnit() const { return unit_; }
  // Takes over unit (may be null), releasing the one held before.
  void SetUnit(SuffixDto* unit);
  int32_t GetFormat() const { return format_; }
  void SetFormat(int32_t format);

 protected:
  // The stored value without conversion or checks.
  double RawValue() const { return value_; }
  void SetRawValue(double value) { value_ = value; }
  // The checks of NrfDto without the type code.
  void CheckNumberInvariants() const;

 private:
  // Reads the number text and converts it into the value.
  void ParseNumber(Driver& driver, EeInfo& info);
  void ReleaseUnit();

  double value_ = 0.0;
  SuffixDto* unit_ = nullptr;
  int32_t format_ = kIntegerFormat;
};

}  // namespace vond
