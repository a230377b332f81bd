#pragma once

#include <cstdint>

#include "basedto.h"
#include "keywords.h"

namespace vond {

class EnumTable;

// Character data chosen from the mnemonics of an enumeration table. The
// received keyword (with its numeric suffix) is kept; the value is that of
// the entry it matches.
class EnumDto : public BaseDto {
 public:
  // Shares table; initial, when given, must be one of its mnemonics.
  explicit EnumDto(EnumTable* table, const char* initial = nullptr);
  // A private table of up to six mnemonics with the values 0, 1, 2 ...
  explicit EnumDto(const char* text1, const char* text2 = nullptr, const char* text3 = nullptr,
                   const char* text4 = nullptr, const char* text5 = nullptr, const char* text6 = nullptr);
  ~EnumDto() override;

  void Parse(Driver& driver, EeInfo& info, SuffixDto* unit) override;
  int32_t GetTypeCode() const override { return kEnumType; }
  void GetTrailingError(int32_t& code, const char*& text) const override;
  void AppendSyntax(HelpBuffer& help) const override;
  EnumDto* AsEnumDto() override { return this; }
  void CheckInvariants() const override;
  // The matching mnemonic in capitals, short or long form, with the numeric
  // suffix the keyword carries.
  void FormatResponse(Driver& driver, EeInfo& info) override;
  // 0 short form, 1 long form.
  void SetResponseForm(int32_t form) override;

  // The value of the entry that matches the held keyword, -1 when none does.
  int32_t GetValue() const;
  // Selects the first entry holding value; -120 "Invalid Token Value" in
  // info when none does.
  void SetValue(int32_t value, EeInfo& info);
  // Reads text as a keyword; when no entry matches, the keyword is cleared
  // and info holds -141 "Invalid Enumeration".
  void SetText(const char* text, EeInfo& info);
  const Keyword& GetKeyword() const { return keyword_; }
  const EnumTable& GetTable() const { return *table_; }

 private:
  // The index of the entry matching the keyword, or -1.
  int32_t MatchingEntry() const;

  Keyword keyword_;
  EnumTable* table_;
  int32_t responseForm_ = kLongForm;
};

}  // namespace vond
