#include "ScratchArena.h"

#include <cstdint>
#include <filesystem>

#include "demod_log_fixture.h"

namespace Sorrel {
namespace {

using ScratchArenaTest = DemodLogTest;

TEST_F(ScratchArenaTest, BlocksAreRoundedStackedAndReleasedNewestFirst) {
  ScratchArena arena;
  auto* first = static_cast<unsigned char*>(arena.Allocate(5));
  auto* second = static_cast<unsigned char*>(arena.Allocate(655360));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first + 8);
  EXPECT_EQ(arena.Used(), 8 + 655360);
  EXPECT_EQ(arena.BlockCount(), 2);
  arena.Release(1);
  EXPECT_EQ(arena.Used(), 8);
  // The freed room is handed out again.
  EXPECT_EQ(arena.Allocate(4), second);
  arena.Release(5);  // more than there are: stops at an empty stack
  EXPECT_EQ(arena.Used(), 0);
  EXPECT_EQ(arena.BlockCount(), 0);
  EXPECT_EQ(arena.HighWater(), 8 + 655360);
}

// An arena made after one was destroyed takes over its memory (already
// mapped) and starts empty; two living arenas never share memory.
TEST_F(ScratchArenaTest, ANewArenaTakesOverTheMemoryOfTheLastDestroyed) {
  void* before = nullptr;
  {
    ScratchArena first;
    before = first.Allocate(64);
    ASSERT_NE(before, nullptr);
  }
  ScratchArena second;
  EXPECT_EQ(second.Used(), 0);
  EXPECT_EQ(second.BlockCount(), 0);
  EXPECT_EQ(second.Allocate(8), before);
  ScratchArena third;
  void* own = third.Allocate(8);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, before);
}

// Stages keep doubles in blocks that follow blocks of ints; a block after one
// of any size must start where a double may be stored.
TEST_F(ScratchArenaTest, EveryBlockIsAlignedForDoubles) {
  for (long long first : {1LL, 4LL, 12LL, 8LL * 7 + 4 * 9}) {
    ScratchArena arena;
    ASSERT_NE(arena.Allocate(first), nullptr);
    const auto* next = arena.AllocateDoubles(3);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(next) % alignof(double), 0u) << "after a block of " << first;
  }
}

TEST_F(ScratchArenaTest, TheHundredAndFirstBlockFailsWithItsLogLine) {
  ScratchArena arena;
  for (int k = 0; k < ScratchArena::kMaxBlocks; ++k) ASSERT_NE(arena.AllocateDoubles(16), nullptr);
  EXPECT_EQ(arena.AllocateDoubles(16), nullptr);
  EXPECT_EQ(LogText(), "ERROR: Too many stack buffers\n");
  EXPECT_EQ(arena.BlockCount(), ScratchArena::kMaxBlocks);
}

TEST_F(ScratchArenaTest, ARequestPastTheSizeFailsAndChangesNothing) {
  ScratchArena arena;
  ASSERT_NE(arena.Allocate(5242880), nullptr);
  EXPECT_EQ(arena.Allocate(ScratchArena::kBytes - 5242880 + 1), nullptr);
  EXPECT_EQ(LogText(), "ERROR: Stack buffer overflow\n");
  EXPECT_EQ(arena.Used(), 5242880);
  EXPECT_EQ(arena.BlockCount(), 1);
  EXPECT_NE(arena.Allocate(ScratchArena::kBytes - 5242880), nullptr);  // exactly full fits
  EXPECT_EQ(arena.Allocate(-8), nullptr);
}

TEST_F(ScratchArenaTest, TheLogHoldsOnlyTheLastErrorAndAMissingFolderIsIgnored) {
  ScratchArena arena;
  arena.Allocate(ScratchArena::kBytes + 4);
  for (int k = 0; k < ScratchArena::kMaxBlocks; ++k) arena.Allocate(4);
  arena.Allocate(4);
  EXPECT_EQ(LogText(), "ERROR: Too many stack buffers\n");
  std::filesystem::remove_all(drives_ + "/C/TEMP");
  arena.Reset();
  EXPECT_EQ(arena.Allocate(ScratchArena::kBytes + 4), nullptr);  // no file, no crash
  EXPECT_FALSE(std::filesystem::exists(drives_ + "/C/TEMP/FSP.TXT"));
}

}  // namespace
}  // namespace Sorrel
