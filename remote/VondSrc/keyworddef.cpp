#include "keyworddef.h"

#include <cstring>

#include "assertfailed.h"
#include "headercharclass.h"
#include "keywords.h"
#include "utils.h"

namespace vond {
namespace {

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsSmall(char c) { return c >= 'a' && c <= 'z'; }
bool IsDecimal(char c) { return c >= '0' && c <= '9'; }
bool EndsMnemonic(char c) { return c != '\0' && std::strchr(":][|)(", c) != nullptr; }

}  // namespace

bool KeywordDef::ParseBare(StringCursor& cursor) {
  Clear();
  enum class State { kStart, kUpper, kLower, kDigitsA, kDigitsB, kQuery, kEnd };
  char buffer[kMaxLength + 1] = {};
  // Short length S, long length L and total T (letters and digits so far).
  // In Upper S = L = T, in Lower and DigitsB L is the long form's end.
  int shortLength = 0;
  int longLength = 0;
  int total = 0;
  bool anySuffix = false;
  State state = State::kStart;
  while (!cursor.AtEnd()) {
    const char c = cursor.Peek();
    if (state == State::kStart) {
      if (!IsCapital(c) && c != '*') return false;
      state = State::kUpper;
    } else if (state == State::kUpper) {
      if (IsCapital(c) || c == '_' || (c == '*' && total == 0)) {
        if (shortLength == kMaxLength) return false;
        buffer[total] = cursor.Next();
        shortLength = longLength = ++total;
      } else if (IsSmall(c)) {
        state = State::kLower;
      } else if (IsDecimal(c)) {
        state = State::kDigitsA;
      } else {
        state = c == '?' ? State::kQuery : State::kEnd;
      }
    } else if (state == State::kLower) {
      if (IsSmall(c) || c == '_') {
        if (longLength == kMaxLength) return false;
        buffer[total] = ToCapitalChar(cursor.Next());
        longLength = ++total;
      } else if (IsCapital(c)) {
        return false;
      } else if (IsDecimal(c)) {
        state = State::kDigitsB;
      } else {
        state = c == '?' ? State::kQuery : State::kEnd;
      }
    } else if (state == State::kDigitsA || state == State::kDigitsB) {
      const bool afterCapitals = state == State::kDigitsA;
      if (IsDecimal(c)) {
        if (total == kMaxLength) return false;
        buffer[total++] = cursor.Next();
      } else if (afterCapitals && (IsCapital(c) || c == '_')) {
        shortLength = longLength = total;  // the digits belong to the short form
        state = State::kUpper;
      } else if (afterCapitals && IsSmall(c)) {
        shortLength = longLength = total;
        state = State::kLower;
      } else if (!afterCapitals && (IsSmall(c) || c == '_')) {
        longLength = total;  // the digits belong to the long form
        state = State::kLower;
      } else if (c == '?' || IsCapital(c)) {
        return false;
      } else {
        state = State::kEnd;
      }
    } else if (state == State::kQuery) {
      cursor.Next();
      anySuffix = true;
      state = State::kEnd;
    } else {
      if (!EndsMnemonic(c)) return false;
      break;
    }
  }
  if (state == State::kStart) return false;
  int limit = 0;
  for (int i = longLength; i < total; ++i) limit = limit * 10 + (buffer[i] - '0');
  buffer[longLength] = '\0';
  const bool explicitSuffix = limit != 0;
  Assign(buffer, shortLength, false, explicitSuffix ? limit : 1, explicitSuffix, anySuffix);
  return true;
}

void KeywordDef::Clear() { *this = KeywordDef(); }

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
