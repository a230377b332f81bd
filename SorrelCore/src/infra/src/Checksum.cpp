#include "sorrel/Checksum.h"

#include "sorrel/UnitTestRecorder.h"

#include <array>
#include <cstring>

namespace Sorrel {
namespace {

constexpr std::array<unsigned int, 256> MakeCrc32Table() {
  std::array<unsigned int, 256> table{};
  for (unsigned int i = 0; i < 256; ++i) {
    unsigned int c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

}  // namespace

const std::array<unsigned int, 256> Checksum::CRC32LookupTable = MakeCrc32Table();

unsigned int Checksum::ComputeCRC32(int length, const void* data, unsigned int crc) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  unsigned int c = ~crc;
  for (int i = 0; i < length; ++i) c = (c >> 8) ^ CRC32LookupTable[(c ^ bytes[i]) & 0xFFu];
  return ~c;
}

bool Checksum::UnitTest(UnitTestRecorder& recorder) {
  const char* text = "This is a test";
  const int length = static_cast<int>(std::strlen(text));
  const unsigned int whole = ComputeCRC32(length, text, 0);
  unsigned int chained = 0;
  for (int i = 0; i < length; ++i) chained = ComputeCRC32(1, text + i, chained);
  const bool passed = whole == 0xC07A9F32u && chained == 0xC07A9F32u;
  recorder.AddTestRecord("Checksum", "ComputeCRC32", passed);
  return passed;
}

}  // namespace Sorrel
