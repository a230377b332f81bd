/*
 * Reads, selects and writes an enumeration value. The object stores only a keyword, and each query
 * looks up the matching table entry afresh, so the value cannot drift from the keyword. Parse and
 * SetText clear a keyword that matches nothing. The table is reference-counted and may be shared
 * between objects; the destructor gives up this object's reference.
 */
#include "enumdto.h"

#include <cstring>
#include <string>

#include "assertfailed.h"
#include "driver.h"
#include "enumtable.h"
#include "helpbuffer.h"

namespace vond {
namespace {

constexpr int32_t kInvalidEnumeration = -141;

}  // namespace

EnumDto::EnumDto(EnumTable* table, const char* initial) : table_(table) {
  VOND_ASSERT(table != nullptr);
  table->CheckInvariants();
  table->AddReference();
  if (initial != nullptr) {
    EeInfo info;
    SetText(initial, info);
    VOND_ASSERT(info.IsOk());
  }
}

EnumDto::EnumDto(const char* text1, const char* text2, const char* text3, const char* text4, const char* text5,
                 const char* text6) {
  VOND_ASSERT(text1 != nullptr);
  // Omitted texts are null, and the table stops reading at the first null. Two texts therefore
  // give two entries with the values 0 and 1.
  const EnumEntry entries[] = {{text1, 0}, {text2, 1}, {text3, 2}, {text4, 3}, {text5, 4}, {text6, 5}};
  table_ = new EnumTable(entries);
}

EnumDto::~EnumDto() { table_->RemoveReference(); }

void EnumDto::Parse(Driver& driver, EeInfo& info, SuffixDto* unit) {
  VOND_ASSERT(unit == nullptr);
  keyword_.ScanCharacterData(driver, info);
  // A scan failure keeps the scanner's own error and severity; only a well-read but unknown
  // mnemonic becomes -141 here.
  if (!info.IsOk()) return;
  if (MatchingEntry() < 0) {
    keyword_ = Keyword();
    info.SetError(kInvalidEnumeration, "Invalid enumeration");
  }
}

int32_t EnumDto::MatchingEntry() const { return table_->Find(keyword_, 0); }

int32_t EnumDto::GetValue() const {
  const int32_t index = MatchingEntry();
  return index < 0 ? EnumTable::kNoValue : table_->Value(index);
}

void EnumDto::SetValue(int32_t value, EeInfo& info) {
  const int32_t index = table_->FindValue(value);
  if (index < 0) {
    // The held keyword is left as it was, unlike in SetText, which clears it on failure.
    info.SetError(-120, "Invalid Token Value");
    return;
  }
  keyword_.SetFromDefinition(table_->Definition(index), 1, true);
  keyword_.ResetSuffix();
  info.Reset();
}

void EnumDto::SetText(const char* text, EeInfo& info) {
  VOND_ASSERT(text != nullptr);
  keyword_.SetText(text, static_cast<int>(std::strlen(text)), info);
  // Text that cannot be read as a keyword and text that matches no entry end alike: the error from
  // the keyword is replaced by -141.
  if (info.IsOk() && MatchingEntry() >= 0) return;
  keyword_ = Keyword();
  info.SetError(kInvalidEnumeration, "Invalid Enumeration");
}

void EnumDto::SetResponseForm(int32_t form) {
  VOND_ASSERT(form == kShortForm || form == kLongForm);
  responseForm_ = form;
}

void EnumDto::GetTrailingError(int32_t& code, const char*& text) const {
  code = -141;
  text = "Unexpected input following character data";
}

void EnumDto::AppendSyntax(HelpBuffer& help) const { table_->AppendSyntax(help); }

void EnumDto::CheckInvariants() const {
  CheckBaseInvariants();
  VOND_ASSERT(GetTypeCode() == kEnumType);
  VOND_ASSERT(table_ != nullptr);
  table_->CheckInvariants();
  keyword_.CheckInvariants();
  VOND_ASSERT(responseForm_ == kShortForm || responseForm_ == kLongForm);
}

void EnumDto::FormatResponse(Driver& driver, EeInfo& info) {
  const int32_t index = MatchingEntry();
  // A response needs a held keyword that matches, so a value must have been parsed or set
  // successfully before.
  VOND_ASSERT(index >= 0);
  const KeywordDef& definition = table_->Definition(index);
  std::string text = definition.Text();
  if (responseForm_ == kShortForm) {
    // Cuts the full mnemonic to its short form: the text VOLTAGE with short length 4 becomes VOLT.
    text.resize(static_cast<std::size_t>(definition.ShortLength()));
  } else if (definition.HasExplicitSuffix()) {
    text += std::to_string(definition.SuffixLimit());
  }
  if (keyword_.IsSuffixTyped()) text += std::to_string(keyword_.Suffix());
  driver.Write(text.data(), static_cast<int>(text.size()));
  // The text has been passed to the driver, so the object need not wait for the response to leave;
  // DtoQueue::Push releases a value that is not busy at once.
  ClearBusy();
  info.Reset();
}

}  // namespace vond
