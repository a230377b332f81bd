/*
 * Checks the bytes of a frame file at two levels. The block builders are pure functions, compared
 * with literal text or decoded field by field; an empty result means that a block could not or
 * need not be built. The write functions work on real files in a folder made for each test and
 * report their outcome as a code. Nothing here passes built blocks on to the write functions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "driver/frame_file_writer.h"
#include "tavik/rounding.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR LF pairs as they are; a file that cannot be opened reads as empty text.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class FrameFileWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder's name, so the tests of one run do not share files.
    // Whatever an aborted run left there is removed before the folder is made.
    dir_ = fs::temp_directory_path() /
           ("frame_file_writer_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// The first digit says how many length digits follow, always four: 87 is padded to 0087, and 10000
// no longer fits and gives empty text.
TEST(FrameFileBlocks, LengthPrefixHasFourDigits) {
  EXPECT_EQ(driver::LengthPrefix(1234), "41234");
  EXPECT_EQ(driver::LengthPrefix(87), "40087");
  EXPECT_EQ(driver::LengthPrefix(9999), "49999");
  EXPECT_EQ(driver::LengthPrefix(10000), "");
}

TEST(FrameFileBlocks, HeaderBlockPrefixesTheTextLength) {
  // Each line has 16 characters and gains CR LF, so the length is 2 * 18 = 36; the prefix itself
  // is not counted.
  EXPECT_EQ(driver::HeaderBlock({"Type=KTV5210AIQT", "FrameReverse=Off"}),
            "40036Type=KTV5210AIQT\r\nFrameReverse=Off\r\n");
  EXPECT_EQ(driver::HeaderBlock({}), "");
  EXPECT_EQ(driver::HeaderBlock({std::string(9998, 'x')}), "");  // 10000 with CR LF
  EXPECT_EQ(driver::HeaderBlock({std::string(9997, 'x')}).substr(0, 5), "49999");
}

TEST(FrameFileBlocks, DateTimeBlockReplacesBlanks) {
  // The blank becomes '@', which keeps the length: 27 characters and CR LF make 29.
  EXPECT_EQ(driver::DateTimeBlock("2026/12/17 2:05:09"), "40029DateTime=2026/12/17@2:05:09\r\n");
}

// A value is stored as a code of value * 32768, the phase with its sign reversed: 0.5 gives 16384
// and -0.75 gives 24576. The upper bits of both codes share one 32-bit word per point, and their
// low bytes follow in two separate runs.
TEST(FrameFileBlocks, FlatnessRecordCodes) {
  driver::FrameAttr attr;
  attr.attribute = 0x1234;
  // Set to valid on purpose: the written record must carry 0 here, while the attribute word passes
  // unchanged.
  attr.iValid = -1;
  const double ampl[] = {0.5, -1.25, 1.0 / 32768};
  const double phase[] = {-0.75, 2.0, 0};
  const std::string bytes = driver::FlatnessRecordBytes(attr, ampl, phase);
  // 24 bytes of attributes, three words, a five-character prefix, then three amplitude and three
  // phase bytes.
  ASSERT_EQ(bytes.size(), 24u + 3 * 4 + 5 + 3 + 3);
  driver::FrameAttr written;
  std::memcpy(&written, bytes.data(), 24);
  EXPECT_EQ(written.attribute, 0x1234);
  EXPECT_EQ(written.flags1, 0xFFFF);
  EXPECT_EQ(written.flags2, 0xFFFF);
  EXPECT_EQ(written.iValid, 0);
  EXPECT_EQ(written.qValid, 0);
  const int32_t a[] = {16384, -40960, 1};
  const int32_t p[] = {24576, -65536, 0};
  for (int i = 0; i < 3; ++i) {
    uint32_t word;
    std::memcpy(&word, bytes.data() + 24 + 4 * i, 4);
    // For the code 1 the word half is 0 and the low byte 1, so the smallest step survives only in
    // the byte run.
    EXPECT_EQ(int16_t(word & 0xFFFF), int16_t(a[i] >> 8)) << i;
    EXPECT_EQ(int16_t(word >> 16), int16_t(p[i] >> 8)) << i;
    EXPECT_EQ(uint8_t(bytes[24 + 12 + 5 + i]), uint8_t(a[i] & 0xFF)) << i;
    EXPECT_EQ(uint8_t(bytes[24 + 12 + 5 + 3 + i]), uint8_t(p[i] & 0xFF)) << i;
  }
  EXPECT_EQ(bytes.substr(36, 5), "40000");
  // 1e9 * 32768 is far beyond 32 bits, and the conversion throws instead of wrapping.
  const double huge[] = {1e9};
  EXPECT_THROW(driver::FlatnessRecordBytes(attr, huge, phase), tavik::IntOverflow);
}

TEST_F(FrameFileWriter, NewFileReplacesAndAppendAddsAtTheEnd) {
  const auto path = (dir_ / "frames.iqt").string();
  EXPECT_EQ(driver::WriteNewFile(path, "old content"), driver::kSaveDone);
  // The second text is shorter than the first, so any remains of the old content would show behind
  // it.
  EXPECT_EQ(driver::WriteNewFile(path, "head"), driver::kSaveDone);
  EXPECT_EQ(driver::AppendToFile(path, "-tail"), driver::kSaveDone);
  EXPECT_EQ(ReadAll(path), "head-tail");
  const auto fresh = (dir_ / "fresh.iqt").string();
  EXPECT_EQ(driver::AppendToFile(fresh, "created"), driver::kSaveDone);
  EXPECT_EQ(ReadAll(fresh), "created");
}

TEST_F(FrameFileWriter, FailuresKeepTheirCodes) {
  // A plain file stands where a folder is needed, so nothing can be created below it.
  const auto notFolder = dir_ / "plain";
  ASSERT_EQ(driver::WriteNewFile(notFolder.string(), "x"), driver::kSaveDone);
  const std::string inside = (notFolder / "frames.iqt").string();
  EXPECT_EQ(driver::WriteNewFile(inside, "x"), driver::kSaveCannotCreate);
  EXPECT_EQ(driver::AppendToFile(inside, "x"), driver::kSaveCannotCreate);
  // /dev/full opens normally but refuses every write for lack of space, which separates a write
  // error from a failed creation.
  EXPECT_EQ(driver::WriteNewFile("/dev/full", "x"), driver::kSaveWriteError);
  EXPECT_EQ(driver::AppendToFile("/dev/full", "x"), driver::kSaveWriteError);
}

}  // namespace
