/*
 * Checks the allocation functions: blocks come aligned to 64 bytes, lengths below one give null,
 * and a test hook makes allocations fail on demand.
 */
#include "ipp/ipps.h"
#include "ipp/testing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

bool Aligned64(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

TEST(IppMemory, BlocksAreAlignedTo64BytesForEveryType) {
  for (int len : {1, 3, 17, 1000}) {
    void* blocks[] = {ippsMalloc_8u(len),  ippsMalloc_8s(len),  ippsMalloc_16s(len),  ippsMalloc_32s(len),
                      ippsMalloc_32f(len), ippsMalloc_64f(len), ippsMalloc_32fc(len), ippsMalloc_64fc(len)};
    for (void* b : blocks) {
      ASSERT_NE(b, nullptr);
      EXPECT_TRUE(Aligned64(b));
      ippsFree(b);
    }
  }
}

TEST(IppMemory, NoBlockForLengthsBelowOne) {
  EXPECT_EQ(ippsMalloc_32f(0), nullptr);
  EXPECT_EQ(ippsMalloc_64fc(-5), nullptr);
  ippsFree(nullptr);  // ignored
}

TEST(IppMemory, TestHookRefusesAllocationsUntilCleared) {
  ipp_testing::FailAllocations(true);
  EXPECT_EQ(ippsMalloc_32f(10), nullptr);
  EXPECT_EQ(ippsMalloc_8u(1), nullptr);
  // The hook stays in force across calls, so it is cleared before the test ends; otherwise later
  // tests in this process could get no blocks.
  ipp_testing::FailAllocations(false);
  Ipp32f* block = ippsMalloc_32f(10);
  EXPECT_NE(block, nullptr);
  ippsFree(block);
}

}  // namespace
