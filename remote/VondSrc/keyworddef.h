#pragma once

namespace vond {

class Keyword;
class StringCursor;

// One keyword of a command's header pattern, such as "[:SENSe]" or
// ":CALCulate4": its long form in upper case (the short form is its first
// ShortLength characters), whether it is optional, and which numeric
// suffixes a typed keyword may carry.
class KeywordDef {
 public:
  static constexpr int kMaxLength = 12;

  KeywordDef() = default;
  virtual ~KeywordDef() = default;

  // Sets every field: longText is the mnemonic without suffix digits (at
  // most 12 characters, stored in upper case); suffixLimit is the highest
  // suffix a typed keyword may carry (1 when the pattern wrote none).
  void Assign(const char* longText, int shortLength, bool optional, int suffixLimit,
              bool explicitSuffix, bool anySuffix);

  // Reads a mnemonic without prefix that begins with a capital letter, such
  // as "INTernal", "CALCulate4" or "GSM850xyz": the capitals before the
  // first small letter (with the digits between them) form the short form,
  // the whole text the long form; digits at the end are the suffix limit.
  // The mnemonic ends at the end of the text or at one of ":", "]", "[",
  // "|", ")" and "(", which stays unread. Returns false, with the definition
  // cleared, for a text that breaks these rules.
  bool ParseBare(StringCursor& cursor);
  // Every field back to the state of a new definition.
  void Clear();

  // A typed keyword matches when its mnemonic is the long or the short form
  // and a typed suffix lies in 1..suffix limit (any suffix when the pattern
  // asked for any). A definition with an empty text matches nothing.
  virtual bool Matches(const Keyword& typed) const;

  const char* Text() const { return text_; }
  int ShortLength() const { return shortLength_; }
  bool IsOptional() const { return optional_ != 0; }
  int SuffixLimit() const { return suffixLimit_; }
  bool HasExplicitSuffix() const { return explicitSuffix_ != 0; }
  bool AcceptsAnySuffix() const { return anySuffix_ != 0; }
  // The pattern calls for a suffix (digits or "?" after the mnemonic).
  bool TakesSuffix() const { return explicitSuffix_ != 0 || anySuffix_ != 0; }

 private:
  int optional_ = 0;
  int explicitSuffix_ = 0;
  char text_[16] = {};
  int shortLength_ = 0;
  int suffixLimit_ = 1;
  int anySuffix_ = 0;
};

}  // namespace vond
