#include "keyworddef.h"

#include <cstring>

#include "assertfailed.h"
#include "keywords.h"

namespace vond {

void KeywordDef::Assign(const char* longText, int shortLength, bool optional, int suffixLimit,
                        bool explicitSuffix, bool anySuffix) {
  VOND_ASSERT(longText != nullptr);
  const int length = static_cast<int>(strnlen(longText, kMaxLength + 1));
  VOND_ASSERT(length <= kMaxLength);
  VOND_ASSERT(shortLength >= 0 && shortLength <= length);
  for (int i = 0; i < length; ++i) {
    const char c = longText[i];
    text_[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  text_[length] = '\0';
  shortLength_ = shortLength;
  optional_ = optional ? 1 : 0;
  suffixLimit_ = suffixLimit;
  explicitSuffix_ = explicitSuffix ? 1 : 0;
  anySuffix_ = anySuffix ? 1 : 0;
}

bool KeywordDef::Matches(const Keyword& typed) const {
  if (text_[0] == '\0') return false;
  if (typed.IsSuffixTyped() && anySuffix_ == 0) {
    if (typed.Suffix() < 1 || typed.Suffix() > suffixLimit_) return false;
  }
  const char* mnemonic = typed.Mnemonic();
  const std::size_t typedLength = std::strlen(mnemonic);
  if (std::strcmp(mnemonic, text_) == 0) return true;
  return typedLength > 0 && typedLength == static_cast<std::size_t>(shortLength_) &&
         std::strncmp(mnemonic, text_, static_cast<std::size_t>(shortLength_)) == 0;
}

}  // namespace vond
