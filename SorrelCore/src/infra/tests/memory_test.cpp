#include "scratch_folder.h"
#include "sorrel/SorrelMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace Sorrel {
namespace {

bool Aligned64(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

TEST(SorrelAlloc, EveryElementTypeGetsAnAlignedBlock) {
  void* blocks[] = {SorrelAllocBit(5),    SorrelAllocUInt8(5),  SorrelAllocByte(5),
                    SorrelAllocInt16(5),  SorrelAllocInt32(5),  SorrelAllocReal32(5),
                    SorrelAllocReal64(5), SorrelAllocCplx32(5), SorrelAllocCplx64(5)};
  for (void* block : blocks) {
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(Aligned64(block));
    SorrelDelete(block);
  }
  SorrelDelete(nullptr);
}

// Runs each test in a fresh current directory, where the report is written.
class AllocReport : public testing::Test {
 protected:
  std::vector<std::string> ReportLines() const { return folder_.Lines("SorrelMemoryAllocError.txt"); }
  ScratchFolder folder_{"sorrel_report", ScratchFolder::kEnter};
};

TEST_F(AllocReport, ElevenLinesWithTextInTheirFormats) {
  DumpSorrelMemoryAllocError(40, "Failed SorrelAllocReal32");
  const std::vector<std::string> lines = ReportLines();
  ASSERT_EQ(lines.size(), 11u);
  const char* patterns[] = {
      "System tried to allocate 40 bytes\\.",
      "Failed SorrelAllocReal32 ",
      "The MemoryStatus structure is 32 bytes long\\.",
      "It should be 32\\.",
      "[0-9]{1,3} percent of memory is in use\\.",
      "There are [ 0-9]{7,} total Kbytes of physical memory\\.",
      "There are [ 0-9]{7,} free Kbytes of physical memory\\.",
      "There are [ 0-9]{7,} total Kbytes of paging file\\.",
      "There are [ 0-9]{7,} free Kbytes of paging file\\.",
      "There are [ 0-9a-f]{7,} total Kbytes of virtual memory\\.",
      "There are [ 0-9a-f]{7,} free Kbytes of virtual memory\\.",
  };
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i]))) << i << ": " << lines[i];
}

TEST_F(AllocReport, NullTextLeavesOutItsLineAndANewReportReplacesTheOld) {
  DumpSorrelMemoryAllocError(1000000, "first");
  DumpSorrelMemoryAllocError(16, nullptr);
  const std::vector<std::string> lines = ReportLines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "System tried to allocate 16 bytes.");
  EXPECT_EQ(lines[1], "The MemoryStatus structure is 32 bytes long.");
}

TEST_F(AllocReport, UnwritableFolderWritesNothingAndReturns) {
  std::filesystem::create_directory("SorrelMemoryAllocError.txt");  // a folder in the file's place
  DumpSorrelMemoryAllocError(8, "text");
  EXPECT_TRUE(std::filesystem::is_directory("SorrelMemoryAllocError.txt"));
}

}  // namespace
}  // namespace Sorrel
