#pragma once

#include <cstdint>

#include "basedto.h"
#include "heldbytes.h"

namespace vond {

// Arbitrary ASCII response data: text written as it is, after which the
// response message takes no further value. Output only.
class ArbAsciiDto : public BaseDto {
 public:
  // A copy of the zero-terminated text.
  explicit ArbAsciiDto(const char* text);
  // See HeldBytes::Init; length -1 means the length of the text.
  ArbAsciiDto(const char* data, int32_t length, bool copy, bool owns);

  // Never parses: an internal fault.
  void Parse(Driver& driver, EeInfo& info, SuffixDto* unit) override;
  int32_t GetTypeCode() const override { return kArbAsciiType; }
  void GetTrailingError(int32_t& code, const char*& text) const override;
  void AppendSyntax(HelpBuffer& help) const override;
  ArbAsciiDto* AsArbAsciiDto() override { return this; }
  void CheckInvariants() const override;
  // The data up to its first zero byte; then the driver takes no further
  // response data until the response ends. Stays busy until then.
  void FormatResponse(Driver& driver, EeInfo& info) override;

  const char* GetData() const { return bytes_.Data(); }
  int32_t GetLength() const { return bytes_.Length(); }

 private:
  HeldBytes bytes_;
};

}  // namespace vond
