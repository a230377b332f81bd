#include "keyworddef.h"

#include <cstring>

#include "assertfailed.h"
#include "headercharclass.h"
#include "helpbuffer.h"
#include "keywords.h"
#include "pterror.h"
#include "utils.h"

namespace vond {
namespace {

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsSmall(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char ToLower(char c) { return IsCapital(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// Characters that may follow a mnemonic in a pattern.
bool EndsMnemonic(char c) { return std::strchr(":][|)(", c) != nullptr && c != '\0'; }

// The largest suffix limit a pattern may write; larger values are refused.
constexpr long long kMaxSuffixLimit = 0x7FFFFFFF;

}  // namespace

void KeywordDef::Assign(const char* longText, int shortLength, bool optional, int suffixLimit,
                        bool explicitSuffix, bool anySuffix) {
  VOND_ASSERT(longText != nullptr);
  const int length = static_cast<int>(strnlen(longText, kMaxLength + 1));
  VOND_ASSERT(length <= kMaxLength);
  VOND_ASSERT(shortLength >= 0 && shortLength <= length);
  for (int i = 0; i < length; ++i) text_[i] = ToCapitalChar(longText[i]);
  text_[length] = '\0';
  shortLength_ = shortLength;
  optional_ = optional ? 1 : 0;
  suffixLimit_ = suffixLimit;
  explicitSuffix_ = explicitSuffix ? 1 : 0;
  anySuffix_ = anySuffix ? 1 : 0;
}

void KeywordDef::Clear() {
  optional_ = 0;
  explicitSuffix_ = 0;
  text_[0] = '\0';
  shortLength_ = 0;
  suffixLimit_ = 1;
  anySuffix_ = 0;
}

void KeywordDef::CopyFrom(const KeywordDef& other) {
  optional_ = other.optional_;
  explicitSuffix_ = other.explicitSuffix_;
  std::memcpy(text_, other.text_, sizeof text_);
  shortLength_ = other.shortLength_;
  suffixLimit_ = other.suffixLimit_;
  anySuffix_ = other.anySuffix_;
}

void KeywordDef::Parse(StringCursor& cursor, PtError& error) {
  Clear();
  error.SetCode(PtError::kIllegalKeywordDefinition);
  if (cursor.AtEnd()) return;
  const char first = cursor.Next();
  if (first == '*') {
    cursor.Back();
  } else if (first == '[') {
    if (cursor.AtEnd() || cursor.Next() != ':') return;
    optional_ = 1;
  } else if (first != ':') {
    return;
  }
  ParseMnemonic(cursor, error, true);
  if (error.IsError() || optional_ == 0) return;
  if (cursor.AtEnd() || cursor.Next() != ']') error.SetCode(PtError::kIllegalKeywordDefinition);
}

void KeywordDef::ParseBare(StringCursor& cursor, PtError& error) {
  Clear();
  ParseMnemonic(cursor, error, false);
}

bool KeywordDef::ParseBare(StringCursor& cursor) {
  PtError error;
  ParseBare(cursor, error);
  return !error.IsError();
}

// A state machine over the mnemonic: capitals form the short form, small
// letters extend it to the long form, digits between letters belong to the
// form they stand in, trailing digits are the suffix limit and a trailing "?"
// accepts any suffix. It looks at the next character and consumes only what
// it takes.
void KeywordDef::ParseMnemonic(StringCursor& cursor, PtError& error, bool allowStar) {
  enum class State { kStart, kUpper, kLower, kDigitsA, kDigitsB, kQuery, kEnd, kStop };
  error.SetCode(PtError::kIllegalKeywordDefinition);
  char buffer[kMaxLength] = {};
  int s = 0;  // short length
  int l = 0;  // long length
  int t = 0;  // letters and digits so far
  int any = 0;
  const auto take = [&](int position, char c) {
    cursor.Next();
    buffer[position] = ToCapitalChar(c);
  };
  State state = State::kStart;
  while (state != State::kStop) {
    if (cursor.AtEnd()) {
      if (state == State::kStart) return;
      state = State::kStop;
      continue;
    }
    const char c = cursor.Peek();
    switch (state) {
      case State::kStart:
        if (!IsCapital(c) && !(allowStar && c == '*')) return;
        state = State::kUpper;
        break;
      case State::kUpper:
        if (IsCapital(c) || c == '_' || (c == '*' && t == 0)) {
          if (s == kMaxLength) return;
          take(s, c);
          ++s, ++l, ++t;
        } else if (IsSmall(c)) {
          state = State::kLower;
        } else if (IsDigit(c)) {
          state = State::kDigitsA;
        } else if (c == '?') {
          state = State::kQuery;
        } else {
          state = State::kEnd;
        }
        break;
      case State::kLower:
        if (IsSmall(c) || c == '_') {
          if (l == kMaxLength) return;
          take(l, c);
          ++l, ++t;
        } else if (IsCapital(c)) {
          return;
        } else if (IsDigit(c)) {
          state = State::kDigitsB;
        } else if (c == '?') {
          state = State::kQuery;
        } else {
          state = State::kEnd;
        }
        break;
      case State::kDigitsA:
        if (IsDigit(c)) {
          if (t == kMaxLength) return;
          take(t, c);
          ++t;
        } else if (IsCapital(c) || c == '_') {
          s = l = t;
          state = State::kUpper;
        } else if (IsSmall(c)) {
          s = l = t;
          state = State::kLower;
        } else if (c == '?') {
          return;
        } else {
          state = State::kEnd;
        }
        break;
      case State::kDigitsB:
        if (IsDigit(c)) {
          if (t == kMaxLength) return;
          take(t, c);
          ++t;
        } else if (IsSmall(c) || c == '_') {
          l = t;
          state = State::kLower;
        } else if (IsCapital(c) || c == '?') {
          return;
        } else {
          state = State::kEnd;
        }
        break;
      case State::kQuery:
        cursor.Next();
        any = 1;
        state = State::kEnd;
        break;
      case State::kEnd:
        if (!EndsMnemonic(c)) return;
        state = State::kStop;
        break;
      case State::kStop:
        break;
    }
  }

  long long limit = 0;
  for (int i = l; i < t; ++i) {
    limit = limit * 10 + (buffer[i] - '0');
    if (limit > kMaxSuffixLimit) return;
  }
  std::memcpy(text_, buffer, static_cast<std::size_t>(l));
  text_[l] = '\0';
  shortLength_ = s;
  explicitSuffix_ = limit > 0 ? 1 : 0;
  suffixLimit_ = limit > 0 ? static_cast<int>(limit) : 1;
  anySuffix_ = any;
  error.Clear();
}

bool KeywordDef::IsLongOrShortForm(const char* text) const {
  // Both forms begin with the first character; most keywords of a node's
  // children already differ there.
  if (text_[0] == '\0' || text[0] != text_[0]) return false;
  if (std::strcmp(text, text_) == 0) return true;
  return std::strlen(text) == static_cast<std::size_t>(shortLength_) &&
         std::strncmp(text, text_, static_cast<std::size_t>(shortLength_)) == 0;
}

bool KeywordDef::MatchesLiterally(const Keyword& typed) const {
  return typed.Literal()[0] != '\0' && IsLongOrShortForm(typed.Literal());
}

bool KeywordDef::Matches(const Keyword& typed) const {
  if (MatchesLiterally(typed)) return true;
  if (typed.IsSuffixTyped() && anySuffix_ == 0) {
    if (typed.Suffix() < 1 || typed.Suffix() > suffixLimit_) return false;
  }
  return IsLongOrShortForm(typed.Mnemonic());
}

bool KeywordDef::SameMnemonic(const KeywordDef& other) const {
  return optional_ == other.optional_ && anySuffix_ == other.anySuffix_ &&
         suffixLimit_ == other.suffixLimit_ && shortLength_ == other.shortLength_ &&
         std::strcmp(text_, other.text_) == 0;
}

bool KeywordDef::Equals(const KeywordDef& other) const { return other.IsPlain() && SameMnemonic(other); }

// Walks both texts together, each with a countdown of its short length.
bool KeywordDef::FormsOverlap(const KeywordDef& other) const {
  int countdownA = shortLength_;
  int countdownB = other.shortLength_;
  for (int i = 0;; ++i) {
    const char a = text_[i];
    const char b = other.text_[i];
    if (a == '\0' || b == '\0') {
      if (a == '\0' && b == '\0') return true;          // equal long forms
      if (a == '\0') return countdownB == 0;            // long form = other's short form
      return countdownA == 0;                           // short form = other's long form
    }
    if (a != b) return false;
    --countdownA;
    --countdownB;
    if (countdownA == 0 && countdownB == 0) return true;  // equal short forms
  }
}

bool KeywordDef::ConflictsWith(const KeywordDef& other) const {
  if (other.IsAlias()) return other.ConflictsWith(*this);
  if (Equals(other)) return false;
  return FormsOverlap(other);
}

void KeywordDef::AppendMnemonic(const Keyword& typed, HelpBuffer& buffer, bool showRange) const {
  if (text_[0] != '*') buffer.AppendChar(':');
  for (int i = 0; text_[i] != '\0'; ++i) buffer.AppendChar(i < shortLength_ ? text_[i] : ToLower(text_[i]));
  if (!TakesSuffix()) return;
  if (typed.IsSuffixTyped() && !typed.IsFromDefinition()) {
    buffer.AppendInt(typed.Suffix());
  } else if (showRange) {
    if (anySuffix_ != 0) {
      buffer.AppendText("[?]");
    } else {
      buffer.AppendChar('[');
      buffer.AppendInt(suffixLimit_);
      buffer.AppendChar(']');
    }
  } else {
    buffer.AppendText("[1]");
  }
}

void KeywordDef::AppendCanonical(const Keyword& typed, HelpBuffer& buffer, bool showRange) const {
  if (optional_ != 0) buffer.AppendChar('[');
  AppendMnemonic(typed, buffer, showRange);
  if (optional_ != 0) buffer.AppendChar(']');
}

void KeywordDef::CheckInvariants() const {
  VOND_ASSERT(optional_ == 0 || optional_ == 1);
  VOND_ASSERT(explicitSuffix_ == 0 || explicitSuffix_ == 1);
  VOND_ASSERT(anySuffix_ == 0 || anySuffix_ == 1);
  const int length = static_cast<int>(strnlen(text_, sizeof text_));
  VOND_ASSERT(length <= kMaxLength);
  VOND_ASSERT(shortLength_ >= 0 && shortLength_ <= length);
  VOND_ASSERT(suffixLimit_ >= 1);
}

void AliasKeywordDef::Clear() {
  KeywordDef::Clear();
  alternatives_.clear();
}

void AliasKeywordDef::CopyFrom(const KeywordDef& other) {
  KeywordDef::CopyFrom(other);
  const AliasKeywordDef* alias = other.AsAlias();
  if (alias != nullptr) {
    alternatives_ = alias->alternatives_;
  } else {
    alternatives_.clear();
  }
}

const KeywordDef& AliasKeywordDef::Alternative(int i) const {
  VOND_ASSERT(i >= 0 && i < AlternativeCount());
  return alternatives_[static_cast<std::size_t>(i)];
}

void AliasKeywordDef::Parse(StringCursor& cursor, PtError& error) {
  Clear();
  error.SetCode(PtError::kIllegalKeywordDefinition);
  if (cursor.AtEnd() || cursor.Next() != '(') return;
  KeywordDef::Parse(cursor, error);
  if (error.IsError()) return;
  std::vector<KeywordDef> alternatives;
  while (cursor.AtEnd() || cursor.Peek() != ')') {
    error.SetCode(PtError::kIllegalKeywordDefinition);
    const bool separated = !cursor.AtEnd() && cursor.Next() == '|' && !cursor.AtEnd() && cursor.Next() == ':';
    if (!separated || static_cast<int>(alternatives.size()) == kMaxAlternatives) {
      Clear();
      return;
    }
    KeywordDef alternative;
    alternative.ParseBare(cursor, error);
    if (error.IsError()) {
      Clear();
      return;
    }
    alternatives.push_back(alternative);
  }
  cursor.Next();
  alternatives_ = std::move(alternatives);
  error.Clear();
}

bool AliasKeywordDef::Matches(const Keyword& typed) const {
  if (KeywordDef::Matches(typed)) return true;
  for (const KeywordDef& alternative : alternatives_) {
    if (alternative.Matches(typed)) return true;
  }
  return false;
}

bool AliasKeywordDef::MatchesLiterally(const Keyword& typed) const {
  if (KeywordDef::MatchesLiterally(typed)) return true;
  for (const KeywordDef& alternative : alternatives_) {
    if (alternative.MatchesLiterally(typed)) return true;
  }
  return false;
}

bool AliasKeywordDef::Equals(const KeywordDef& other) const {
  const AliasKeywordDef* alias = other.AsAlias();
  if (alias == nullptr || !SameMnemonic(other) || alias->alternatives_.size() != alternatives_.size()) {
    return false;
  }
  for (std::size_t i = 0; i < alternatives_.size(); ++i) {
    if (!alternatives_[i].Equals(alias->alternatives_[i])) return false;
  }
  return true;
}

bool AliasKeywordDef::ConflictsWith(const KeywordDef& other) const {
  if (Equals(other)) return false;
  if (SameMnemonic(other) || FormsOverlap(other)) return true;
  for (const KeywordDef& alternative : alternatives_) {
    if (alternative.Equals(other) || alternative.ConflictsWith(other)) return true;
  }
  return false;
}

void AliasKeywordDef::AppendCanonical(const Keyword& typed, HelpBuffer& buffer, bool showRange) const {
  if (IsOptional()) buffer.AppendChar('[');
  if (typed.IsFromDefinition()) {
    AppendMnemonic(typed, buffer, showRange);
    for (const KeywordDef& alternative : alternatives_) {
      buffer.AppendText(" | ");
      alternative.AppendMnemonic(typed, buffer, showRange);
    }
  } else {
    const KeywordDef* shown = this;
    if (!KeywordDef::Matches(typed)) {
      for (const KeywordDef& alternative : alternatives_) {
        if (alternative.Matches(typed)) {
          shown = &alternative;
          break;
        }
      }
    }
    shown->AppendMnemonic(typed, buffer, showRange);
  }
  if (IsOptional()) buffer.AppendChar(']');
}

void AliasKeywordDef::CheckInvariants() const {
  KeywordDef::CheckInvariants();
  VOND_ASSERT(AlternativeCount() <= kMaxAlternatives);
  for (const KeywordDef& alternative : alternatives_) {
    VOND_ASSERT(alternative.IsPlain());
    alternative.CheckInvariants();
  }
}

}  // namespace vond
