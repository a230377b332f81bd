#include "shell/rle8_row.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "rle8_decoder.h"

namespace tavik::bitmap {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pack(const Bytes& row) {
  Bytes out(size_t(Rle8RowCapacity(int(row.size()))) + 16, 0xEE);
  const int length = PackRle8Row(out.data(), row.data(), int(row.size()));
  EXPECT_LE(length, Rle8RowCapacity(int(row.size())));
  out.resize(size_t(length));
  return out;
}

Bytes Same(int count, uint8_t value) { return Bytes(size_t(count), value); }
Bytes Ramp(int count) {
  Bytes row;
  for (int i = 0; i < count; ++i) row.push_back(uint8_t(i * 7));
  return row;
}
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Absolute(const Bytes& row, size_t from, size_t count) {
  Bytes out = {0, uint8_t(count)};
  out.insert(out.end(), row.begin() + long(from), row.begin() + long(from + count));
  if (count % 2) out.push_back(0);
  return out;
}

struct RowCase {
  const char* name;
  Bytes row;
  Bytes expected;  // empty: checked by decoding only
};

std::vector<RowCase> RowCases() {
  const Bytes r255 = Ramp(255), r257 = Ramp(257), r300 = Ramp(300);
  Bytes alternating;
  for (int i = 0; i < 20; ++i) alternating.push_back(uint8_t(i / 2 % 2 ? 9 : 4));
  return {
      {"one pixel", {5}, {1, 5, 0, 0}},
      {"two different", {5, 6}, {1, 5, 1, 6, 0, 0}},
      {"three different", {5, 6, 7}, {0, 3, 5, 6, 7, 0, 0, 0}},
      {"run inside", {1, 2, 3, 3, 3, 4}, {1, 1, 1, 2, 3, 3, 1, 4, 0, 0}},
      {"two equal", {8, 8}, {2, 8, 0, 0}},
      {"255 equal", Same(255, 7), {255, 7, 0, 0}},
      {"256 equal", Same(256, 7), {255, 7, 1, 7, 0, 0}},
      {"257 equal", Same(257, 7), {255, 7, 2, 7, 0, 0}},
      {"255 different", r255, Cat(Cat(Absolute(r255, 0, 254), {1, r255[254]}), {0, 0})},
      {"257 different", r257, Cat(Cat(Absolute(r257, 0, 254), Absolute(r257, 254, 3)), {0, 0})},
      {"300 different", r300, Cat(Cat(Absolute(r300, 0, 254), Absolute(r300, 254, 46)), {0, 0})},
      {"a a b b ...", alternating, Cat(Absolute(alternating, 0, 20), {0, 0})},
      {"runs and stretches", Cat(Cat(Same(600, 3), {1, 2, 1, 2, 2}), Cat(Same(4, 9), {6})), {}},
  };
}

TEST(PackRle8Row, EncodesAndDecodesBack) {
  for (const RowCase& c : RowCases()) {
    SCOPED_TRACE(c.name);
    const Bytes packed = Pack(c.row);
    if (!c.expected.empty()) {
      EXPECT_EQ(packed, c.expected);
    }
    EXPECT_EQ(DecodeRowWithPython(packed, int(c.row.size())), HexOf(c.row));
  }
}

TEST(WriteRle8Literal, WritesNothingForAnEmptyStretchAndPadsOddAbsoluteRuns) {
  uint8_t out[8] = {0xEE};
  const uint8_t pixels[] = {1, 2, 3};
  EXPECT_EQ(WriteRle8Literal(out, pixels, 0), 0);
  EXPECT_EQ(out[0], 0xEE);
  ASSERT_EQ(WriteRle8Literal(out, pixels, 3), 6);
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{0, 3, 1, 2, 3, 0}));
}

}  // namespace
}  // namespace tavik::bitmap
