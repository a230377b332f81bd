#pragma once

#include <cstdint>

#include "basedto.h"

namespace vond {

// A number written as "#H", "#Q" or "#B" followed by hexadecimal, octal or
// binary digits. The value is 32 bits wide; digits beyond shift the high
// bits out.
class NonDecimalDto : public BaseDto {
 public:
  explicit NonDecimalDto(int32_t base = 0, uint32_t value = 0);

  void Parse(Driver& driver, EeInfo& info, SuffixDto* unit) override;
  int32_t GetTypeCode() const override { return kNonDecimalType; }
  void GetTrailingError(int32_t& code, const char*& text) const override;
  void AppendSyntax(HelpBuffer& help) const override;
  NonDecimalDto* AsNonDecimalDto() override { return this; }
  void CheckInvariants() const override;
  // "#", the base letter and the digits without leading zeros; base 2 is
  // padded to 16 digits. The value stays busy until its response is done.
  void FormatResponse(Driver& driver, EeInfo& info) override;

  // The value taken as a signed 32-bit integer.
  void GetValue(int32_t& value) const { value = static_cast<int32_t>(value_); }
  // 2, 8 or 16; 0 before a parse.
  int32_t GetBase() const { return base_; }

 private:
  int32_t base_;
  uint32_t value_;
};

}  // namespace vond
