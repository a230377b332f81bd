#pragma once

#include "pseudodriver.h"

namespace vond {

// A pseudo driver that reads a text held in memory and discards everything
// written to it. The command processor lays one over its current driver's
// primary to parse a text as if it came from the bus.
class BufferDriver : public PseudoDriver {
 public:
  // data: caller-owned, never null, must outlive the driver; a negative
  // length means the length of the NUL-terminated text.
  BufferDriver(Driver* primary, const char* data, int length, bool raw, bool endOnClear);

  // The text is the driver's source in memory.
  int NextByte() override { return NextMemoryByte(); }
  // Dropped: nothing written reaches any output.
  void PutChar(char /*c*/) override {}
  // The argument checks only: every byte would be dropped.
  void Write(const char* data, int length) override { CheckWrite(data, length); }
};

}  // namespace vond
