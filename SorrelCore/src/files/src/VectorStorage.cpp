// Binary vector files of the floating-point vectors: a 108-byte header that
// names the class and the element count, then the raw elements.

#include "FileAccess.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Sorrel {
namespace {

// Header integers and elements are copied to and from disk without byte swapping, so the host's
// byte order is the file's.
static_assert(std::endian::native == std::endian::little, "vector files are little-endian");

constexpr int kHeaderSize = 108;
// Written into each header; ReadHeader does not compare it.
constexpr std::int32_t kHeaderMark = 26;
constexpr std::int32_t kVersion = 1;

// Field offsets of the header.
constexpr int kTextOffset = 0, kTextSize = 64;
// Four 32-bit integers fill bytes 64 to 79, and three floats follow in bytes 80 to 91. Bytes 92 to
// 107 stay zero.
constexpr int kMarkOffset = 64, kVersionOffset = 68, kTypeOffset = 72, kCountOffset = 76, kAuxOffset = 80;

// The code decides on loading whether a file fits the vector class; the name appears only in the
// header's text.
struct StorageKind {
  std::int32_t code;
  const char* name;
};

// A class without a specialisation would get code 0 and a null name, so each stored class needs
// its own entry. Changing an existing code makes files already written unreadable.
template <typename V>
constexpr StorageKind kKind{};
template <>
constexpr StorageKind kKind<VecCplx64>{100, "VecCplx64"};
template <>
constexpr StorageKind kKind<VecReal64>{101, "VecReal64"};
template <>
constexpr StorageKind kKind<VecCplx32>{102, "VecCplx32"};
template <>
constexpr StorageKind kKind<VecReal32>{103, "VecReal32"};

struct Header {
  unsigned char bytes[kHeaderSize];

  // memcpy is used because the byte array has no alignment guarantee for wider types.
  std::int32_t Int(int offset) const {
    std::int32_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
  }
  void SetInt(int offset, std::int32_t value) { std::memcpy(bytes + offset, &value, sizeof value); }
  float Aux(int i) const {
    float value;
    std::memcpy(&value, bytes + kAuxOffset + 4 * i, sizeof value);
    return value;
  }
};

// Zero-initialising the header gives unused bytes a fixed value. The text reads, for example,
// "VecReal32, length=5"; it is for people, since loading takes the count from its own field.
Header MakeHeader(const StorageKind& kind, int count, float a, float b, float c) {
  Header header{};
  std::snprintf(reinterpret_cast<char*>(header.bytes + kTextOffset), kTextSize, "%s, length=%d", kind.name, count);
  header.SetInt(kMarkOffset, kHeaderMark);
  header.SetInt(kVersionOffset, kVersion);
  header.SetInt(kTypeOffset, kind.code);
  header.SetInt(kCountOffset, count);
  const float aux[3] = {a, b, c};
  std::memcpy(header.bytes + kAuxOffset, aux, sizeof aux);
  return header;
}

void StoreFile(const char* path, const Header& header, const void* elements, std::size_t bytes) {
  FileStream file(path, "wb");
  if (!file.IsOpen()) SORREL_THROW(SORREL_FILE_OPEN_ERROR);
  // Close belongs to the condition, so a failure reported only at closing also counts as a write
  // error.
  if (!file.Write(header.bytes, kHeaderSize) || !file.Write(elements, bytes) || !file.Close())
    SORREL_THROW(SORREL_FILE_WRITE_ERROR);
}

// Reads and checks the header of an open file: version, then class. The
// count must be one the file can hold.
Header ReadHeader(FileStream& file, const StorageKind& kind, std::size_t elementSize) {
  Header header;
  // Consumes the 108 header bytes, so the file must stand at its start on entry. The whole-vector
  // Load reads its elements straight afterwards and relies on Size keeping the position.
  if (!file.Read(header.bytes, kHeaderSize)) SORREL_THROW(SORREL_FILE_READ_ERROR);
  if (header.Int(kVersionOffset) != kVersion) SORREL_THROW(SORREL_FILE_VERSION_ERROR);
  if (header.Int(kTypeOffset) != kind.code) SORREL_THROW(SORREL_FILE_TYPE_ERROR);
  const std::int32_t count = header.Int(kCountOffset);
  const long size = file.Size();
  // The size is tested against the header first, since a negative difference would turn into a
  // huge unsigned number. Dividing avoids the overflow that count times elementSize could cause.
  // With 8-byte elements, a 148-byte file has room for 40 / 8 = 5, so a count of 5 passes and 6
  // throws. Extra bytes after the elements are accepted.
  if (count < 0 || size < kHeaderSize ||
      static_cast<unsigned long>(count) > static_cast<unsigned long>(size - kHeaderSize) / elementSize)
    SORREL_THROW(SORREL_FILE_READ_ERROR);
  return header;
}

// Replaces the vector's contents with count elements read from the file's
// current position; the vector is empty when they cannot all be read.
template <typename V>
void ReadElements(FileStream& file, V& v, int count) {
  v.Resize(count);
  // The count test comes first so that element 0 of an empty vector is not touched.
  if (count > 0 && !file.Read(&v[0], sizeof(v[0]) * static_cast<std::size_t>(count))) {
    v.Resize(0);
    SORREL_THROW(SORREL_FILE_READ_ERROR);
  }
}

template <typename V>
void StoreVector(const V& v, const char* path, float a, float b, float c) {
  const int n = v.GetSize();
  // An empty vector passes a null pointer with zero bytes, and its file is the header alone.
  const void* elements = n > 0 ? &const_cast<V&>(v)[0] : nullptr;  // read only
  StoreFile(path, MakeHeader(kKind<V>, n, a, b, c), elements, sizeof(v[0]) * static_cast<std::size_t>(n));
}

}  // namespace

// Writes zeros for the three extra header floats. Derived selects the class code, so it must be
// the object's real class.
template <typename T, typename Derived>
void FloatVector<T, Derived>::Store(const char* path) const {
  StoreVector(static_cast<const Derived&>(*this), path, 0.0f, 0.0f, 0.0f);
}

template <typename T, typename Derived>
void FloatVector<T, Derived>::Load(const char* path) {
  Derived& self = static_cast<Derived&>(*this);
  // Emptied before the file is opened, so a failure at any later step leaves an empty vector
  // instead of the old contents.
  self.Resize(0);
  FileStream file(path, "rb");
  if (!file.IsOpen()) SORREL_THROW(SORREL_FILE_OPEN_ERROR);
  const Header header = ReadHeader(file, kKind<Derived>, sizeof(T));
  ReadElements(file, self, header.Int(kCountOffset));
}

// The template bodies are defined in this source file, so these instantiations provide them to
// other code; a further vector class needs its own pair.
template void FloatVector<float, VecReal32>::Store(const char*) const;
template void FloatVector<float, VecReal32>::Load(const char*);
template void FloatVector<double, VecReal64>::Store(const char*) const;
template void FloatVector<double, VecReal64>::Load(const char*);
template void FloatVector<Cplx32, VecCplx32>::Store(const char*) const;
template void FloatVector<Cplx32, VecCplx32>::Load(const char*);
template void FloatVector<Cplx64, VecCplx64>::Store(const char*) const;
template void FloatVector<Cplx64, VecCplx64>::Load(const char*);

// Same format as the plain Store, with a, b and c in the header. The plain Load reads such a file
// too and ignores them.
void VecCplx32::Store(const char* path, float a, float b, float c) const { StoreVector(*this, path, a, b, c); }

// Reads only the header and leaves this vector's elements alone. The three floats are assigned
// before the version and class checks, so they may have changed even when this throws; count is
// set only on success.
void VecCplx32::Load(const char* path, int& count, float& a, float& b, float& c) {
  FileStream file(path, "rb");
  if (!file.IsOpen()) SORREL_THROW(SORREL_FILE_OPEN_ERROR);
  Header header;
  if (!file.Read(header.bytes, kHeaderSize)) SORREL_THROW(SORREL_FILE_READ_ERROR);
  a = header.Aux(0);
  b = header.Aux(1);
  c = header.Aux(2);
  // ReadHeader reads the header itself, so the file has to be rewound first.
  file.Seek(0);
  count = ReadHeader(file, kKind<VecCplx32>, sizeof(Cplx32)).Int(kCountOffset);
}

// Loads count elements beginning at element start, and leaves the vector empty on failure.
void VecCplx32::Load(const char* path, int start, int count) {
  Resize(0);
  FileStream file(path, "rb");
  if (!file.IsOpen()) SORREL_THROW(SORREL_FILE_OPEN_ERROR);
  const std::int32_t stored = ReadHeader(file, kKind<VecCplx32>, sizeof(Cplx32)).Int(kCountOffset);
  // Subtracting cannot overflow, as both values are non-negative by then, while start + count
  // could. With 10 stored and a count of 4, start may be at most 6. An empty slice at the very end
  // is allowed.
  if (start < 0 || count < 0 || start > stored - count) SORREL_THROW(SORREL_FILE_READ_ERROR);
  // The offset is in bytes from the start of the file: with 8-byte elements, start 3 gives 108 +
  // 24 = 132.
  if (!file.Seek(kHeaderSize + static_cast<long>(sizeof(Cplx32)) * start)) SORREL_THROW(SORREL_FILE_READ_ERROR);
  ReadElements(file, *this, count);
}

}  // namespace Sorrel
