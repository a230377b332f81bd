// The 802.11b receiver's fixed tables.

#include "fsp/shared/wlan/dsss_tables.h"

#include <cmath>

namespace fsp::wlan {

void DsssTables::Build() {
  barker = {1, -1, 1, 1, -1, 1, 1, 1, -1, -1, -1};

  // Long preamble: 128 ones and the start-of-frame delimiter, scrambled from 108.
  static constexpr uint8_t kLongSfd[16] = {0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1};
  uint8_t s = 108;
  for (int32_t i = 0; i < 128; ++i) longPattern[size_t(i)] = DsssScramble(s, 1);
  for (int32_t i = 0; i < 16; ++i) longPattern[size_t(128 + i)] = DsssScramble(s, kLongSfd[i]);
  longHeaderState = s;

  // Short preamble: 56 zeros and its delimiter, scrambled from 27.
  static constexpr uint8_t kShortSfd[16] = {1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0};
  s = 27;
  for (int32_t i = 0; i < 56; ++i) shortPattern[size_t(i)] = DsssScramble(s, 0);
  for (int32_t i = 0; i < 16; ++i) shortPattern[size_t(56 + i)] = DsssScramble(s, kShortSfd[i]);
  shortHeaderState = s;

  // PBCC cover: 16 bits, then each group of 16 the previous one rotated left by 3.
  static constexpr uint8_t kCover[16] = {0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 1, 1};
  for (int32_t i = 0; i < 16; ++i) pbccCover[size_t(i)] = kCover[i];
  for (int32_t g = 1; g < 16; ++g)
    for (int32_t i = 0; i < 16; ++i) pbccCover[size_t(16 * g + i)] = pbccCover[size_t(16 * (g - 1) + (i + 3) % 16)];

  cos8 = std::cos(M_PI / 8);
  sin8 = std::sin(M_PI / 8);
  tan8 = std::tan(M_PI / 8);
}

}  // namespace fsp::wlan
