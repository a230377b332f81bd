#include "tavik/shared_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tavik {
namespace {

void Put32(std::vector<uint8_t>& bytes, std::size_t at, int32_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4);
  std::memcpy(bytes.data() + at, &value, 4);
}

int32_t Get32(const std::vector<uint8_t>& bytes, std::size_t at) {
  int32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// A record packed as the scripts' writer packs it: payload right after the
// items, arrays at whatever offset that gives.
std::vector<uint8_t> Header(int32_t word1, int32_t count) {
  std::vector<uint8_t> r(16 + 16 * static_cast<std::size_t>(count > 0 ? count : 0), 0);
  Put32(r, 4, word1);
  Put32(r, 8, count);
  return r;
}

TEST(SharedMessageBuilder, IntegersKeywordAndDoubleWithTheServersLayout) {
  std::vector<uint8_t> buffer(kRequestCapacity, 0xEE);
  SharedMessageBuilder builder(buffer.data(), buffer.size());
  builder.Start(2750);
  builder.AddInteger(2);
  builder.AddInteger(3);
  builder.AddKeyword(kKeywordMaximum);
  builder.AddKeyword(kKeywordNone);
  builder.AddDouble(1.5e9);
  std::size_t length = 0;
  ASSERT_EQ(builder.Finish(length), 0);
  EXPECT_EQ(length, 16u + 5 * 16);
  EXPECT_EQ(Get32(buffer, 0), 2750);
  EXPECT_EQ(Get32(buffer, 4), 0);
  EXPECT_EQ(Get32(buffer, 8), 5);
  EXPECT_EQ(Get32(buffer, 12), 0);
  const int32_t expected[][3] = {{0, 0, 2}, {0, 0, 3}, {5, 0, 2}, {-1, 0, -1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Get32(buffer, 16 + 16 * i), expected[i][0]) << i;
    EXPECT_EQ(Get32(buffer, 20 + 16 * i), expected[i][1]) << i;
    EXPECT_EQ(Get32(buffer, 24 + 16 * i), expected[i][2]) << i;
  }
  double value;
  std::memcpy(&value, buffer.data() + 16 + 4 * 16 + 8, 8);
  EXPECT_EQ(value, 1.5e9);
}

TEST(SharedMessageBuilder, StringsFromByte144WithTheirNuls) {
  std::vector<uint8_t> buffer(kRequestCapacity, 0);
  SharedMessageBuilder builder(buffer.data(), buffer.size());
  builder.Start(7);
  builder.AddInteger(1);
  builder.AddString("ab", 2);
  builder.AddString("", 0);
  builder.AddDouble(2.0);
  std::size_t length = 0;
  ASSERT_EQ(builder.Finish(length), 0);
  EXPECT_EQ(length, 144u + 3 + 1);
  EXPECT_EQ(Get32(buffer, 32), kItemString);
  EXPECT_EQ(Get32(buffer, 40), 144);
  EXPECT_EQ(Get32(buffer, 56), 147);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data() + 144), 4), std::string("ab\0\0", 4));
}

TEST(SharedMessageBuilder, RecordsThatDoNotFitAreRefused) {
  std::vector<uint8_t> buffer(kRequestCapacity, 0);
  SharedMessageBuilder builder(buffer.data(), buffer.size());
  std::size_t length = 1;

  builder.Start(1);
  for (int i = 0; i < kMaxRequestItems; ++i) builder.AddDouble(i);
  ASSERT_EQ(builder.Finish(length), 0);
  EXPECT_EQ(length, kRequestCapacity);
  builder.AddDouble(0);
  EXPECT_EQ(builder.Finish(length), kTooMuchData);
  EXPECT_EQ(length, 0u);

  // Eight items beside strings fit, a ninth (before or after them) does not.
  for (int before : {7, 8}) {
    builder.Start(1);
    for (int i = 0; i < before; ++i) builder.AddInteger(i);
    builder.AddString("x", 1);
    EXPECT_EQ(builder.Finish(length), before == 7 ? 0 : kTooMuchData) << before;
  }
  builder.Start(1);
  builder.AddString("x", 1);
  for (int i = 0; i < 8; ++i) builder.AddInteger(i);
  EXPECT_EQ(builder.Finish(length), kTooMuchData);
  EXPECT_EQ(Get32(buffer, 144), 'x');  // the string was not overwritten

  const std::string big(kRequestCapacity - 144, 'y');
  builder.Start(1);
  builder.AddString(big.data(), big.size());
  EXPECT_EQ(builder.Finish(length), kTooMuchData);
  builder.Start(1);
  builder.AddString(big.data(), big.size() - 1);
  EXPECT_EQ(builder.Finish(length), 0);
  EXPECT_EQ(length, kRequestCapacity);
}

TEST(SharedMessageReader, ReadsUnalignedPayloadOfTheScriptsWriter) {
  // item 0: string "hi" at 64, item 1: int array at 67, item 2: double array at 75.
  auto r = Header(-5, 3);
  Put32(r, 16, kItemString);
  Put32(r, 24, 64);
  Put32(r, 32, kItemIntegerArray);
  Put32(r, 40, 67);
  Put32(r, 44, 8);
  Put32(r, 48, kItemDoubleArray);
  Put32(r, 56, 75);
  Put32(r, 60, 8);
  r.resize(83);
  std::memcpy(r.data() + 64, "hi", 3);
  Put32(r, 67, 11);
  Put32(r, 71, -12);
  const double d = 0.125;
  std::memcpy(r.data() + 75, &d, 8);

  SharedMessageReader reader;
  ASSERT_EQ(reader.Open(r.data(), r.size()), 0);
  EXPECT_EQ(reader.Word1(), -5);
  const char* text = nullptr;
  std::size_t length = 0;
  ASSERT_EQ(reader.String(0, text, length), 0);
  EXPECT_EQ(std::string(text, length), "hi");
  std::size_t offset = 0, bytes = 0;
  ASSERT_EQ(reader.Array(1, kItemIntegerArray, offset, bytes), 0);
  EXPECT_EQ(offset, 67u);
  EXPECT_EQ(SharedMessageReader::Int32At(r.data() + offset + 4), -12);
  ASSERT_EQ(reader.Array(2, kItemDoubleArray, offset, bytes), 0);
  EXPECT_EQ(SharedMessageReader::DoubleAt(r.data() + offset), 0.125);
  int32_t value = 0;
  EXPECT_EQ(reader.Integer(0, value), kDataCorrupt);  // a string is no integer
  EXPECT_EQ(reader.Integer(3, value), kDataCorrupt);  // beyond the count
}

struct Malformed {
  const char* name;
  std::vector<uint8_t> record;
  int32_t item;  // -1: the header itself is refused
  int32_t type;
};

std::vector<Malformed> MalformedRecords() {
  std::vector<Malformed> table;
  auto offsetPastEnd = Header(0, 1);
  Put32(offsetPastEnd, 16, kItemString);
  Put32(offsetPastEnd, 24, 32);
  table.push_back({"string offset past the end", offsetPastEnd, 0, kItemString});

  auto noNul = Header(0, 1);
  Put32(noNul, 16, kItemString);
  Put32(noNul, 24, 32);
  noNul.push_back('a');
  noNul.push_back('b');
  table.push_back({"string without NUL", noNul, 0, kItemString});

  auto negativeOffset = Header(0, 1);
  Put32(negativeOffset, 16, kItemString);
  Put32(negativeOffset, 24, -4);
  table.push_back({"negative string offset", negativeOffset, 0, kItemString});

  auto countBeyond = Header(0, 1);
  Put32(countBeyond, 8, 2);
  table.push_back({"item count beyond the bytes read", countBeyond, -1, 0});

  auto negativeCount = Header(0, 0);
  Put32(negativeCount, 8, -1);
  table.push_back({"negative item count", negativeCount, -1, 0});

  table.push_back({"shorter than a header", std::vector<uint8_t>(15, 0), -1, 0});

  auto negativeLength = Header(0, 1);
  Put32(negativeLength, 16, kItemDoubleArray);
  Put32(negativeLength, 24, 32);
  Put32(negativeLength, 28, -8);
  negativeLength.resize(48);
  table.push_back({"negative array length", negativeLength, 0, kItemDoubleArray});

  auto arrayPastEnd = Header(0, 1);
  Put32(arrayPastEnd, 16, kItemIntegerArray);
  Put32(arrayPastEnd, 24, 32);
  Put32(arrayPastEnd, 28, 8);
  arrayPastEnd.resize(39);
  table.push_back({"array running past the end", arrayPastEnd, 0, kItemIntegerArray});

  auto hugeLength = Header(0, 1);
  Put32(hugeLength, 16, kItemIntegerArray);
  Put32(hugeLength, 24, 20);
  Put32(hugeLength, 28, 0x7fffffff);
  table.push_back({"array length near the integer limit", hugeLength, 0, kItemIntegerArray});
  return table;
}

TEST(SharedMessageReader, MalformedRecordsAreCorrupt) {
  for (const Malformed& c : MalformedRecords()) {
    SharedMessageReader reader;
    const int32_t opened = reader.Open(c.record.data(), c.record.size());
    if (c.item < 0) {
      EXPECT_EQ(opened, kDataCorrupt) << c.name;
      continue;
    }
    ASSERT_EQ(opened, 0) << c.name;
    const char* text = nullptr;
    std::size_t a = 0, b = 0;
    const int32_t got = c.type == kItemString ? reader.String(c.item, text, a) : reader.Array(c.item, c.type, a, b);
    EXPECT_EQ(got, kDataCorrupt) << c.name;
  }
}

TEST(SharedMessageReader, BuilderOutputReadsBack) {
  std::vector<uint8_t> buffer(1024, 0);
  SharedMessageBuilder builder(buffer.data(), buffer.size());
  builder.Start(100010);
  builder.AddKeyword(kKeywordNone);
  builder.AddString("MEAS", 4);
  std::size_t length = 0;
  ASSERT_EQ(builder.Finish(length), 0);
  SharedMessageReader reader;
  ASSERT_EQ(reader.Open(buffer.data(), length), 0);
  EXPECT_EQ(reader.Word0(), 100010);
  int32_t code = 0;
  ASSERT_EQ(reader.Keyword(0, code), 0);
  EXPECT_EQ(code, kKeywordNone);
  const char* text = nullptr;
  std::size_t n = 0;
  ASSERT_EQ(reader.String(1, text, n), 0);
  EXPECT_EQ(std::string(text, n), "MEAS");
}

}  // namespace
}  // namespace tavik
