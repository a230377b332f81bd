#pragma once

#include "sorrel/SorrelApi.h"

#include <array>

namespace Sorrel {

class UnitTestRecorder;

// The standard CRC-32 (reflected polynomial 0xEDB88320, as in ISO 3309 and
// IEEE 802.3).
class SORREL_API Checksum {
 public:
  // Entry i is the CRC-32 of the single byte i.
  static const std::array<unsigned int, 256> CRC32LookupTable;

  // CRC-32 of length bytes at data, continuing from crc: 0 starts a new
  // checksum, a previous result continues over a following block.
  static unsigned int ComputeCRC32(int length, const void* data, unsigned int crc);

  static bool UnitTest(UnitTestRecorder& recorder);
};

}  // namespace Sorrel
