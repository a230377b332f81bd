#include "ipp/testing.h"
#include "scratch_folder.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Sorrel {
namespace {

// Every test runs in a fresh current directory (the report's folder) with the
// platform allocator refusing every block.
class AllocationFailure : public testing::Test {
 protected:
  void SetUp() override { ipp_testing::FailAllocations(true); }
  void TearDown() override { ipp_testing::FailAllocations(false); }
  std::vector<std::string> Report() const { return folder_.Lines("SorrelMemoryAllocError.txt"); }
  ScratchFolder folder_{"sorrel_nomem", ScratchFolder::kEnter};
};

template <typename V>
SorrelException ConstructionFailure(int n) {
  try {
    V v(n);
  } catch (const SorrelException& e) {
    return e;
  }
  return SorrelException{SORREL_NO_ERROR, nullptr, nullptr, 0};
}

TEST_F(AllocationFailure, ConstructorsReportAndThrowMemoryAllocationError) {
  struct Case {
    SorrelException (*construct)(int);
    const char* firstLine;
    const char* secondLine;
  };
  const Case cases[] = {
      {ConstructionFailure<VecReal32>, "System tried to allocate 40 bytes.", "Failed SorrelAllocReal32 "},
      {ConstructionFailure<VecReal64>, "System tried to allocate 80 bytes.", "Failed SorrelAllocReal64 "},
      {ConstructionFailure<VecCplx32>, "System tried to allocate 80 bytes.", "Failed SorrelAllocCplx32 "},
      {ConstructionFailure<VecCplx64>, "System tried to allocate 160 bytes.", "Failed SorrelAllocCplx64 "},
  };
  for (const Case& c : cases) {
    const SorrelException e = c.construct(10);
    EXPECT_EQ(e.code, SORREL_MEMORY_ALLOCATION_ERROR) << c.secondLine;
    EXPECT_STREQ(e.message, "memory allocation error");
    const std::vector<std::string> lines = Report();
    ASSERT_EQ(lines.size(), 11u) << c.secondLine;
    EXPECT_EQ(lines[0], c.firstLine);
    EXPECT_EQ(lines[1], c.secondLine);
  }
}

TEST_F(AllocationFailure, EmptyVectorsNeedNoStorage) {
  VecReal32 v(0);
  v.Resize(0);
  EXPECT_EQ(v.GetSize(), 0);
  EXPECT_FALSE(std::filesystem::exists("SorrelMemoryAllocError.txt"));
}

TEST_F(AllocationFailure, FailedGrowthOrAssignmentLeavesTheVectorEmpty) {
  ipp_testing::FailAllocations(false);
  VecReal64 grown(4);
  VecCplx32 assigned(2);
  const VecCplx32 source(8);
  ipp_testing::FailAllocations(true);
  EXPECT_THROW(grown.Resize(5), SorrelException);
  EXPECT_EQ(grown.GetSize(), 0);
  EXPECT_EQ(grown.GetCapacity(), 0);
  EXPECT_THROW(assigned = source, SorrelException);
  EXPECT_EQ(assigned.GetSize(), 0);
  EXPECT_EQ(assigned.GetCapacity(), 0);
  grown.Resize(0);  // usable again
  EXPECT_EQ(grown.GetSize(), 0);
}

}  // namespace
}  // namespace Sorrel
