#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwick {

// The probe descriptor's checksum: s starts at 0 and takes each byte as
// s = (b + rotl8(s, 1)) mod 256. A descriptor is valid when it comes out 0
// after its check byte.
uint8_t ProbeChecksum(const uint8_t* data, size_t size);

// The check byte that makes the checksum of the bytes before it and itself 0.
uint8_t ProbeCheckByte(const uint8_t* data, size_t size);

// A cursor over the bytes of a probe descriptor. Every read returns false at
// the end of the range (or on a malformed value) without moving.
class DescriptorReader {
 public:
  DescriptorReader(const uint8_t* begin, size_t size) : cursor_(begin), end_(begin + size) {}

  bool ReadByte(uint8_t& value);
  // Varints: 7-bit groups, least significant first, 0x80 on every group but
  // the last, at most 4 groups. A signed one whose last group has 0x40 set
  // is negative (2^(7k) is subtracted).
  bool ReadSignedVarint(int32_t& value);
  bool ReadSignedVarint(int16_t& value);
  bool ReadUnsignedVarint(uint32_t& value);
  bool ReadUnsignedVarint(uint16_t& value);
  // A 32-bit little-endian float.
  bool ReadFloat(float& value);
  // A zero-terminated text inside the range: its start, and the cursor moves
  // past its zero byte; nullptr when no zero byte comes before the end.
  const char* ReadText();
  // The checksum from the cursor to the end, without moving.
  uint8_t Checksum() const;

 private:
  bool ReadGroups(uint32_t& raw, int& groups);

  const uint8_t* cursor_;
  const uint8_t* end_;
};

}  // namespace tarnwick
