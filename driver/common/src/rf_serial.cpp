/*
 * Clocks bytes and words out bit by bit, highest bit first, by sending line states through
 * RfSerialLine, and computes the values for them. The reference DDS functions hold the line open
 * through a Bracket for a whole transfer.
 */
#include "driver/rf_serial.h"

#include <cmath>

namespace driver {

namespace {

constexpr long double kDdsClock = 200e6L;
constexpr long double kTwoTo48 = 281474976710656.0L;

struct Bracket {
  explicit Bracket(const RfSerialLine& line) : line_(line) {
    if (line_.open) line_.open();
  }
  ~Bracket() {
    if (line_.close) line_.close();
  }
  const RfSerialLine& line_;
};

}  // namespace

uint64_t DdsTuningWord(double hz) {
  // The word is hz * 2^48 / 200e6 cut to a whole number, so 50 MHz gives 2^46.
  long double w = std::trunc(static_cast<long double>(hz) * kTwoTo48 / kDdsClock);
  // Written as a negation so that not-a-number also becomes 0.
  if (!(w >= 0)) w = 0;
  if (w > kTwoTo48 - 1) w = kTwoTo48 - 1;
  return static_cast<uint64_t>(w);
}

uint16_t OffsetBinaryDac(double code) {
  if (!(code >= 0 && code <= 65535)) return 0x7FFF;
  // Flipping the top bit turns 0 into 0x8000 and 0x8000 into 0.
  return static_cast<uint16_t>(static_cast<uint32_t>(code) ^ 0x8000u);
}

// Data on line bit 4, clock on bit 5.
void RfSerialByte(const RfSerialLine& line, uint8_t byte) {
  for (int bit = 7; bit >= 0; --bit) {
    const bool one = (byte >> bit) & 1;
    line.send(one ? 0x10 : 0x00);
    line.send(one ? 0x30 : 0x20);
  }
  line.send(0x00);
}

void RefDdsInit(const RfSerialLine& line) {
  Bracket bracket(line);
  for (uint8_t state : {0xC0, 0x40, 0x00, 0x00}) line.send(state);
  for (uint8_t byte : {0x07, 0x14, 0x20, 0x01, 0x40}) RfSerialByte(line, byte);
  line.send(0x40);
}

void RefDdsFrequency(const RfSerialLine& line, double hz) {
  Bracket bracket(line);
  const uint64_t word = DdsTuningWord(hz);
  line.send(0x00);
  RfSerialByte(line, 0x02);
  // The 48-bit word goes out as six bytes, the highest first.
  for (int byte = 5; byte >= 0; --byte) RfSerialByte(line, static_cast<uint8_t>(word >> (8 * byte)));
  line.send(0x40);
}

void RfSerialWord16(const RfSerialLine& line, uint16_t word) {
  for (int bit = 15; bit >= 0; --bit) {
    // Here the data sits on line bit 1, and bit 2 rises as the clock while the data is held.
    const uint8_t b = static_cast<uint8_t>(((word >> bit) & 1) * 2);
    line.send(0x41 | b);
    line.send(0x45 | b);
  }
  for (uint8_t state : {0x45, 0x44, 0x41}) line.send(state);
}

}  // namespace driver
