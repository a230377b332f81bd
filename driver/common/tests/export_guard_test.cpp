#include "driver/export_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace driver {
namespace {

// Callers pass text buffers of a fixed size (1024 bytes for values): a
// result never writes past it, so one of 1024 characters or more arrives
// cut to 1023 with its terminating zero in the last byte.
TEST(CopyText, StaysInsideTheCallersBuffer) {
  struct Case {
    size_t length, bufferSize, arrives;
  };
  const Case cases[] = {{1023, kTextBufferSize, 1023}, {1024, kTextBufferSize, 1023},
                        {5000, kTextBufferSize, 1023}, {0, kTextBufferSize, 0},
                        {300, kShortTextBufferSize, 255}, {7, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<char> buffer(c.bufferSize + 8, '#');
    const std::string text(c.length, 'x');
    CopyText(buffer.data(), text, c.bufferSize);
    EXPECT_EQ(std::string(buffer.data()), text.substr(0, c.arrives));
    for (size_t i = c.bufferSize; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << i;
  }
  CopyText(nullptr, "x");  // no buffer: nothing to do
}

}  // namespace
}  // namespace driver
