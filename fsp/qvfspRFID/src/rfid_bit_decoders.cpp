// Decoders of the air-interface codings.

#include "rfid_bit_decoders.h"

namespace fsp::rfid {

namespace {

// The value of the w entries ending at k, earlier entries in higher bits.
int32_t WindowValue(const int32_t* levels, int32_t k, int32_t w) {
  int32_t v = 0;
  for (int32_t j = k - w + 1; j <= k; ++j) v = (v << 1) | (levels[j] != 0 ? 1 : 0);
  return v;
}

bool Matches(const int32_t* levels, int32_t from, const char* pattern, int32_t w) {
  for (int32_t j = 0; j < w; ++j) {
    if ((levels[from + j] != 0 ? '1' : '0') != pattern[j]) return false;
  }
  return true;
}

// Start 1 or 0 of the two-entry codings from a hint (not -1).
int32_t HintedStart(int32_t hint) { return hint == 1 ? 1 : 0; }

constexpr const char* kMillerPattern1[4] = {"0001", "10101001", "1010101010100101",
                                            "10101010101010101010101001010101"};
constexpr const char* kMillerPattern2[4] = {"1000", "10010101", "1010010101010101",
                                            "10101010010101010101010101010101"};

int32_t Log2(int32_t m) {
  switch (m) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    default:
      return -1;
  }
}

}  // namespace

int32_t rfidDecodeManchester(int32_t n, int32_t hint, const int32_t* levels, int32_t* bits) {
  int32_t start = 0;
  if (hint != -1) {
    start = HintedStart(hint);
  } else if (n >= 4) {
    int32_t c[2] = {0, 0};
    for (int32_t k = 3; k < n; ++k) {
      const int32_t v = WindowValue(levels, k, 4);
      if (v == 5 || v == 6 || v == 9 || v == 10) ++c[(k - 1) % 2];
    }
    start = c[0] <= c[1] ? 1 : 0;
  }
  int32_t count = 0;
  for (int32_t p = start; p < n; p += 2) {
    int32_t bit = -1;
    if (p + 1 < n) {
      if (levels[p] == 0 && levels[p + 1] == 1) bit = 0;
      if (levels[p] == 1 && levels[p + 1] == 0) bit = 1;
    }
    bits[count++] = bit;
  }
  return count;
}

int32_t rfidMillerCellHalves(int32_t m, const int32_t* cell, int32_t* xorOut, int32_t* first, int32_t* second) {
  for (int32_t half = 0; half < 2; ++half) {
    const int32_t* h = cell + half * m;
    for (int32_t j = 1; j < m; ++j) {
      if (h[j] == h[j - 1]) return -1;
    }
  }
  *first = cell[m - 1];
  *second = cell[2 * m - 1];
  *xorOut = *first ^ *second;
  return 0;
}

int32_t rfidDecodeMiller(int32_t n, int32_t m, int32_t hint, const int32_t* levels, int32_t* bits, int32_t* count) {
  const int32_t t = Log2(m);
  *count = 0;
  if (t < 0 || hint < -2 || hint > 4 * m) return -1;
  const int32_t cell = 2 * m;
  int32_t phase = hint >= 0 ? hint : 0;
  if (hint == -1 && n >= 4 * m) {
    int32_t c[16] = {};
    for (int32_t k = 4 * m - 1; k <= n / 2 - 1; ++k) {
      const int32_t from = k - 4 * m + 1;
      if (Matches(levels, from, kMillerPattern1[t], 4 * m) || Matches(levels, from, kMillerPattern2[t], 4 * m)) {
        ++c[(k + 1) % cell];
      }
    }
    phase = 0;
    for (int32_t j = 1; j < cell; ++j) {
      if (c[j] > c[phase]) phase = j;
    }
  }
  int32_t prevSecond = 1, prevXor = 1;
  int32_t written = 0;
  for (int32_t p = phase; p < n; p += cell) {
    int32_t x = 0, first = 0, second = 0;
    if (p + cell > n || rfidMillerCellHalves(m, levels + p, &x, &first, &second) != 0) {
      bits[written++] = -1;
      continue;
    }
    int32_t bit = -1;
    if (x == 1) {
      bit = prevSecond == first ? 1 : -1;
    } else if (prevXor == 1) {
      bit = prevSecond == first ? 0 : -1;
    } else {
      bit = prevSecond != first ? 0 : -1;
    }
    bits[written++] = bit;
    prevSecond = second;
    prevXor = x;
  }
  *count = written;
  return 0;
}

int32_t rfidDecodeFm0(int32_t n, int32_t hint, const int32_t* levels, int32_t* bits) {
  int32_t start = 0;
  if (hint != -1) {
    start = HintedStart(hint);
  } else if (n >= 4) {
    int32_t a[2] = {0, 0}, b[2] = {0, 0};
    for (int32_t k = 3; k < n; ++k) {
      const int32_t v = WindowValue(levels, k, 4);
      if (v >= 0xA && v <= 0xD) ++a[(k - 1) % 2];
      const int32_t complement = ~v & 0xF;
      if (complement >= 0xA && complement <= 0xD) ++b[(k - 1) % 2];
    }
    const int32_t da = a[0] > a[1] ? a[0] - a[1] : a[1] - a[0];
    const int32_t db = b[0] > b[1] ? b[0] - b[1] : b[1] - b[0];
    if (da > db) {
      start = a[0] <= a[1] ? 1 : 0;
    } else {
      start = b[0] <= b[1] ? 1 : 0;
    }
  }
  return rfidDecodeFm0After(n - start, -1, levels + start, bits);
}

int32_t rfidDecodeFm0After(int32_t n, int32_t lastOne, const int32_t* levels, int32_t* bits) {
  int32_t count = 0;
  for (int32_t p = 0; p < n; p += 2) {
    int32_t bit = -1;
    if (p + 1 < n) {
      const int32_t x = levels[p], y = levels[p + 1];
      if (x != y) {
        bit = 0;
      } else {
        bit = lastOne == -1 || x != lastOne ? 1 : -1;
        lastOne = x;
      }
    }
    bits[count++] = bit;
  }
  return count;
}

int32_t rfidDecodePieA(int32_t n, int32_t hint, const int32_t* levels, int32_t* bits, const int32_t* positions,
                       int32_t* bitPositions) {
  int32_t start = 0;
  if (hint != -1) {
    start = HintedStart(hint);
  } else if (n >= 8) {
    int32_t c[2] = {0, 0};
    for (int32_t k = 7; k < n; ++k) {
      const int32_t w = WindowValue(levels, k, 8);
      if ((w & 0xF0) == 0x50 || (w & 0xFC) == 0x5C || (w & 0xFC) == 0x74 || w == 0x77) ++c[(k - 1) % 2];
    }
    start = c[0] <= c[1] ? 1 : 0;
  }
  int32_t count = 0;
  for (int32_t p = start; p < n;) {
    bitPositions[count] = positions[p];
    const bool zeroOne = p + 1 < n && levels[p] == 0 && levels[p + 1] == 1;
    if (zeroOne && (p + 2 >= n || levels[p + 2] == 0)) {
      bits[count++] = 0;
      p += 2;
    } else if (zeroOne && p + 3 < n && levels[p + 2] == 1 && levels[p + 3] == 1) {
      bits[count++] = 1;
      p += 4;
    } else {
      bits[count++] = -1;
      p += 2;
    }
  }
  return count;
}

int32_t rfidDecodePieC(int32_t n, int32_t mode, int32_t hint, const int32_t* levels, int32_t* bits,
                       const int32_t* positions, int32_t* bitPositions) {
  int32_t start = 0;
  if (hint != -1) {
    start = HintedStart(hint);
  } else if (mode == 1 && n >= 8) {
    int32_t c[4] = {0, 0, 0, 0};
    for (int32_t k = 7; k < n; ++k) {
      const int32_t w = WindowValue(levels, k, 8);
      if ((w & 0xF0) == 0xA0 || (w & 0xFC) == 0xB8 || (w & 0xFC) == 0xE8 || w == 0xEE) ++c[(k - 7) % 4];
    }
    start = c[0] <= c[1] ? 1 : 0;
  }
  const int32_t highs = mode == 1 ? 3 : 2;  // entries high in a data-1
  int32_t count = 0;
  for (int32_t p = start; p < n;) {
    bitPositions[count] = positions[p];
    bool one = p + highs < n;
    for (int32_t j = 0; one && j < highs; ++j) one = levels[p + j] == 1;
    if (p + 1 < n && levels[p] == 1 && levels[p + 1] == 0) {
      bits[count++] = 0;
      p += 2;
    } else if (one && levels[p + highs] == 0) {
      bits[count++] = 1;
      p += highs + 1;
    } else {
      bits[count++] = -1;
      p += 2;
    }
  }
  return count;
}

int32_t rfidDecodeModifiedMiller(int32_t n, int32_t hint, const int32_t* levels, int32_t* bits) {
  int32_t phase = 0;
  if (hint >= 1 && hint <= 3) {
    phase = hint;
  } else if (hint == -1 && n >= 8) {
    int32_t c[8] = {};
    for (int32_t k = 7; k < n; ++k) {
      const int32_t v = WindowValue(levels, k, 8);
      if (v == 0x77 || v == 0xF7 || v == 0x7D || v == 0xFD || v == 0xDF || v == 0xDD) ++c[(k - 7) % 8];
    }
    for (int32_t j = 1; j < 8; ++j) {
      if (c[j] > c[phase]) phase = j;
    }
  }
  int32_t count = 0;
  int32_t previous = -1;  // no symbol decoded yet in this frame
  for (int32_t p = phase; p < n; p += 4) {
    int32_t bit = -1;
    if (p + 3 < n) {
      const int32_t v = WindowValue(levels, p + 3, 4);
      if (v == 13) {
        bit = 1;
      } else if (v == 15) {
        bit = 0;
      } else if (v == 7) {
        bit = previous == 1 ? -1 : 0;
      }
    }
    bits[count++] = bit;
    previous = bit;
  }
  return count;
}

void rfidPhaseToFrequency(double* samples, int32_t n, double rate) {
  for (int32_t k = 0; k < n; ++k) samples[k] = samples[k] * rate * 0.15915494309189535;
}

}  // namespace fsp::rfid
