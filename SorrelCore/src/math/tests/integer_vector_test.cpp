#include "scratch_folder.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/VecInt16.h"
#include "sorrel/VecInt32.h"
#include "sorrel/VecUInt32.h"
#include "sorrel/VecUInt8.h"
#include "vector_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace Sorrel {
namespace {

template <typename V>
std::vector<long long> IntegerValues(const V& v) {
  std::vector<long long> out;
  for (int i = 0; i < v.GetSize(); ++i) out.push_back(v[i]);
  return out;
}

TEST(IntegerVectorArithmetic, SixteenBitOperationsSaturate) {
  struct Case {
    const char* name;
    void (*apply)(VecInt16& x);
    std::vector<long long> expected;
  };
  const Case cases[] = {
      {"add", [](VecInt16& x) { x += Make<VecInt16, short>({10000, -10000, 5}); }, {32767, -32768, 6}},
      {"sub", [](VecInt16& x) { x.Sub(Make<VecInt16, short>({-10000, 10000, 5})); }, {32767, -32768, -4}},
      {"mul", [](VecInt16& x) { x *= Make<VecInt16, short>({2, 2, -3}); }, {32767, -32768, -3}},
      {"add constant", [](VecInt16& x) { x.Add(short{5000}); }, {32767, -25000, 5001}},
      {"sub constant", [](VecInt16& x) { x -= short{5000}; }, {25000, -32768, -4999}},
      {"mul constant", [](VecInt16& x) { x.Mul(short{-2}); }, {-32768, 32767, -2}},
  };
  for (const Case& c : cases) {
    VecInt16 x = Make<VecInt16, short>({30000, -30000, 1});
    c.apply(x);
    EXPECT_EQ(IntegerValues(x), c.expected) << c.name;
  }
}

TEST(IntegerVectorArithmetic, ThirtyTwoBitConstantProductWrapsAndVectorOperationsSaturate) {
  VecInt32 x = Make<VecInt32>({1, -2, 5});
  VecInt32& same = (x *= 3);
  EXPECT_EQ(&same, &x);
  EXPECT_EQ(IntegerValues(x), (std::vector<long long>{3, -6, 15}));
  VecInt32 big = Make<VecInt32>({0x40000000, 2147483647});
  big.Mul(4);
  EXPECT_EQ(IntegerValues(big), (std::vector<long long>{0, -4}));
  VecInt32 sum = Make<VecInt32>({2147483000, -2147483000});
  sum += Make<VecInt32>({1000, -1000});
  EXPECT_EQ(IntegerValues(sum), (std::vector<long long>{2147483647, -2147483648LL}));
}

TEST(IntegerVectorStatistics, ExtremaFirstOccurrenceAndSaturatedSum) {
  const VecInt16 v = Make<VecInt16, short>({3, 30000, -7, 30000, -7});
  short value = 0;
  int index = -1;
  v.Max(value, index);
  EXPECT_EQ(value, 30000);
  EXPECT_EQ(index, 1);
  v.Min(value, index);
  EXPECT_EQ(value, -7);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(v.Sum(), 32767);
  EXPECT_EQ(Make<VecInt32>({5, -9, 4}).Sum(), 0);
  EXPECT_EQ(Make<VecInt32>({5, -9, 4}).Min(), -9);
}

TEST(IntegerVectorCopy, CopiesOwnTheirBlocks) {
  VecInt32 a = Make<VecInt32>({1, 2, 3});
  VecInt32 b(a);
  b[0] = 7;
  EXPECT_EQ(a[0], 1);
  VecUInt32 u = Make<VecUInt32>({4u, 5u});
  VecUInt32 w(10);
  w = u;
  EXPECT_EQ(w.GetCapacity(), 2);
  w[1] = 9;
  EXPECT_EQ(u[1], 5u);
  VecUInt8 bytes;
  const unsigned char raw[] = {200, 1, 2};
  bytes.Import(raw, 3);
  unsigned char out[3] = {};
  bytes.Export(out, 3);
  EXPECT_EQ(out[0], 200);
  EXPECT_EQ(out[2], 2);
}

TEST(IntegerVectorCompare, ToleranceIsInclusiveAndInThirtyTwoBits) {
  const VecInt32 a = Make<VecInt32>({1, 2, 3});
  const VecInt32 b = Make<VecInt32>({1, 3, 3});
  EXPECT_TRUE(a.IsEqual(b, 1));
  EXPECT_FALSE(a.IsEqual(b, 0));
  EXPECT_FALSE(a.IsEqual(Make<VecInt32>({1, 2}), 5));
  EXPECT_TRUE(VecInt16().IsEqual(VecInt16(), 0));
  // 0 and 0xFFFFFFFF differ by one as 32-bit patterns.
  EXPECT_TRUE(Make<VecUInt32>({0u}).IsEqual(Make<VecUInt32>({0xFFFFFFFFu}), 1));
}

TEST(IntegerVectorText, ConsoleListingShortensAroundTheSeparator) {
  const VecUInt32 v = Make<VecUInt32>({1u, 2u, 3u, 4000000000u, 5u});
  EXPECT_EQ(Printed([&] { v.Dump(2); }),
            "\n [ 0]= 1\n [ 1]= 2\n.................\n [ 3]= 4000000000\n [ 4]= 5");
  EXPECT_EQ(Printed([&] { v.Dump(3); }), "\n [ 0]= 1\n [ 1]= 2\n [ 2]= 3\n [ 3]= 4000000000\n [ 4]= 5");
  EXPECT_EQ(Printed([] { Make<VecUInt8, unsigned char>({255}).Dump(1); }), "\n [ 0]= 255");
}

class IntegerVectorFiles : public testing::Test {
 protected:
  std::string Path(const char* name) const { return folder_.File(name); }
  ScratchFolder folder_{"sorrel_int_text"};
};

TEST_F(IntegerVectorFiles, DumpsReadBack) {
  const VecInt16 v16 = Make<VecInt16, short>({-32768, 0, 32767, 12});
  v16.Dump(Path("v16.txt").c_str(), false);
  VecInt16 back16;
  back16.Import(Path("v16.txt").c_str(), true);
  EXPECT_TRUE(back16.IsEqual(v16, 0));

  const VecInt32 v32 = Make<VecInt32>({-2147483647 - 1, 7});
  v32.Dump(Path("v32.txt").c_str(), false);
  VecInt32 back32;
  back32.Import(Path("v32.txt").c_str(), false);
  EXPECT_TRUE(back32.IsEqual(v32, 0));

  const VecUInt32 u = Make<VecUInt32>({4294967295u, 0u, 2147483648u});
  u.Dump(Path("u.txt").c_str(), false);
  VecUInt32 backU;
  backU.Import(Path("u.txt").c_str(), false);
  EXPECT_EQ(IntegerValues(backU), IntegerValues(u));
}

TEST_F(IntegerVectorFiles, FileLinesAndLowBitsOnImport) {
  Make<VecInt16, short>({5, -6}).Dump(Path("a.txt").c_str(), false);
  std::ifstream in(Path("a.txt"));
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "         0        5\n         1        -6\n");
  std::ofstream(Path("b.txt")) << "70000\n-1\nx 5\n";
  VecInt16 v;
  v.Import(Path("b.txt").c_str(), false);
  EXPECT_EQ(IntegerValues(v), (std::vector<long long>{70000 - 65536, -1}));
  EXPECT_THROW(v.Import(Path("missing.txt").c_str(), false), SorrelException);
}

TEST(IntegerVectorSelfTest, UnsignedClassesPass) {
  UnitTestRecorder recorder;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(VecUInt8::UnitTest(recorder));
  EXPECT_TRUE(VecUInt32::UnitTest(recorder));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(recorder.GetFailureCount(), 0);
  EXPECT_GE(recorder.GetTestCount(), 4);
}

}  // namespace
}  // namespace Sorrel
