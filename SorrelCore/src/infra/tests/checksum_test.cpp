#include "sorrel/Checksum.h"
#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Sorrel {
namespace {

// Published values of the standard CRC-32.
TEST(Checksum, StandardCheckValueAndTable) {
  EXPECT_EQ(Checksum::ComputeCRC32(9, "123456789", 0), 0xCBF43926u);
  EXPECT_EQ(Checksum::CRC32LookupTable[1], 0x77073096u);
  EXPECT_EQ(Checksum::CRC32LookupTable[255], 0x2D02EF8Du);
}

TEST(Checksum, EmptyBlockReturnsTheRunningValue) {
  EXPECT_EQ(Checksum::ComputeCRC32(0, "x", 5u), 5u);
  EXPECT_EQ(Checksum::ComputeCRC32(0, nullptr, 0u), 0u);
}

TEST(Checksum, ChainedBlocksEqualTheJoinedBlock) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  const unsigned int whole = Checksum::ComputeCRC32(static_cast<int>(text.size()), text.data(), 0);
  EXPECT_EQ(whole, 0x414FA339u);
  for (int split : {1, 10, 42}) {
    unsigned int part = Checksum::ComputeCRC32(split, text.data(), 0);
    part = Checksum::ComputeCRC32(static_cast<int>(text.size()) - split, text.data() + split, part);
    EXPECT_EQ(part, whole) << split;
  }
}

TEST(Checksum, SelfTestRecordsOnePassedCase) {
  UnitTestRecorder recorder;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Checksum::UnitTest(recorder));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "\n#  0.   SUCCESS  :Checksum :ComputeCRC32");
  EXPECT_EQ(recorder.GetTestCount(), 1);
  EXPECT_EQ(recorder.GetFailureCount(), 0);
}

}  // namespace
}  // namespace Sorrel
