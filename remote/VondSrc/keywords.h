#pragma once

#include <cstdint>

namespace vond {

class Driver;
class DriverMsg;
class EeInfo;
class KeywordDef;
class StringCursor;

// Detail texts of the keyword scan that the header scan tells apart.
inline constexpr char kIllegalLeadingCharacterInKeyword[] = "Illegal leading character in keyword";

// One keyword of a header or one item of character data: an upper-case
// mnemonic of at most 12 characters and its numeric suffix. A keyword typed
// without suffix digits has suffix 1, not typed.
class Keyword {
 public:
  static constexpr int kMaxLength = 12;
  static constexpr int kMaxSuffixDigits = 6;

  // Empty mnemonic, suffix 0, not typed, made from a definition.
  Keyword() = default;

  // Takes one keyword token of a header text: a letter or "*", then
  // letters, digits, "_" and "*" up to ":", "?" or the end of the text.
  void Scan(StringCursor& cursor, EeInfo& result);
  // Splits the trailing digits off as the suffix and stores the rest as the
  // mnemonic in upper case.
  void SetText(const char* text, int length, EeInfo& result);
  // Takes character program data from the driver: a letter, then letters,
  // digits and "_". Anything that does not start with a letter is a
  // mismatch that another data type may take.
  void ScanCharacterData(Driver& driver, EeInfo& result);

  // The mnemonic and the typed suffix in decimal, NUL-terminated; nullptr
  // when they need more than size - 1 characters.
  char* Format(char* buffer, int size) const;
  // Same mnemonic, and the same typed suffix or both without one.
  bool Equals(const Keyword& other) const;

  // The long or short form of the definition; the suffix is kept (typed when
  // at least 1) when the definition takes a suffix or it is above 1.
  void SetFromDefinition(const KeywordDef& definition, int suffix, bool longForm);
  // The mnemonic of the definition with the suffix state and definition
  // flag of the typed keyword.
  void SetFrom(const Keyword& typed, const KeywordDef& definition, bool longForm);
  // Suffix 1, not typed.
  void ResetSuffix();
  // Suffix n, typed when n >= 1.
  void SetSuffix(int n);

  // A terminator, an end of stream, ";" or white space.
  static bool IsEndOfKeyword(const DriverMsg& message);

  const char* Mnemonic() const { return mnemonic_; }
  // The typed text in upper case with the digits that SetText split off as
  // the suffix, such as "DLR5_3" for the mnemonic "DLR5_" and suffix 3;
  // empty when no digits were split off, when the text is longer than 12
  // characters, and once the suffix is set or reset.
  const char* Literal() const { return literal_; }
  int Suffix() const { return suffix_; }
  bool IsSuffixTyped() const { return typed_ != 0; }
  bool IsFromDefinition() const { return definition_ != 0; }

  // Both flags 0 or 1, a mnemonic of at most 12 characters.
  void CheckInvariants() const;

 private:
  void SetMnemonic(const char* text, int length);

  char mnemonic_[16] = {};
  char literal_[kMaxLength + 1] = {};
  int suffix_ = 0;
  int typed_ = 0;
  int definition_ = 1;
};

}  // namespace vond
