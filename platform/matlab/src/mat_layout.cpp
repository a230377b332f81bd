#include "mat_layout.h"

#include <cstdint>
#include <optional>

namespace matlab {
namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kTagSize = 8;
constexpr std::size_t kVersionAt = 124;
constexpr std::size_t kByteOrderAt = 126;  // "IM" as written on a little-endian machine
constexpr int kLevel5Version = 0x0100;

// Data types of the elements.
constexpr uint32_t kInt8 = 1, kUInt8 = 2, kInt16 = 3, kUInt16 = 4, kInt32 = 5, kUInt32 = 6, kSingle = 7,
                   kDouble = 9, kInt64 = 12, kUInt64 = 13, kMatrix = 14, kUtf8 = 16, kUtf16 = 17, kUtf32 = 18;
// Array classes that hold plain data: char (4) and the numeric ones (6 to 15).
constexpr uint32_t kCharClass = 4, kFirstNumericClass = 6, kLastNumericClass = 15;
constexpr uint32_t kComplexFlag = 0x0800;

std::size_t ElementSize(uint32_t type) {
  switch (type) {
    case kInt8:
    case kUInt8:
    case kUtf8:
      return 1;
    case kInt16:
    case kUInt16:
    case kUtf16:
      return 2;
    case kInt32:
    case kUInt32:
    case kSingle:
    case kUtf32:
      return 4;
    case kDouble:
    case kInt64:
    case kUInt64:
      return 8;
    default:
      return 0;
  }
}

// One element: its type and where its data lies.
struct Element {
  uint32_t type = 0;
  std::size_t data = 0;
  std::size_t size = 0;
};

// Reads the elements of bytes[begin, end) in order, in the file's byte order.
class Reader {
 public:
  Reader(const std::string& bytes, bool swapped) : bytes_(bytes), swapped_(swapped) {}

  uint32_t Word(std::size_t at) const {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const auto byte = static_cast<unsigned char>(bytes_[at + std::size_t(swapped_ ? 3 - i : i)]);
      value |= uint32_t(byte) << (8 * i);
    }
    return value;
  }

  // The element at `at`, which must end by `end`; `at` moves past it (and
  // its padding to 8 bytes). None when it does not fit.
  std::optional<Element> Next(std::size_t& at, std::size_t end) const {
    if (end < at || end - at < kTagSize) return std::nullopt;
    const uint32_t first = Word(at);
    if ((first >> 16) != 0) {  // small element: type, size and data in the tag
      const Element small{first & 0xFFFF, at + 4, first >> 16};
      if (small.size > 4) return std::nullopt;
      at += kTagSize;
      return small;
    }
    const Element element{first, at + kTagSize, Word(at + 4)};
    if (element.size > end - element.data) return std::nullopt;
    const std::size_t padded = (element.size + 7) / 8 * 8;
    at = element.data + (padded <= end - element.data ? padded : end - element.data);
    return element;
  }

  // A numeric or character array whose parts all lie in [begin, end).
  bool ArrayFits(std::size_t begin, std::size_t end) const {
    std::size_t at = begin;
    const auto flags = Next(at, end);
    if (!flags || flags->type != kUInt32 || flags->size != 8) return false;
    const uint32_t flagWord = Word(flags->data);
    const uint32_t arrayClass = flagWord & 0xFF;
    if (arrayClass != kCharClass && (arrayClass < kFirstNumericClass || arrayClass > kLastNumericClass)) return false;
    const auto dims = Next(at, end);
    if (!dims || dims->type != kInt32 || dims->size < 8 || dims->size % 4 != 0) return false;
    uint64_t count = 1;
    for (std::size_t d = 0; d < dims->size; d += 4) {
      const auto extent = static_cast<int32_t>(Word(dims->data + d));
      if (extent < 0) return false;
      // Any count beyond the file's length cannot fit it.
      if (extent != 0 && count > bytes_.size() / uint64_t(extent)) return false;
      count *= uint64_t(extent);
    }
    const auto name = Next(at, end);
    if (!name || name->type != kInt8) return false;
    const int parts = (flagWord & kComplexFlag) ? 2 : 1;
    for (int part = 0; part < parts; ++part) {
      const auto data = Next(at, end);
      if (!data) return false;
      const std::size_t size = ElementSize(data->type);
      if (size == 0 || count > data->size / size) return false;
    }
    return true;
  }

 private:
  const std::string& bytes_;
  bool swapped_;
};

}  // namespace

bool Level5LayoutFits(const std::string& bytes) {
  if (bytes.size() < kHeaderSize) return false;
  const bool native = bytes[kByteOrderAt] == 'I' && bytes[kByteOrderAt + 1] == 'M';
  const bool swapped = bytes[kByteOrderAt] == 'M' && bytes[kByteOrderAt + 1] == 'I';
  if (!native && !swapped) return false;
  // Version 0x0100: level 5 (0x0200 is an HDF5 file, which matio hands on).
  const int low = static_cast<unsigned char>(bytes[kVersionAt]);
  const int high = static_cast<unsigned char>(bytes[kVersionAt + 1]);
  if ((swapped ? (low << 8 | high) : (high << 8 | low)) != kLevel5Version) return false;
  const Reader reader(bytes, swapped);
  std::size_t at = kHeaderSize;
  while (bytes.size() - at >= kTagSize) {
    const auto variable = reader.Next(at, bytes.size());
    if (!variable || variable->type != kMatrix) return false;
    if (!reader.ArrayFits(variable->data, variable->data + variable->size)) return false;
  }
  return true;
}

}  // namespace matlab
