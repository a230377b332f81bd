#include "descriptor_reader.h"

#include <bit>
#include <cstring>

namespace tarnwick {
namespace {

constexpr int kMaxGroups = 4;

uint8_t Rotl8(uint8_t s) { return static_cast<uint8_t>((s << 1) | (s >> 7)); }

}  // namespace

uint8_t ProbeChecksum(const uint8_t* data, size_t size) {
  uint8_t s = 0;
  for (size_t i = 0; i < size; ++i) s = static_cast<uint8_t>(data[i] + Rotl8(s));
  return s;
}

uint8_t ProbeCheckByte(const uint8_t* data, size_t size) {
  return static_cast<uint8_t>(256 - Rotl8(ProbeChecksum(data, size)));
}

bool DescriptorReader::ReadByte(uint8_t& value) {
  if (cursor_ >= end_) return false;
  value = *cursor_++;
  return true;
}

bool DescriptorReader::ReadGroups(uint32_t& raw, int& groups) {
  uint32_t value = 0;
  const uint8_t* at = cursor_;
  for (int k = 0; k < kMaxGroups; ++k) {
    if (at >= end_) return false;
    uint8_t group = *at++;
    value |= uint32_t{group & 0x7Fu} << (7 * k);
    if ((group & 0x80) == 0) {
      raw = value;
      groups = k + 1;
      cursor_ = at;
      return true;
    }
  }
  return false;  // would need a fifth group
}

bool DescriptorReader::ReadSignedVarint(int32_t& value) {
  uint32_t raw = 0;
  int groups = 0;
  if (!ReadGroups(raw, groups)) return false;
  int64_t result = raw;
  if (raw & (uint32_t{0x40} << (7 * (groups - 1)))) result -= int64_t{1} << (7 * groups);
  value = static_cast<int32_t>(result);
  return true;
}

bool DescriptorReader::ReadSignedVarint(int16_t& value) {
  int32_t wide = 0;
  if (!ReadSignedVarint(wide)) return false;
  value = static_cast<int16_t>(wide);
  return true;
}

bool DescriptorReader::ReadUnsignedVarint(uint32_t& value) {
  int groups = 0;
  return ReadGroups(value, groups);
}

bool DescriptorReader::ReadUnsignedVarint(uint16_t& value) {
  uint32_t wide = 0;
  if (!ReadUnsignedVarint(wide)) return false;
  value = static_cast<uint16_t>(wide);
  return true;
}

bool DescriptorReader::ReadFloat(float& value) {
  if (end_ - cursor_ < 4) return false;
  uint32_t bits = uint32_t{cursor_[0]} | uint32_t{cursor_[1]} << 8 | uint32_t{cursor_[2]} << 16 |
                  uint32_t{cursor_[3]} << 24;
  value = std::bit_cast<float>(bits);
  cursor_ += 4;
  return true;
}

const char* DescriptorReader::ReadText() {
  const void* zero = std::memchr(cursor_, 0, static_cast<size_t>(end_ - cursor_));
  if (!zero) return nullptr;
  const char* text = reinterpret_cast<const char*>(cursor_);
  cursor_ = static_cast<const uint8_t*>(zero) + 1;
  return text;
}

uint8_t DescriptorReader::Checksum() const { return ProbeChecksum(cursor_, static_cast<size_t>(end_ - cursor_)); }

}  // namespace tarnwick
