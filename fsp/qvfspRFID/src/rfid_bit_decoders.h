#pragma once

// Decoders of the air-interface codings: a level table (one entry per half
// symbol, quarter bit or sub-carrier half cycle, 1 = carrier on) into data
// bits. Each finds the phase of its bit grid from characteristic patterns
// (phase hint -1) or takes it from the caller. A pattern that fits no
// symbol, also an incomplete last symbol, decodes to -1; nothing past the n
// entries is read. Each returns the number of bits written.

#include <cstdint>

namespace fsp::rfid {

int32_t rfidDecodeManchester(int32_t n, int32_t hint, const int32_t* levels, int32_t* bits);
int32_t rfidDecodeFm0(int32_t n, int32_t hint, const int32_t* levels, int32_t* bits);
// FM0 pairs from entry 0 of a frame's continuation: a data-1 must differ
// from the level of the data-1 before it, here at first from lastOne (the
// level the frame's previous symbol ended on; -1 accepts any first data-1).
int32_t rfidDecodeFm0After(int32_t n, int32_t lastOne, const int32_t* levels, int32_t* bits);
int32_t rfidDecodeModifiedMiller(int32_t n, int32_t hint, const int32_t* levels, int32_t* bits);

// One Miller cell of 2 M entries: 0 with the last entry of each half and
// their xor, or -1 when a half does not alternate.
int32_t rfidMillerCellHalves(int32_t m, const int32_t* cell, int32_t* xorOut, int32_t* first, int32_t* second);
// Miller with M = 1, 2, 4 or 8 sub-carrier cycles: 0 and the bit count into
// *count, or -1 (nothing written) for another M or a hint outside -2 .. 4 M.
int32_t rfidDecodeMiller(int32_t n, int32_t m, int32_t hint, const int32_t* levels, int32_t* bits, int32_t* count);

// PIE type A and type C (mode 1: data-1 of four entries, otherwise of
// three): bits and, per bit, positions[p] of the entry p it starts at.
int32_t rfidDecodePieA(int32_t n, int32_t hint, const int32_t* levels, int32_t* bits, const int32_t* positions,
                       int32_t* bitPositions);
int32_t rfidDecodePieC(int32_t n, int32_t mode, int32_t hint, const int32_t* levels, int32_t* bits,
                       const int32_t* positions, int32_t* bitPositions);

// x <- x rate / (2 pi) for the n samples, in place.
void rfidPhaseToFrequency(double* samples, int32_t n, double rate);

}  // namespace fsp::rfid
