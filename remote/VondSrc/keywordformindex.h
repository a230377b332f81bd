#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vond {

class KeywordDef;

// The children of one parse-tree node by the texts a typed keyword can
// match them with: the long and the short form of each child's mnemonic and
// of its alternatives. A lookup gives the positions of the children with
// that form; a typed keyword can match no other child, so checking only
// those, in order, finds the same first match as checking all of them.
class KeywordFormIndex {
 public:
  // Records the forms of the definition of the child at position. Children
  // are added in ascending positions.
  void Add(const KeywordDef& definition, int position);
  // The positions of the children one of whose forms is text, ascending;
  // empty when there are none.
  std::span<const int> Positions(std::string_view text) const;

 private:
  void AddForm(std::string_view form, int position);

  struct FormHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, std::vector<int>, FormHash, std::equal_to<>> positions_;
};

}  // namespace vond
