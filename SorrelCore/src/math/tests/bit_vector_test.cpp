#include "scratch_folder.h"
#include "sorrel/BitVector.h"
#include "sorrel/VecInt16.h"
#include "vector_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace Sorrel {
namespace {

std::string Rows(const BitVector& b) {
  std::string out;
  for (int r = 0; r < b.GetCodeLen(); ++r) {
    if (r) out += ' ';
    for (int c = 0; c < b.GetCodeWordLen(); ++c) out += b[r][c] == 0 ? '0' : b[r][c] == 1 ? '1' : 'x';
  }
  return out;
}

BitVector Filled(int rows, int cols, unsigned char value) {
  BitVector b(rows, cols);
  b.Set(value);
  return b;
}

TEST(BitVectorWords, WordsBecomeRowsMostSignificantFirstAndBack) {
  const VecInt16 words = Make<VecInt16, short>({1, 3, 2, 0});
  const BitVector bits(words, 2);
  EXPECT_EQ(Rows(bits), "01 11 10 00");
  const unsigned char byHand[] = {0, 1, 1, 1, 1, 0, 0, 0};
  BitVector manual;
  manual.Import(byHand, 4, 2);
  EXPECT_TRUE(bits.IsEqual(manual));
  VecInt16 back;
  bits.Export(back, 4);
  EXPECT_TRUE(back.IsEqual(words, 0));

  BitVector part;
  part.Import(Make<VecInt16, short>({5, 6, 7}), 2, 1, 3);
  EXPECT_EQ(Rows(part), "110 111");
  BitVector wide(Make<VecInt16, short>({-2}), 18);  // the sign bit repeats above 16 bits
  EXPECT_EQ(Rows(wide), "111111111111111110");
  VecInt16 fifteen;
  BitVector(Make<VecInt16, short>({0x5A5A}), 15).Export(fifteen, 1);
  EXPECT_EQ(fifteen[0], 0x5A5A);
}

TEST(BitVectorLogic, BytewiseOperations) {
  const BitVector ones = Filled(4, 2, 1), zeros = Filled(4, 2, 0);
  BitVector dst, unused;
  unused.And(dst, ones, zeros);
  EXPECT_TRUE(dst.IsEqual(zeros));
  unused.Or(dst, ones, zeros);
  EXPECT_TRUE(dst.IsEqual(ones));
  BitVector pattern(Make<VecInt16, short>({1, 3, 2, 0}), 2);
  BitVector viaXor(pattern), viaNot(pattern), inverted;
  viaXor.Xor(ones);
  viaNot.Not();
  EXPECT_TRUE(viaXor.IsEqual(viaNot));
  unused.Not(inverted, pattern);
  EXPECT_TRUE(inverted.IsEqual(viaNot));
  BitVector inPlace(pattern);
  inPlace.And(zeros);
  EXPECT_TRUE(inPlace.IsEqual(zeros));
  inPlace.Or(ones);
  EXPECT_TRUE(inPlace.IsEqual(ones));

  const unsigned char mixed[] = {0, 1, 255};
  BitVector undefined;
  undefined.Import(mixed, 1, 3);
  undefined.Not();
  EXPECT_EQ(Rows(undefined), "10x");
  EXPECT_EQ(undefined[0][2], 255);
}

TEST(BitVectorValues, ValidBitsAreZeroOneAndUndefined) {
  const BitVector b;
  struct Case {
    unsigned char value;
    bool valid;
  };
  for (const Case c : {Case{0, true}, Case{1, true}, Case{255, true}, Case{2, false}, Case{254, false}})
    EXPECT_EQ(b.IsValidBit(c.value), c.valid) << int(c.value);
}

class BitVectorFiles : public testing::Test {
 protected:
  std::string Path(const char* name) const { return folder_.File(name); }
  std::string Read(const std::string& path) const {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  ScratchFolder folder_{"sorrel_bits"};
};

TEST_F(BitVectorFiles, DumpsReadBackWithAndWithoutIndex) {
  const BitVector bits(Make<VecInt16, short>({1, 3, 2, 0}), 2);
  const std::string plain = Path("plain.txt");
  bits.Dump(plain.c_str(), false, false);
  EXPECT_EQ(Read(plain), "0 1 \n1 1 \n1 0 \n0 0 \n");
  std::ofstream(plain, std::ios::app) << "1\n";  // a partial record is ignored
  BitVector back;
  back.Import(plain.c_str(), 2, false);
  EXPECT_TRUE(back.IsEqual(bits));

  const std::string indexed = Path("indexed.txt");
  EXPECT_EQ(Printed([&] { bits.Dump(indexed.c_str(), true, true); }), "\n====" + indexed + " saved");
  EXPECT_EQ(Read(indexed).substr(0, 10), "  0 0 1 \n ");
  BitVector backIndexed;
  backIndexed.Import(indexed.c_str(), 2, true);
  EXPECT_TRUE(backIndexed.IsEqual(bits));
}

TEST_F(BitVectorFiles, UndefinedBitsEndTheDataAndBadFilesThrow) {
  const unsigned char mixed[] = {1, 0, 255, 1, 0, 0};
  BitVector b;
  b.Import(mixed, 3, 2);
  EXPECT_EQ(Printed([&] { b.Dump(1); }), "\n1 0 \n.................\n0 0 ");
  b.Dump(Path("x.txt").c_str(), false, false);
  BitVector back;
  back.Import(Path("x.txt").c_str(), 2, false);
  EXPECT_EQ(Rows(back), "10");
  std::ofstream(Path("huge.txt")) << "1e30 nan\n0 1\n";  // numbers without an integer part
  back.Import(Path("huge.txt").c_str(), 2, false);
  EXPECT_EQ(Rows(back), "xx 01");
  back.Import(Path("x.txt").c_str(), 0, false);
  EXPECT_EQ(back.GetSize(), 0);
  EXPECT_EQ(ThrownCode([&] { back.Import(Path("missing.txt").c_str(), 2, false); }), SORREL_FILE_OPEN_ERROR);
}

}  // namespace
}  // namespace Sorrel
