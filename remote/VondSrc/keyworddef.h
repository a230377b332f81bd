#pragma once

#include <vector>

namespace vond {

class AliasKeywordDef;
class HelpBuffer;
class Keyword;
class PtError;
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

  // One pattern keyword with its leading ":", "[:" (closed by "]" after the
  // mnemonic) or "*". Failure leaves code 5 in error; success clears it.
  virtual void Parse(StringCursor& cursor, PtError& error);
  // A mnemonic without prefix that begins with a capital letter: the
  // alternatives of an alias and the mnemonics of enumeration tables.
  void ParseBare(StringCursor& cursor, PtError& error);
  // The same for the mnemonics of enumeration tables: true when one was
  // read; false leaves the definition cleared.
  bool ParseBare(StringCursor& cursor);

  // Sets every field: longText is the mnemonic without suffix digits (at
  // most 12 characters, stored in upper case); suffixLimit is the highest
  // suffix a typed keyword may carry (1 when the pattern wrote none).
  void Assign(const char* longText, int shortLength, bool optional, int suffixLimit,
              bool explicitSuffix, bool anySuffix);
  // This definition becomes a copy of other (an alias takes the
  // alternatives of an alias, none of a plain definition).
  virtual void CopyFrom(const KeywordDef& other);

  // A typed keyword matches when its text, digits included, is the long or
  // the short form (see MatchesLiterally), or else when its mnemonic is the
  // long or the short form and a typed suffix lies in 1..suffix limit (any
  // suffix when the pattern asked for any). A definition with an empty text
  // matches nothing.
  virtual bool Matches(const Keyword& typed) const;
  // The typed text with its trailing digits is the long or the short form,
  // as "DLR5_3" is the short form of "DLR5_3gpp": the digits are part of the
  // mnemonic and the keyword carries no suffix.
  virtual bool MatchesLiterally(const Keyword& typed) const;
  // Same kind, flags (but the explicit-suffix flag), limit, text and short
  // length; an alias also the same alternatives in the same order.
  virtual bool Equals(const KeywordDef& other) const;
  // Some typed keyword would match both without the two being equal.
  virtual bool ConflictsWith(const KeywordDef& other) const;

  virtual bool IsPlain() const { return true; }
  virtual bool IsAlias() const { return false; }
  virtual const AliasKeywordDef* AsAlias() const { return nullptr; }

  // The keyword as help and learn texts show it: "[:FREQuency]", ":MARKer2",
  // with the typed suffix, or the suffix range when showRange is set and the
  // keyword asks for all forms.
  virtual void AppendCanonical(const Keyword& typed, HelpBuffer& buffer, bool showRange) const;
  // ":" (unless the text begins with "*"), the mnemonic with its short form
  // in capitals, and the suffix part of AppendCanonical; no brackets.
  void AppendMnemonic(const Keyword& typed, HelpBuffer& buffer, bool showRange) const;
  virtual void CheckInvariants() const;
  // Flags, text, short length and suffix limit back to a new definition's.
  virtual void Clear();

  const char* Text() const { return text_; }
  int ShortLength() const { return shortLength_; }
  bool IsOptional() const { return optional_ != 0; }
  int SuffixLimit() const { return suffixLimit_; }
  bool HasExplicitSuffix() const { return explicitSuffix_ != 0; }
  bool AcceptsAnySuffix() const { return anySuffix_ != 0; }
  // The pattern calls for a suffix (digits or "?" after the mnemonic).
  bool TakesSuffix() const { return explicitSuffix_ != 0 || anySuffix_ != 0; }

 protected:
  // The fields of one mnemonic compared as Equals compares plain
  // definitions, whatever the kind of either side.
  bool SameMnemonic(const KeywordDef& other) const;
  // Some text is the long or short form of both mnemonics.
  bool FormsOverlap(const KeywordDef& other) const;
  // text is the long or the short form.
  bool IsLongOrShortForm(const char* text) const;

 private:
  // The mnemonic after its prefix; allowStar admits "*" as first character.
  void ParseMnemonic(StringCursor& cursor, PtError& error, bool allowStar);

  int optional_ = 0;
  int explicitSuffix_ = 0;
  char text_[16] = {};
  int shortLength_ = 0;
  int suffixLimit_ = 1;
  int anySuffix_ = 0;
};

// A keyword with alternative mnemonics, written "(:FIRSt|:SECond|:THIRd)":
// the inherited fields describe the first mnemonic, the alternatives are
// plain definitions without prefix.
class AliasKeywordDef : public KeywordDef {
 public:
  static constexpr int kMaxAlternatives = 10;

  void Parse(StringCursor& cursor, PtError& error) override;
  void CopyFrom(const KeywordDef& other) override;
  bool Matches(const Keyword& typed) const override;
  bool MatchesLiterally(const Keyword& typed) const override;
  bool Equals(const KeywordDef& other) const override;
  bool ConflictsWith(const KeywordDef& other) const override;
  bool IsPlain() const override { return false; }
  bool IsAlias() const override { return true; }
  const AliasKeywordDef* AsAlias() const override { return this; }
  void AppendCanonical(const Keyword& typed, HelpBuffer& buffer, bool showRange) const override;
  void CheckInvariants() const override;
  void Clear() override;

  int AlternativeCount() const { return static_cast<int>(alternatives_.size()); }
  const KeywordDef& Alternative(int i) const;

 private:
  std::vector<KeywordDef> alternatives_;
};

}  // namespace vond
