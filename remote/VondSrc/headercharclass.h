#pragma once

#include <array>
#include <cstdint>

namespace vond {

// Character classes of the parser runtime, one bit each.
enum HeaderCharClassBit : uint8_t {
  kClassLetter = 0x01,       // A to Z, a to z
  kClassDigit = 0x02,        // 0 to 9
  kClassHeaderMark = 0x04,   // * : ? _
  kClassNumberMark = 0x08,   // + - .
  kClassControl = 0x10,      // 0 to 32 except line feed
  kClassOther = 0x20,        // every other graphic character and line feed
};

// The characters that form a command header.
constexpr unsigned kHeaderCharMask = kClassLetter | kClassDigit | kClassHeaderMark;

constexpr uint8_t HeaderCharClassOf7Bit(int c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return kClassLetter;
  if (c >= '0' && c <= '9') return kClassDigit;
  if (c == '*' || c == ':' || c == '?' || c == '_') return kClassHeaderMark;
  if (c == '+' || c == '-' || c == '.') return kClassNumberMark;
  if (c <= ' ' && c != '\n') return kClassControl;
  return kClassOther;
}

constexpr std::array<uint8_t, 256> BuildHeaderCharClass() {
  std::array<uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = HeaderCharClassOf7Bit(byte & 0x7F);
  return table;
}

// Indexed by the 8-bit byte (a driver's class table: HeaderCharClass.data());
// the upper 128 entries repeat the lower 128.
inline constexpr std::array<uint8_t, 256> HeaderCharClass = BuildHeaderCharClass();

inline bool HasCharClass(char c, unsigned mask) { return (HeaderCharClass[static_cast<uint8_t>(c)] & mask) != 0; }
inline bool IsLetterChar(char c) { return HasCharClass(c, kClassLetter); }
inline bool IsDigitChar(char c) { return HasCharClass(c, kClassDigit); }
// Letters, digits and "_": the characters of character data.
inline bool IsCharacterDataChar(char c) { return HasCharClass(c, kClassLetter | kClassDigit) || c == '_'; }
// a to z as A to Z; every other character as it is.
inline char ToCapitalChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace vond
