/*
 * Points a pseudo driver at a caller's text in memory, measuring the text itself when the given
 * length is negative.
 */
#include "bufferdriver.h"

#include <cstring>

#include "assertfailed.h"

namespace vond {
BufferDriver::BufferDriver(Driver* primary, const char* data, int length, bool raw, bool endOnClear)
    : PseudoDriver(primary, 0, raw, endOnClear) {
  VOND_ASSERT(data != nullptr);
  SetMemorySource(reinterpret_cast<const uint8_t*>(data), length < 0 ? static_cast<int>(std::strlen(data)) : length);
}

}  // namespace vond
