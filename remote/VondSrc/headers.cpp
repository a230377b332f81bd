#include "headers.h"

#include <cstring>

#include "assertfailed.h"
#include "driver.h"
#include "eeinfo.h"
#include "headercharclass.h"
#include "keyworddef.h"
#include "utils.h"

namespace vond {
namespace {

constexpr int32_t kHeaderError = -110;
constexpr int32_t kMnemonicTooLong = -112;

constexpr char kIllegalLeadingCharacter[] = "Illegal leading character";
constexpr char kHeaderTooLong[] = "Command header too long";
constexpr char kIllegalCharacterInHeader[] = "Illegal character in header";
constexpr char kIllegalTrailingColon[] = "Illegal trailing colon on header";
constexpr char kTooManyKeywords[] = "Too many keywords in header";
constexpr char kColonsInCommonCommand[] = "Colons are not allowed in common commands";

bool IsHeaderStart(const DriverMsg& message) {
  return message.IsChar() && (IsLetterChar(message.GetChar()) || message.IsChar(':') || message.IsChar('*'));
}

// A keyword that starts with a digit or "_" is an illegal character of the
// header as a whole.
void MapKeywordError(EeInfo& result) {
  const char* detail = result.GetDetail();
  if (detail != nullptr && std::strcmp(detail, kIllegalLeadingCharacterInKeyword) == 0) {
    result.SetError(kHeaderError, kIllegalCharacterInHeader);
  }
}

}  // namespace

void CanonicalHead::Scan(Driver& driver, EeInfo& result) {
  char text[kHeaderBufferSize];
  const int length = ReadText(driver, text, result);
  if (length >= 0) ParseText(text, length, result);
}

int CanonicalHead::ReadText(Driver& driver, char (&text)[kHeaderBufferSize], EeInfo& result) {
  Clear();
  if (!IsHeaderStart(driver.Current())) {
    result.SetError(kHeaderError, kIllegalLeadingCharacter);
    return -1;
  }
  // Read into the text itself, then taken to 7 bits in place.
  const int length = driver.ReadBlock(reinterpret_cast<uint8_t*>(text), kHeaderBufferSize, HeaderCharClass.data(),
                                      kHeaderCharMask, false, true);
  if (length >= kHeaderBufferSize) {
    result.SetError(kMnemonicTooLong, kHeaderTooLong);
    return -1;
  }
  for (int i = 0; i < length; ++i) text[i] = static_cast<char>(text[i] & 0x7F);

  if (driver.ConsumeEvent(result)) return -1;
  const DriverMsg& next = driver.Current();
  if (!IsEndOfHeader(next)) {
    result.SetError(kHeaderError, kIllegalCharacterInHeader);
    return -1;
  }
  return length;
}

void CanonicalHead::ParseText(const char* text, int length, EeInfo& result) {
  Clear();
  enum class State { kStart, kColon, kKeyword, kCommon, kQuery, kDone };
  StringCursor cursor(text, length);
  State state = State::kStart;
  for (;;) {
    switch (state) {
      case State::kStart:
        if (!cursor.AtEnd() && cursor.Peek() == ':') {
          rooted_ = 1;
          state = State::kColon;
        } else if (!cursor.AtEnd() && cursor.Peek() == '*') {
          state = State::kCommon;
        } else {
          state = State::kKeyword;
        }
        break;
      case State::kColon:
        cursor.Next();
        if (cursor.AtEnd()) {
          result.SetError(kHeaderError, kIllegalTrailingColon);
          return;
        }
        state = State::kKeyword;
        break;
      case State::kKeyword:
        if (count_ == kMaxKeywords) {
          result.SetError(kHeaderError, kTooManyKeywords);
          return;
        }
        keywords_[count_].Scan(cursor, result);
        if (!result.IsOk()) {
          MapKeywordError(result);
          return;
        }
        ++count_;
        if (cursor.AtEnd()) {
          state = State::kDone;
        } else {
          state = cursor.Peek() == ':' ? State::kColon : State::kQuery;
        }
        break;
      case State::kCommon:
        common_ = 1;
        keywords_[0].Scan(cursor, result);
        if (!result.IsOk()) return;
        count_ = 1;
        if (cursor.AtEnd()) {
          state = State::kDone;
        } else if (cursor.Peek() == '?') {
          state = State::kQuery;
        } else {
          result.SetError(kHeaderError, kColonsInCommonCommand);
          return;
        }
        break;
      case State::kQuery:
        cursor.Next();
        query_ = 1;
        if (!cursor.AtEnd()) {
          result.SetError(kHeaderError, kIllegalCharacterInHeader);
          return;
        }
        state = State::kDone;
        break;
      case State::kDone:
        result.Reset();
        return;
    }
  }
}

void CanonicalHead::Clear() {
  rooted_ = 0;
  query_ = 0;
  common_ = 0;
  count_ = 0;
}

Keyword& CanonicalHead::GetKeyword(int i) {
  VOND_ASSERT(i >= 0 && i < count_);
  return keywords_[i];
}

const Keyword& CanonicalHead::GetKeyword(int i) const {
  VOND_ASSERT(i >= 0 && i < count_);
  return keywords_[i];
}

void CanonicalHead::CopyFrom(const CanonicalHead& other) {
  rooted_ = other.rooted_;
  query_ = other.query_;
  common_ = other.common_;
  count_ = other.count_;
  for (int i = 0; i < count_; ++i) keywords_[i] = other.keywords_[i];
}

void CanonicalHead::AppendRelative(const CanonicalHead& typed, EeInfo& result) {
  result.Reset();
  if (typed.IsEmpty()) return;
  if (count_ <= 1) {
    CopyFrom(typed);
    return;
  }
  const int kept = count_ - 1;
  if (kept + typed.count_ > kMaxKeywords) {
    result.SetError(kHeaderError, kTooManyKeywords);
    return;
  }
  for (int i = 0; i < typed.count_; ++i) keywords_[kept + i] = typed.keywords_[i];
  count_ = kept + typed.count_;
  rooted_ = 1;
  query_ = typed.query_;
  common_ = typed.common_;
}

bool CanonicalHead::HasTypedSuffix() const {
  for (int i = 0; i < count_; ++i) {
    if (keywords_[i].IsSuffixTyped()) return true;
  }
  return false;
}

void CanonicalHead::ResetSuffixes() {
  for (int i = 0; i < count_; ++i) keywords_[i].ResetSuffix();
}

void CanonicalHead::AddKeyword(const KeywordDef& definition) {
  VOND_ASSERT(count_ < kMaxKeywords);
  keywords_[count_++].SetFromDefinition(definition, 1, false);
}

void CanonicalHead::Append(const Keyword& keyword) {
  VOND_ASSERT(count_ < kMaxKeywords);
  keywords_[count_++] = keyword;
}

char* CanonicalHead::Format(char* buffer, int size) const {
  VOND_ASSERT(buffer != nullptr && size > 0);
  int used = 0;
  for (int i = 0; i < count_; ++i) {
    char keyword[Keyword::kMaxLength + 1];
    if (keywords_[i].Format(keyword, sizeof keyword) == nullptr) return nullptr;
    const int length = static_cast<int>(std::strlen(keyword));
    if (used + 1 + length > size - 1) return nullptr;
    buffer[used++] = ':';
    std::memcpy(buffer + used, keyword, static_cast<std::size_t>(length));
    used += length;
  }
  buffer[used] = '\0';
  return buffer;
}

void CanonicalHead::Write(Driver& driver) const {
  for (int i = 0; i < count_; ++i) {
    if (i > 0 || rooted_ != 0) driver.PutChar(':');
    char keyword[40];
    keywords_[i].Format(keyword, sizeof keyword);
    driver.Write(keyword, static_cast<int>(std::strlen(keyword)));
  }
}

bool CanonicalHead::IsEndOfHeader(const DriverMsg& message) { return Keyword::IsEndOfKeyword(message); }

void CanonicalHead::CheckInvariants() const {
  VOND_ASSERT(count_ >= 0 && count_ <= kMaxKeywords);
  VOND_ASSERT(rooted_ == 0 || rooted_ == 1);
  VOND_ASSERT(query_ == 0 || query_ == 1);
  VOND_ASSERT(common_ == 0 || common_ == 1);
  for (int i = 0; i < count_; ++i) keywords_[i].CheckInvariants();
}

}  // namespace vond
