#include "headerdef.h"

#include "assertfailed.h"
#include "pterror.h"
#include "utils.h"

namespace vond {

void HeaderDef::Clear() {
  keywords_.clear();
  common_ = 0;
}

void HeaderDef::Parse(const char* pattern, PtError& error) {
  VOND_ASSERT(pattern != nullptr);
  StringCursor cursor(pattern);
  Parse(cursor, error);
}

void HeaderDef::Parse(StringCursor& cursor, PtError& error) {
  Clear();
  error.Clear();
  if (cursor.AtEnd()) return;
  if (cursor.Peek() == '*') {
    common_ = 1;
    auto keyword = std::make_unique<KeywordDef>();
    keyword->Parse(cursor, error);
    if (error.IsError()) return;
    VOND_ASSERT(cursor.AtEnd());
    keywords_.push_back(std::move(keyword));
    return;
  }
  while (!cursor.AtEnd()) {
    std::unique_ptr<KeywordDef> keyword;
    if (cursor.Peek() == '(') {
      keyword = std::make_unique<AliasKeywordDef>();
    } else {
      keyword = std::make_unique<KeywordDef>();
    }
    keyword->Parse(cursor, error);
    if (error.IsError()) return;
    if (keyword->Text()[0] == '*') {
      error.SetCode(PtError::kIllegalKeywordDefinition);
      return;
    }
    if (Count() == kMaxKeywords) {
      error.SetCode(PtError::kTooManyKeywords);
      return;
    }
    keywords_.push_back(std::move(keyword));
  }
  error.Clear();
}

const KeywordDef& HeaderDef::Keyword(int i) const {
  VOND_ASSERT(i >= 0 && i < Count());
  return *keywords_[static_cast<std::size_t>(i)];
}

bool HeaderDef::AllOptionalFrom(int level) const {
  VOND_ASSERT(level >= 0 && level <= Count());
  for (int i = level; i < Count(); ++i) {
    if (!Keyword(i).IsOptional()) return false;
  }
  return true;
}

int HeaderDef::CountMandatory() const {
  int count = 0;
  for (const auto& keyword : keywords_) count += keyword->IsOptional() ? 0 : 1;
  return count;
}

void HeaderDef::CheckInvariants() const {
  VOND_ASSERT(Count() <= kMaxKeywords);
  VOND_ASSERT(common_ == 0 || common_ == 1);
  for (const auto& keyword : keywords_) {
    VOND_ASSERT(keyword != nullptr);
    keyword->CheckInvariants();
  }
}

}  // namespace vond
