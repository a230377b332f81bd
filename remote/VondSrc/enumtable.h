#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "keyworddef.h"

namespace vond {

class HelpBuffer;
class Keyword;

// One pair of an enumeration table: a mnemonic as declared, such as
// "INTernal" (capitals: short form; the whole text: long form; trailing
// digits: a numeric suffix), and its value.
struct EnumEntry {
  const char* mnemonic;
  int32_t value;
};

// The mnemonics of one enumeration with their values, in the given order.
// A table is shared by the enumeration values that use it: each adds a
// reference and removes it when destroyed; a table whose last reference
// goes is deleted, so a table made with new must have been made on the
// heap and a static table keeps its own first reference for ever.
class EnumTable {
 public:
  static constexpr int32_t kMaxEntries = 48;
  // The value of an entry that Find never answers.
  static constexpr int32_t kNoValue = -1;

  // The entries up to the first null mnemonic, at most 48; at least one.
  // A mnemonic that is not a valid keyword definition is an internal fault.
  explicit EnumTable(std::span<const EnumEntry> entries);
  EnumTable(std::initializer_list<EnumEntry> entries)
      : EnumTable(std::span<const EnumEntry>(entries.begin(), entries.size())) {}
  EnumTable(const EnumTable&) = delete;
  EnumTable& operator=(const EnumTable&) = delete;
  virtual ~EnumTable() = default;

  // The index of the first entry from start whose mnemonic matches the
  // received keyword (long or short form, a numeric suffix within the
  // declared limit), skipping entries of value -1; -1 when none does.
  int32_t Find(const Keyword& keyword, int32_t start) const;
  // The index of the first entry holding value, or -1.
  int32_t FindValue(int32_t value) const;

  int32_t Count() const { return count_; }
  const KeywordDef& Definition(int32_t index) const;
  int32_t Value(int32_t index) const;

  // The mnemonics joined by "|", each as declared with the part after the
  // short form in lower case and "[1]" after one declared with a suffix.
  void AppendSyntax(HelpBuffer& help) const;

  void AddReference();
  // Deletes the table when this was the last reference.
  void RemoveReference();
  int32_t References() const { return references_; }

  void CheckInvariants() const;

 private:
  int32_t references_ = 1;
  int32_t count_ = 0;
  KeywordDef definitions_[kMaxEntries];
  int32_t values_[kMaxEntries] = {};
};

}  // namespace vond
