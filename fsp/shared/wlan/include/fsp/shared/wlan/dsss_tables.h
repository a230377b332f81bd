#pragma once

// The fixed tables of the 802.11b receiver: the Barker code, the scrambler,
// the scrambled long and short preamble patterns with the scrambler states
// their headers start from, and the PBCC cover sequence. Built once.

#include <array>
#include <cstdint>

namespace fsp::wlan {

// One bit through the 7-bit scrambler (x^7 + x^4 + 1): bit 6 holds the
// newest output, bit 0 the oldest.
inline uint8_t DsssScramble(uint8_t& state, uint8_t bit) {
  const uint8_t out = uint8_t((bit ^ (state >> 3) ^ state) & 1u);
  state = uint8_t((state >> 1) | (out << 6));
  return out;
}
// The inverse: the register takes the received bits.
inline uint8_t DsssDescramble(uint8_t& state, uint8_t bit) {
  const uint8_t out = uint8_t((bit ^ (state >> 3) ^ state) & 1u);
  state = uint8_t((state >> 1) | ((bit & 1u) << 6));
  return out;
}

struct DsssTables {
  static constexpr int32_t kLongPatternBits = 144;
  static constexpr int32_t kShortPatternBits = 72;

  std::array<int8_t, 11> barker{};
  std::array<uint8_t, kLongPatternBits> longPattern{};
  std::array<uint8_t, kShortPatternBits> shortPattern{};
  uint8_t longHeaderState = 0;
  uint8_t shortHeaderState = 0;
  std::array<uint8_t, 256> pbccCover{};
  double cos8 = 0, sin8 = 0, tan8 = 0;  // of pi/8

  void Build();
};

}  // namespace fsp::wlan
