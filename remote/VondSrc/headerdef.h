#pragma once

#include <memory>
#include <vector>

#include "keyworddef.h"

namespace vond {

class PtError;
class StringCursor;

// A parsed header pattern such as "[:SENSe]:FREQuency:CENTer" or "*IDN":
// its keyword definitions in pattern order (at most 13) and whether it is a
// common command.
class HeaderDef {
 public:
  static constexpr int kMaxKeywords = 13;

  HeaderDef() = default;
  HeaderDef(const HeaderDef&) = delete;
  HeaderDef& operator=(const HeaderDef&) = delete;

  // On success the error is cleared and the definition holds the pattern's
  // keywords (none for an empty pattern); on failure the error holds code 5
  // (illegal keyword) or 6 (too many keywords) and the definition is
  // incomplete. Text after a common keyword is a programming error.
  void Parse(const char* pattern, PtError& error);
  void Parse(StringCursor& cursor, PtError& error);

  int Count() const { return static_cast<int>(keywords_.size()); }
  bool IsCommon() const { return common_ != 0; }
  // The keyword definition at level i, below the count.
  const KeywordDef& Keyword(int i) const;
  // Level equals the count, or every keyword from level on is optional.
  bool AllOptionalFrom(int level) const;
  int CountMandatory() const;

  void CheckInvariants() const;
  // No keywords, not common.
  void Clear();

 private:
  std::vector<std::unique_ptr<KeywordDef>> keywords_;
  int common_ = 0;
};

}  // namespace vond
