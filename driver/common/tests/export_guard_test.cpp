#include "driver/export_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace driver {
namespace {

// Callers pass text buffers of a fixed size: a result never writes past
// it. A value buffer holds the longest value, an option list of 1024
// characters, whole; a longer text arrives cut to 1024 with its terminating
// zero in the last byte.
TEST(CopyText, StaysInsideTheCallersBuffer) {
  struct Case {
    size_t length, bufferSize, arrives;
  };
  const Case cases[] = {{1023, kValueTextBufferSize, 1023}, {1024, kValueTextBufferSize, 1024},
                        {5000, kValueTextBufferSize, 1024}, {0, kValueTextBufferSize, 0},
                        {300, kShortTextBufferSize, 255},   {7, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<char> buffer(c.bufferSize + 8, '#');
    const std::string text(c.length, 'x');
    CopyText(buffer.data(), text, c.bufferSize);
    EXPECT_EQ(std::string(buffer.data()), text.substr(0, c.arrives));
    for (size_t i = c.bufferSize; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << i;
  }
  std::vector<char> buffer(kValueTextBufferSize + 8, '#');
  CopyText(buffer.data(), std::string(1024, 'o'));  // a value buffer by default
  EXPECT_EQ(std::string(buffer.data()), std::string(1024, 'o'));
  CopyText(nullptr, "x");  // no buffer: nothing to do
}

}  // namespace
}  // namespace driver
