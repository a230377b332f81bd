#include "keywordformindex.h"

#include "keyworddef.h"

namespace vond {

void KeywordFormIndex::AddForm(std::string_view form, int position) {
  if (form.empty()) return;  // an empty form matches nothing
  auto found = positions_.find(form);
  if (found == positions_.end()) found = positions_.emplace(std::string(form), std::vector<int>{}).first;
  std::vector<int>& positions = found->second;
  // A child whose long and short forms are the same text is listed once.
  if (positions.empty() || positions.back() != position) positions.push_back(position);
}

void KeywordFormIndex::Add(const KeywordDef& definition, int position) {
  auto addForms = [&](const KeywordDef& mnemonic) {
    const std::string_view text = mnemonic.Text();
    AddForm(text, position);
    const auto shortLength = static_cast<std::size_t>(mnemonic.ShortLength());
    if (shortLength < text.size()) AddForm(text.substr(0, shortLength), position);
  };
  addForms(definition);
  if (const AliasKeywordDef* alias = definition.AsAlias()) {
    for (int i = 0; i < alias->AlternativeCount(); ++i) addForms(alias->Alternative(i));
  }
}

std::span<const int> KeywordFormIndex::Positions(std::string_view text) const {
  const auto found = positions_.find(text);
  if (found == positions_.end()) return {};
  return found->second;
}

}  // namespace vond
