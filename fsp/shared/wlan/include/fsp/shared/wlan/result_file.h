#pragma once

// The parts of a WLAN result file that both library builds share: explicit
// little-endian encoding of 32-bit integers and binary64 reals, whole-item
// writing and reading over a stdio stream and the segment entry (the
// 176-byte record, its arrays and code bytes).
//
// A record is written field by field in its 32-bit layout: the eight array
// slots, the links and the code-byte slot as 0, except that the code-byte
// slot is 1 when code bytes follow. Loading points the arrays and rebuilds
// the links.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fsp/shared/wlan/segment.h"

namespace fsp::wlan {

constexpr size_t kSegmentRecordBytes = 176;

void PutInt32(uint8_t* at, int32_t v);
void PutDouble(uint8_t* at, double v);
int32_t GetInt32(const uint8_t* at);
double GetDouble(const uint8_t* at);

// A block of 32-bit integers (its first intBytes bytes) followed by
// binary64 reals, field by field little-endian (settings and selections).
template <typename Block>
void EncodeBlock(const Block& block, size_t intBytes, uint8_t* out) {
  const auto* from = reinterpret_cast<const uint8_t*>(&block);
  for (size_t at = 0; at < intBytes; at += 4) {
    int32_t v;
    std::memcpy(&v, from + at, 4);
    PutInt32(out + at, v);
  }
  for (size_t at = intBytes; at < sizeof(Block); at += 8) {
    double v;
    std::memcpy(&v, from + at, 8);
    PutDouble(out + at, v);
  }
}

template <typename Block>
void DecodeBlock(const uint8_t* in, size_t intBytes, Block& block) {
  auto* to = reinterpret_cast<uint8_t*>(&block);
  for (size_t at = 0; at < intBytes; at += 4) {
    const int32_t v = GetInt32(in + at);
    std::memcpy(to + at, &v, 4);
  }
  for (size_t at = intBytes; at < sizeof(Block); at += 8) {
    const double v = GetDouble(in + at);
    std::memcpy(to + at, &v, 8);
  }
}

// Every item is transferred whole or the stream has failed; an item of zero
// length counts as transferred.
class ResultFileWriter {
 public:
  explicit ResultFileWriter(std::FILE* file) : file_(file) {}
  bool Bytes(const void* data, size_t n);
  // n doubles as one item, little-endian.
  bool Doubles(const double* data, size_t n);

 private:
  std::FILE* file_;
};

class ResultFileReader {
 public:
  explicit ResultFileReader(std::FILE* file) : file_(file) {}
  bool Bytes(void* data, size_t n);
  bool Doubles(double* data, size_t n);

 private:
  std::FILE* file_;
};

// One segment entry: the record, the first group's four arrays, the second
// group's when its count is positive, and the code bytes (F of them, the
// segment's codes padded with zeros) when the segment has codes.
bool WriteSegmentEntry(ResultFileWriter& out, const WlanSegment& s);
// The arrays and code bytes of an entry (what follows its record).
bool WriteSegmentArrays(ResultFileWriter& out, const WlanSegment& s);

// The record of an entry: the fields into s (arrays, codes and links null);
// hasCodes tells whether code bytes follow.
bool ReadSegmentRecord(ResultFileReader& in, WlanSegment& s, bool& hasCodes);
// The bytes the arrays of a record take: (F + G) x 32, plus F code bytes.
// F and G are checked by the caller (non-negative); 64-bit arithmetic.
int64_t SegmentArrayBytes(const WlanSegment& s, bool hasCodes);
// Points the arrays of s into block (SegmentArrayBytes long, 8-aligned)
// and reads them; with codes the code count becomes F.
bool ReadSegmentArrays(ResultFileReader& in, WlanSegment& s, bool hasCodes, uint8_t* block);

}  // namespace fsp::wlan
