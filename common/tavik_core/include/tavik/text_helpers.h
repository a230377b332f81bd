#pragma once

// Small text helpers on Latin-1 byte strings: splitting at separators,
// spacing between a number and its unit, wildcard matching of setting names
// and the class library's integer reader.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavik {

// When the separator occurs: head = the part before its first occurrence and
// text keeps the part after it. Otherwise head = the whole text, text empty.
void SplitFirst(std::string& text, std::string_view separator, std::string& head);
// When the separator occurs: tail = the part after its last occurrence and
// text keeps the part before it. Otherwise tail = the whole text, text empty.
void SplitLast(std::string& text, std::string_view separator, std::string& tail);

// 1-based position of the last occurrence of sub in text (case-sensitive),
// 0 when there is none or either text is empty.
int32_t LastPos(std::string_view sub, std::string_view text);

// The text with every byte equal to from replaced by to.
std::string ReplaceChar(std::string_view text, char from, char to);

// The leading run of blanks, "+", "-", "." and digits, one blank and the rest
// ("10kHz" -> "10 kHz"); the text unchanged when that run is empty or the
// whole text.
std::string IsoSpace(std::string_view text);

// Matches a setting name against a pattern with at most one "*" standing for
// an integer, without regard to case. -1: no match; 0: equal (or the number
// 0); otherwise the number in place of the star ("Marker12:X" against
// "Marker*:X" gives 12). Callers treat every result >= 0 as a match.
int32_t MatchWildcardIndex(std::string_view name, std::string_view pattern);

// The class library's integer reader: leading blanks, optional sign, decimal
// digits or "$" and hexadecimal digits, nothing after; 32-bit range.
std::optional<int32_t> TextToInt(std::string_view text);
inline int32_t StrToIntDef(std::string_view text, int32_t defaultValue) {
  return TextToInt(text).value_or(defaultValue);
}

// Blanks and control characters removed at both ends / at the right end.
std::string_view Trim(std::string_view text);
std::string_view TrimRight(std::string_view text);

// Case-insensitive equality of Latin-1 texts (A-Z and the accented capitals
// fold to their small letters).
bool SameText(std::string_view a, std::string_view b);

}  // namespace tavik
