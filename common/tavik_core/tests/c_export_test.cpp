#include "tavik/c_export.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace c_export_test {
namespace {

// A caller's control word unlike the one the guard loads: rounding toward
// zero, double precision, every exception masked.
constexpr uint16_t kCallersWord = 0x0E7F;

class GuardedEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = tavik::Get8087CW();
    tavik::Restore8087CW(kCallersWord);
  }
  void TearDown() override { tavik::Restore8087CW(original_); }

 private:
  uint16_t original_ = 0;
};

TEST_F(GuardedEntry, RunsTheWorkUnderTheApplicationsWordAndRestoresTheCallers) {
  uint16_t inside = 0;
  const int32_t result = tavik::Guarded(int32_t(-1), [&] {
    inside = tavik::Get8087CW();
    return int32_t(7);
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(inside, tavik::kLoaded8087CW);
  EXPECT_EQ(tavik::Get8087CW(), kCallersWord);
}

TEST_F(GuardedEntry, AThrowGivesTheExportsOwnFailureValueAndRestoresTheWord) {
  // Each library chooses its failure value; the entry returns it unchanged.
  for (const int32_t failure : {int32_t(0), int32_t(-1), int32_t(-200), int32_t(1)}) {
    SCOPED_TRACE(failure);
    const int32_t result = tavik::Guarded(failure, []() -> int32_t { throw std::runtime_error("work failed"); });
    EXPECT_EQ(result, failure);
    EXPECT_EQ(tavik::Get8087CW(), kCallersWord);
  }
  const double real = tavik::Guarded(-1.5, []() -> double { throw 3; });
  EXPECT_EQ(real, -1.5);
  EXPECT_EQ(tavik::Get8087CW(), kCallersWord);
}

TEST_F(GuardedEntry, AThrowInAnExportWithoutResultStopsThereAndRestoresTheWord) {
  int reached = 0;
  tavik::Guarded([&] {
    reached = 1;
    throw std::bad_alloc();
    reached = 2;  // never runs
  });
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(tavik::Get8087CW(), kCallersWord);
}

// A caller's buffer of a given size: the text arrives cut to size - 1 bytes
// with its terminating zero, and nothing past the buffer is written.
TEST(CopyText, StaysInsideTheCallersBuffer) {
  struct Case {
    size_t length, bufferSize, arrives;
  };
  const Case cases[] = {{1023, 1025, 1023}, {1024, 1025, 1024}, {5000, 1025, 1024},
                        {0, 256, 0},        {300, 256, 255},    {256, 256, 255},
                        {7, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " into " << c.bufferSize);
    std::vector<char> buffer(c.bufferSize + 8, '#');
    std::string text;
    for (size_t i = 0; i < c.length; ++i) text += char('a' + i % 26);
    tavik::CopyText(buffer.data(), text, c.bufferSize);
    EXPECT_EQ(std::string(buffer.data()), text.substr(0, c.arrives));
    for (size_t i = c.bufferSize; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << i;
  }
}

TEST(CopyText, WritesNothingWithoutABufferOrRoom) {
  tavik::CopyText(nullptr, "x", 10);
  char one = '#';
  tavik::CopyText(&one, "x", 0);
  EXPECT_EQ(one, '#');
}

TEST(CopyArray, CopiesTheShorterLengthAndLeavesTheRest) {
  const std::vector<int32_t> values = {1, 2, 3, 4, 5};
  struct Case {
    size_t room, copied;
  };
  for (const Case c : {Case{3, 3}, Case{5, 5}, Case{8, 5}, Case{0, 0}}) {
    SCOPED_TRACE(c.room);
    std::vector<int32_t> out(c.room + 2, -9);
    EXPECT_EQ(tavik::CopyArray<int32_t>(out.data(), c.room, values), c.copied);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], i < c.copied ? values[i] : -9) << i;
  }
  EXPECT_EQ(tavik::CopyArray<int32_t>(nullptr, 4, values), 0u);
}

TEST(TextArg, ReadsNullAsEmpty) {
  EXPECT_EQ(tavik::TextArg(nullptr), "");
  EXPECT_EQ(tavik::TextArg("Span"), "Span");
}

}  // namespace
}  // namespace c_export_test
