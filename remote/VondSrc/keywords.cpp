#include "keywords.h"

#include <cstdio>
#include <cstring>

#include "assertfailed.h"
#include "capitalword.h"
#include "driver.h"
#include "eeinfo.h"
#include "headercharclass.h"
#include "keyworddef.h"
#include "utils.h"

namespace vond {
namespace {

constexpr int32_t kSyntaxError = -102;
constexpr int32_t kDataTypeError = -104;
constexpr int32_t kMnemonicTooLong = -112;
constexpr int32_t kCharacterDataTooLong = -144;

constexpr char kIllegalHeader[] = "Illegal header";
constexpr char kIllegalCharacterInKeyword[] = "Illegal character in keyword";
constexpr char kKeywordTooLong[] = "Keyword exceeds 12 characters";
constexpr char kSuffixTooLong[] = "Suffix too long";
constexpr char kUnrecognizedCharacterData[] = "Unrecognized character data";
constexpr char kExceeds12Characters[] = "Exceeds 12 characters";

}  // namespace

void Keyword::Scan(StringCursor& cursor, EeInfo& result) {
  if (cursor.AtEnd() || cursor.Peek() == ':') {
    result.SetError(kSyntaxError, kIllegalHeader);
    return;
  }
  if (!IsLetterChar(cursor.Peek()) && cursor.Peek() != '*') {
    result.SetError(kSyntaxError, kIllegalLeadingCharacterInKeyword);
    return;
  }
  char token[kMaxLength];
  int length = 0;
  while (!cursor.AtEnd() && cursor.Peek() != ':' && cursor.Peek() != '?') {
    const char c = cursor.Peek();
    if (!IsCharacterDataChar(c) && c != '*') {
      result.SetError(kSyntaxError, kIllegalCharacterInKeyword);
      return;
    }
    if (length == kMaxLength) {
      result.SetError(kMnemonicTooLong, kKeywordTooLong);
      return;
    }
    token[length++] = cursor.Next();
  }
  SetText(token, length, result);
}

void Keyword::SetText(const char* text, int length, EeInfo& result) {
  VOND_ASSERT(length >= 0 && (text != nullptr || length == 0));
  mnemonic_[0] = '\0';
  ResetSuffix();
  int mnemonicLength = length;
  while (mnemonicLength > 0 && IsDigitChar(text[mnemonicLength - 1])) --mnemonicLength;
  const int digits = length - mnemonicLength;
  if (digits > kMaxSuffixDigits) {
    result.SetError(kMnemonicTooLong, kSuffixTooLong);
    return;
  }
  if (mnemonicLength > kMaxLength) {
    result.SetError(kMnemonicTooLong, kKeywordTooLong);
    return;
  }
  if (digits > 0) {
    int value = 0;
    for (int i = mnemonicLength; i < length; ++i) value = value * 10 + ((text[i] & 0x7F) - '0');
    suffix_ = value;  // a typed suffix 0 stays 0
    typed_ = 1;
  }
  SetMnemonic(text, mnemonicLength);
  if (digits > 0 && length <= kMaxLength) {
    for (int i = 0; i < length; ++i) literal_[i] = ToCapitalChar(text[i]);
    literal_[length] = '\0';
  }
  definition_ = 0;
  result.Reset();
}

void Keyword::ScanCharacterData(Driver& driver, EeInfo& result) {
  driver.SkipWhite();
  if (driver.ConsumeEvent(result)) return;
  const DriverMsg& first = driver.Current();
  if (!first.IsChar() || !IsLetterChar(first.GetChar())) {
    result.SetMismatch(kDataTypeError, kUnrecognizedCharacterData);
    return;
  }
  char text[kMaxLength];
  int length = 0;
  const bool fits = ReadCapitalWord(driver, text, kMaxLength, length, IsCharacterDataChar);
  if (driver.ConsumeEvent(result)) return;
  if (!fits) {
    result.SetError(kCharacterDataTooLong, kExceeds12Characters);
    return;
  }
  SetText(text, length, result);
}

char* Keyword::Format(char* buffer, int size) const {
  VOND_ASSERT(buffer != nullptr);
  char text[40];
  const int length = typed_ != 0 ? std::snprintf(text, sizeof text, "%s%d", mnemonic_, suffix_)
                                 : std::snprintf(text, sizeof text, "%s", mnemonic_);
  if (length < 0 || length > size - 1) return nullptr;
  std::memcpy(buffer, text, static_cast<std::size_t>(length) + 1);
  return buffer;
}

bool Keyword::Equals(const Keyword& other) const {
  if (std::strcmp(mnemonic_, other.mnemonic_) != 0) return false;
  if (typed_ != other.typed_) return false;
  return typed_ == 0 || suffix_ == other.suffix_;
}

void Keyword::SetFromDefinition(const KeywordDef& definition, int suffix, bool longForm) {
  const char* text = definition.Text();
  SetMnemonic(text, longForm ? static_cast<int>(std::strlen(text)) : definition.ShortLength());
  ResetSuffix();
  if (definition.TakesSuffix() || suffix > 1) SetSuffix(suffix);
  definition_ = 1;
}

void Keyword::SetFrom(const Keyword& typed, const KeywordDef& definition, bool longForm) {
  const char* text = definition.Text();
  SetMnemonic(text, longForm ? static_cast<int>(std::strlen(text)) : definition.ShortLength());
  suffix_ = typed.suffix_;
  typed_ = typed.typed_;
  definition_ = typed.definition_;
}

void Keyword::ResetSuffix() {
  suffix_ = 1;
  typed_ = 0;
  literal_[0] = '\0';
}

void Keyword::SetSuffix(int n) {
  literal_[0] = '\0';
  suffix_ = n;
  typed_ = n >= 1 ? 1 : 0;
}

bool Keyword::IsEndOfKeyword(const DriverMsg& message) {
  return message.IsTerminatorOrStreamEnd() || message.IsChar(';') || message.IsWhite();
}

void Keyword::CheckInvariants() const {
  VOND_ASSERT(typed_ == 0 || typed_ == 1);
  VOND_ASSERT(definition_ == 0 || definition_ == 1);
  VOND_ASSERT(strnlen(mnemonic_, sizeof mnemonic_) <= static_cast<std::size_t>(kMaxLength));
}

void Keyword::SetMnemonic(const char* text, int length) {
  VOND_ASSERT(length >= 0 && length <= kMaxLength);
  for (int i = 0; i < length; ++i) mnemonic_[i] = ToCapitalChar(text[i]);
  mnemonic_[length] = '\0';
}

}  // namespace vond
