#pragma once

#include "keywords.h"

namespace vond {

class Driver;
class DriverMsg;
class EeInfo;
class KeywordDef;

// A parsed command header: whether it began with ":", ended with "?" or is a
// common ("*") command, and one keyword per level.
class CanonicalHead {
 public:
  static constexpr int kMaxKeywords = 13;
  // A header run of this many characters or more is too long.
  static constexpr int kHeaderBufferSize = 100;

  CanonicalHead() { Clear(); }

  // Reads one header from the driver. On success the result is cleared; the
  // message that follows the header stays in the driver.
  void Scan(Driver& driver, EeInfo& result);
  // Scan in two steps. ReadText clears the header and reads the header's
  // characters (7-bit) into text: their number, or -1 with the error in
  // result. ParseText makes the header of such a text; on success the
  // result is cleared.
  int ReadText(Driver& driver, char (&text)[kHeaderBufferSize], EeInfo& result);
  void ParseText(const char* text, int length, EeInfo& result);

  // Flags and count 0. The keyword slots beyond the count are never read:
  // every way of adding a keyword writes the whole slot.
  void Clear();
  bool IsEmpty() const { return count_ == 0; }
  int Count() const { return count_; }
  // The keyword at level i, 0 first; i below the count.
  Keyword& GetKeyword(int i);
  const Keyword& GetKeyword(int i) const;

  bool IsRooted() const { return rooted_ != 0; }
  bool IsQuery() const { return query_ != 0; }
  bool IsCommon() const { return common_ != 0; }
  void SetRooted(bool on) { rooted_ = on ? 1 : 0; }
  void SetQuery(bool on) { query_ = on ? 1 : 0; }
  void SetCommon(bool on) { common_ = on ? 1 : 0; }

  // The three flags, the count and the keywords.
  void CopyFrom(const CanonicalHead& other);
  // The compound-header rule for a header typed after ";" without a leading
  // ":": it replaces a path of at most one keyword, else it follows the path
  // without its last keyword. A result of more than 13 keywords is refused
  // with -110 "Too many keywords in header" and leaves this header as it was.
  void AppendRelative(const CanonicalHead& typed, EeInfo& result);
  bool HasTypedSuffix() const;
  // Every keyword's suffix 1, not typed.
  void ResetSuffixes();
  // Appends a keyword made from the definition's short form with suffix 1.
  void AddKeyword(const KeywordDef& definition);
  // Appends a copy of the keyword; the header must have room.
  void Append(const Keyword& keyword);

  // ":" and the keyword (mnemonic and typed suffix) for every keyword;
  // nullptr when it does not fit into size - 1 characters.
  char* Format(char* buffer, int size) const;
  // Writes the header as a response header: ":" before every keyword but
  // the first of an unrooted header, the mnemonic, the typed suffix.
  void Write(Driver& driver) const;

  // A terminator, an end of stream, ";" or white space.
  static bool IsEndOfHeader(const DriverMsg& message);

  void CheckInvariants() const;

 private:
  int rooted_ = 0;
  int query_ = 0;
  int common_ = 0;
  int count_ = 0;
  Keyword keywords_[kMaxKeywords];
};

}  // namespace vond
