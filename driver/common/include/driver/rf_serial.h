#pragma once

// The RF board's reference DDS and OCXO DAC on its bit-banged serial line
// (serial target 4 of the slave), shared by the board models of both driver
// families. The line states are the values the slave receives.
#include <cstdint>
#include <functional>

namespace driver {

struct RfSerialLine {
  std::function<void(uint8_t)> send;  // one line state
  std::function<void()> open{};       // before a sequence (may be empty)
  std::function<void()> close{};      // after a sequence (may be empty)
};

// trunc(hz * 2^48 / 200e6), kept within 0 .. 2^48 - 1.
uint64_t DdsTuningWord(double hz);

// A DAC code in offset binary (code XOR 0x8000), or 0x7FFF for a code
// outside 0 .. 65535.
uint16_t OffsetBinaryDac(double code);

// Shifts one byte out, most significant bit first.
void RfSerialByte(const RfSerialLine& line, uint8_t byte);
// The DDS initialisation sequence.
void RefDdsInit(const RfSerialLine& line);
// Programs the DDS to hz.
void RefDdsFrequency(const RfSerialLine& line, double hz);
// Shifts a 16-bit word out, most significant bit first (0x41 then 0x45,
// each plus 2 for a 1 bit), then 0x45, 0x44 and 0x41: the OCXO DAC's word.
void RfSerialWord16(const RfSerialLine& line, uint16_t word);

}  // namespace driver
