/*
 * Holds the mnemonics of an enumeration and their values at equal indexes in parallel arrays. The
 * constructor parses each mnemonic into a definition; after that Find goes from a received keyword
 * to an index and FindValue from a number to an index, with -1 for no match. Its life is governed
 * by the reference count that its users raise and lower.
 */
#include "enumtable.h"

#include <cstring>

#include "assertfailed.h"
#include "helpbuffer.h"
#include "keywords.h"
#include "utils.h"

namespace vond {

EnumTable::EnumTable(std::span<const EnumEntry> entries) {
  for (const EnumEntry& entry : entries) {
    // A null mnemonic ends the list early, so callers can pass a fixed-size array with unused
    // entries at its end.
    if (entry.mnemonic == nullptr) break;
    VOND_ASSERT(count_ < kMaxEntries);
    StringCursor cursor(entry.mnemonic);
    const bool valid = definitions_[count_].ParseBare(cursor);
    // The whole mnemonic must be consumed; trailing characters count as a malformed table.
    VOND_ASSERT(valid && cursor.AtEnd());
    values_[count_] = entry.value;
    ++count_;
  }
  VOND_ASSERT(count_ > 0);
}

int32_t EnumTable::Find(const Keyword& keyword, int32_t start) const {
  VOND_ASSERT(start >= 0 && start < count_);
  for (int32_t i = start; i < count_; ++i) {
    // Entries holding kNoValue are passed over, so a keyword that fits only such an entry is not
    // found.
    if (values_[i] != kNoValue && definitions_[i].Matches(keyword)) return i;
  }
  return -1;
}

int32_t EnumTable::FindValue(int32_t value) const {
  for (int32_t i = 0; i < count_; ++i) {
    if (values_[i] == value) return i;
  }
  return -1;
}

const KeywordDef& EnumTable::Definition(int32_t index) const {
  VOND_ASSERT(index >= 0 && index < count_);
  return definitions_[index];
}

int32_t EnumTable::Value(int32_t index) const {
  VOND_ASSERT(index >= 0 && index < count_);
  return values_[index];
}

void EnumTable::AppendSyntax(HelpBuffer& help) const {
  for (int32_t i = 0; i < count_; ++i) {
    const KeywordDef& definition = definitions_[i];
    if (i > 0) help.AppendChar('|');
    const char* text = definition.Text();
    for (int j = 0; text[j] != '\0'; ++j) {
      const char c = text[j];
      // Letters beyond the short form are shown in lower case: VOLTAGE with short length 4 reads
      // VOLTage. Digits and other characters stay unchanged.
      const bool lower = j >= definition.ShortLength() && c >= 'A' && c <= 'Z';
      help.AppendChar(lower ? static_cast<char>(c - 'A' + 'a') : c);
    }
    if (definition.HasExplicitSuffix()) help.AppendText("[1]");
  }
}

void EnumTable::AddReference() { ++references_; }

void EnumTable::RemoveReference() {
  VOND_ASSERT(references_ > 0);
  // The table must have been created with new, and the caller must not use it after giving up its
  // reference.
  if (--references_ == 0) delete this;
}

void EnumTable::CheckInvariants() const {
  VOND_ASSERT(references_ >= 1);
  VOND_ASSERT(count_ >= 0 && count_ <= kMaxEntries);
  for (const KeywordDef& definition : definitions_) {
    // The scan is bounded to one character more than allowed, so a text without a terminator fails
    // the check instead of being read on.
    VOND_ASSERT(strnlen(definition.Text(), KeywordDef::kMaxLength + 1) <= KeywordDef::kMaxLength);
    VOND_ASSERT(definition.ShortLength() >= 0);
  }
}

}  // namespace vond
