#include "tavik/text_helpers.h"

#include <algorithm>
#include <limits>

namespace tavik {
namespace {

bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Latin-1 small letter of a capital (A-Z and the accented capitals but the
// multiplication sign).
unsigned char FoldCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

}  // namespace

void SplitFirst(std::string& text, std::string_view separator, std::string& head) {
  size_t pos = separator.empty() ? std::string::npos : text.find(separator);
  if (pos == std::string::npos) {
    head = std::move(text);
    text.clear();
    return;
  }
  head = text.substr(0, pos);
  text.erase(0, pos + separator.size());
}

void SplitLast(std::string& text, std::string_view separator, std::string& tail) {
  size_t pos = separator.empty() ? std::string::npos : text.rfind(separator);
  if (pos == std::string::npos) {
    tail = std::move(text);
    text.clear();
    return;
  }
  tail = text.substr(pos + separator.size());
  text.erase(pos);
}

int32_t LastPos(std::string_view sub, std::string_view text) {
  if (sub.empty() || text.empty()) return 0;
  size_t pos = text.rfind(sub);
  return pos == std::string_view::npos ? 0 : static_cast<int32_t>(pos + 1);
}

std::string ReplaceChar(std::string_view text, char from, char to) {
  std::string out(text);
  std::replace(out.begin(), out.end(), from, to);
  return out;
}

std::string IsoSpace(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && (text[n] == ' ' || text[n] == '+' || text[n] == '-' ||
                             text[n] == '.' || (text[n] >= '0' && text[n] <= '9')))
    ++n;
  if (n == 0 || n >= text.size()) return std::string(text);
  return std::string(text.substr(0, n)) + " " + std::string(text.substr(n));
}

int32_t MatchWildcardIndex(std::string_view name, std::string_view pattern) {
  size_t star = pattern.find('*');
  if (star == std::string_view::npos) return SameText(name, pattern) ? 0 : -1;
  std::string_view head = pattern.substr(0, star);
  std::string_view tail = pattern.substr(star + 1);
  size_t fixed = head.size() + tail.size();
  if (name.size() < fixed) return -1;
  if (!SameText(name.substr(0, head.size()), head) ||
      !SameText(name.substr(name.size() - tail.size()), tail))
    return -1;
  if (name.size() == fixed) return 0;
  return TextToInt(name.substr(head.size(), name.size() - fixed)).value_or(-1);
}

std::optional<int32_t> TextToInt(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * base + digit;
    if (value > int64_t(1) << 32) return std::nullopt;
  }
  if (negative) value = -value;
  // Hexadecimal texts spell the 32-bit pattern ("$FFFFFFFF" is -1).
  if (base == 16 && !negative && value <= 0xFFFFFFFFLL) return static_cast<int32_t>(uint32_t(value));
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(value);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  return TrimRight(text);
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace tavik
