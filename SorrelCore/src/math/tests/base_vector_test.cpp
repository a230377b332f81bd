#include "sorrel/BaseVector.h"
#include "sorrel/VecReal32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Sorrel {
namespace {

// A concrete byte vector of the kind the integer vectors are.
class Bytes : public BaseVector<unsigned char> {
 public:
  explicit Bytes(int n) : BaseVector(n) { Create(n); }
  void Release() { Dealloc(); }

 protected:
  void Alloc(int n) override {
    if (n == 0) return;
    m_block = SorrelAllocUInt8(n);
    if (!m_block) SORREL_THROW(SORREL_MEMORY_ALLOCATION_ERROR);
  }
};

// A derived class that forgot its allocator.
class WithoutAllocator : public BaseVector<float> {};

VecReal32 Ramp(int n) {
  VecReal32 v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<float>(i);
  return v;
}

TEST(BaseVector, ShrinkingKeepsBlockAndElementsGrowingBackShowsThemAgain) {
  VecReal32 v = Ramp(10);
  const float* block = &v[0];
  v.Resize(4);
  EXPECT_EQ(v.GetSize(), 4);
  EXPECT_EQ(v.GetCapacity(), 10);
  EXPECT_EQ(&v[0], block);
  v.Resize(10);
  EXPECT_EQ(v[9], 9.0f);
  EXPECT_EQ(v.GetLastValue(), 9.0f);
}

TEST(BaseVector, GrowingBeyondCapacityAllocatesExactly) {
  VecReal32 v = Ramp(10);
  v.Resize(13);
  EXPECT_EQ(v.GetSize(), 13);
  EXPECT_EQ(v.GetCapacity(), 13);
  v.Resize(0);
  EXPECT_EQ(v.GetCapacity(), 13);
}

TEST(BaseVector, CreateAllocatesOnceThenFollowsTheGrowthRule) {
  VecReal32 empty;
  empty.Create(3);
  EXPECT_EQ(empty.GetCapacity(), 3);
  VecReal32 v = Ramp(10);
  v.Truncate(2, 2);
  v.Create(4);
  EXPECT_EQ(v.GetCapacity(), 10);
  EXPECT_EQ(v.GetSize(), 4);
  EXPECT_EQ(v[3], 3.0f);
  v.Create(12);
  EXPECT_EQ(v.GetCapacity(), 12);
  EXPECT_EQ(v.GetSize(), 12);
}

TEST(BaseVector, ViewMovesInsideTheBlockAndResizeResetsIt) {
  struct Case {
    const char* name;
    void (*move)(VecReal32&);
    int size;
    float first;
    float last;
  };
  const Case cases[] = {
      {"ShiftLeft(2)", [](VecReal32& v) { v.ShiftLeft(2); }, 8, 2, 9},
      {"Truncate(3, 4)", [](VecReal32& v) { v.Truncate(3, 4); }, 4, 3, 6},
      {"ShiftLeft(0)", [](VecReal32& v) { v.ShiftLeft(0); }, 10, 0, 9},
  };
  for (const Case& c : cases) {
    VecReal32 v = Ramp(10);
    c.move(v);
    EXPECT_EQ(v.GetSize(), c.size) << c.name;
    EXPECT_EQ(v[0], c.first) << c.name;
    EXPECT_EQ(v.GetLastValue(), c.last) << c.name;
    EXPECT_EQ(v.GetCapacity(), 10) << c.name;
    v.Resize(8);
    EXPECT_EQ(v[0], 0.0f) << c.name;
    EXPECT_EQ(v[7], 7.0f) << c.name;
  }
}

TEST(BaseVector, SetZeroClearsOnlyTheView) {
  VecReal32 v = Ramp(6);
  v.Truncate(2, 3);
  v.SetZero();
  v.Resize(6);
  const float expected[] = {0, 1, 0, 0, 0, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], expected[i]) << i;
}

TEST(BaseVector, Crc32CoversTheViewBytes) {
  const char* text = "This is a test";
  Bytes bytes(static_cast<int>(std::strlen(text)));
  for (int i = 0; i < bytes.GetSize(); ++i) bytes[i] = static_cast<unsigned char>(text[i]);
  EXPECT_EQ(bytes.ComputeCRC32(), 0xC07A9F32u);
  bytes.Truncate(0, 0);
  EXPECT_EQ(bytes.ComputeCRC32(), 0u);
}

TEST(BaseVector, ReleasedBlockIsNotFreedAgain) {
  Bytes bytes(4);
  bytes.Release();
  bytes.Create(2);  // allocates anew; the destructor frees only that block
  EXPECT_EQ(bytes.GetSize(), 2);
  EXPECT_EQ(bytes.GetCapacity(), 2);
}

TEST(BaseVector, ZeroElementsAllocateNothing) {
  VecReal32 v(0);
  EXPECT_EQ(v.GetSize(), 0);
  EXPECT_EQ(v.GetCapacity(), 0);
  VecReal32 empty;
  EXPECT_EQ(empty.GetSize(), 0);
  empty.Resize(0);
  EXPECT_EQ(empty.GetCapacity(), 0);
}

TEST(BaseVector, MissingAllocatorIsAnUnexpectedSoftwareError) {
  WithoutAllocator v;
  try {
    v.Resize(3);
    FAIL() << "nothing thrown";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_UNEXPECTED_SOFTWARE_ERROR);
    EXPECT_STREQ(e.message, "unexpected software error");
  }
  EXPECT_EQ(v.GetSize(), 0);
  EXPECT_EQ(v.GetCapacity(), 0);
}

}  // namespace
}  // namespace Sorrel
