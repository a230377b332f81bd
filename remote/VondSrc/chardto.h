#pragma once

#include <cstdint>

#include "basedto.h"

namespace vond {

// Free character program data: a letter, then letters, digits and "_", at
// most 12 characters, kept in capitals.
class CharDto : public BaseDto {
 public:
  static constexpr int kMaxLength = 12;

  explicit CharDto(const char* text = nullptr);

  void Parse(Driver& driver, EeInfo& info, SuffixDto* unit) override;
  int32_t GetTypeCode() const override { return kCharType; }
  void GetTrailingError(int32_t& code, const char*& text) const override;
  void AppendSyntax(HelpBuffer& help) const override;
  CharDto* AsCharDto() override { return this; }
  void CheckInvariants() const override;
  // Writes the text; the value stays busy until its response is done.
  void FormatResponse(Driver& driver, EeInfo& info) override;

  // Copies at most 12 characters, in capitals.
  void SetText(const char* text);
  const char* GetText() const { return text_; }
  int32_t GetLength() const { return length_; }

 private:
  int32_t length_ = 0;
  char text_[kMaxLength + 1] = {};
};

}  // namespace vond
