#pragma once

#include <cstdint>

#include "basedto.h"

namespace vond {

// A boolean: ON or OFF, or a number that rounds to 0 (false) or anything
// else (true).
class BoolDto : public BaseDto {
 public:
  explicit BoolDto(int32_t value = 0);

  void Parse(Driver& driver, EeInfo& info, SuffixDto* unit) override;
  int32_t GetTypeCode() const override { return kBoolType; }
  void GetTrailingError(int32_t& code, const char*& text) const override;
  void AppendSyntax(HelpBuffer& help) const override;
  BoolDto* AsBoolDto() override { return this; }
  void CheckInvariants() const override;
  // "1" or "0"; the value stays busy until its response is done.
  void FormatResponse(Driver& driver, EeInfo& info) override;

  int32_t GetValue() const { return value_; }
  // Any value but 0 is true.
  virtual void SetValue(int32_t value);
  // "on" or "off" in any case; anything else gives -140 in info.
  virtual void SetText(const char* text, EeInfo& info);

 protected:
  // The checks of BoolDto without the type code.
  void CheckBoolInvariants() const;

 private:
  int32_t value_;
};

// A boolean that also takes ONCE, which leaves the value as it is.
class BoolOnceDto : public BoolDto {
 public:
  explicit BoolOnceDto(int32_t once = 0, int32_t value = 0);

  void Parse(Driver& driver, EeInfo& info, SuffixDto* unit) override;
  int32_t GetTypeCode() const override { return kBoolOnceType; }
  void AppendSyntax(HelpBuffer& help) const override;
  BoolOnceDto* AsBoolOnceDto() override { return this; }
  void CheckInvariants() const override;
  // "ONCE" when the flag is set, else "1" or "0".
  void FormatResponse(Driver& driver, EeInfo& info) override;

  // Also clears the ONCE flag.
  void SetValue(int32_t value) override;
  // "on", "off" or "once" in any case; anything else gives -140 in info.
  void SetText(const char* text, EeInfo& info) override;
  bool IsOnce() const { return once_ != 0; }

 private:
  int32_t once_;
};

}  // namespace vond
