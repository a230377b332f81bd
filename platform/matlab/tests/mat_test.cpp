/*
 * Exercises the MAT functions on real files in the temporary folder, and the array functions in
 * memory. The file tests write through the library, close, and open again for reading, so they
 * also show that the writer's output passes the reader's layout check. For damaged input, a small
 * valid file is written once and each case changes a copy of its bytes at known offsets.
 */
#include "matlab/mat.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string TempFile(const char* name) {
  // The process id keeps test runs going on at the same time from using each other's files.
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()))).string();
}

TEST(MatFile, OpensOnlyTheTwoModes) {
  EXPECT_EQ(matOpen(TempFile("mat_mode").c_str(), "a"), nullptr);
  EXPECT_EQ(matOpen("/nonexistent-folder/x.mat", "w"), nullptr);
  EXPECT_EQ(matOpen(TempFile("mat_missing").c_str(), "r"), nullptr);
}

TEST(MatFile, RefusesBadNamesAndReadOnlyFiles) {
  const std::string path = TempFile("mat_names");
  MATFile* file = matOpen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  mxArray* scalar = mxCreateDoubleScalar(2.5);
  EXPECT_EQ(matPutVariable(file, "ok_name1", scalar), 0);
  // In turn: empty, starting with a digit, containing a space, containing a hyphen. The valid name
  // written just before shows that the handle itself accepts variables.
  for (const char* bad : {"", "1x", "a b", "a-b"}) EXPECT_EQ(matPutVariable(file, bad, scalar), 1) << bad;
  EXPECT_EQ(matClose(file), 0);

  MATFile* reading = matOpen(path.c_str(), "r");
  ASSERT_NE(reading, nullptr);
  // The name is valid here, so the refusal can only come from the read mode.
  EXPECT_EQ(matPutVariable(reading, "x", scalar), 1);
  EXPECT_EQ(matClose(reading), 0);
  mxDestroyArray(scalar);
  std::remove(path.c_str());
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before anyone reads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Takes the lowest byte first whatever the host's order, so the bytes 05 00 00 00 give 5. The
// checks below thus expect a little-endian file.
uint32_t WordAt(const std::string& bytes, std::size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t(static_cast<unsigned char>(bytes[at + std::size_t(i)])) << (8 * i);
  return value;
}

// Works on its own copy of the bytes, which leaves the good file intact for the next case.
std::string WithWord(std::string bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char(value >> (8 * i));
  return bytes;
}

// Files whose stated sizes do not fit them are refused before any of them is
// trusted; the file they were made from reads back.
TEST(MatFile, DamagedFilesAreRefusedForReading) {
  const std::string path = TempFile("mat_damaged");
  MATFile* file = matOpen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  mxArray* y = mxCreateDoubleMatrix(2, 3, mxREAL);
  ASSERT_EQ(matPutVariable(file, "Y", y), 0);
  mxDestroyArray(y);
  ASSERT_EQ(matClose(file), 0);
  const std::string good = ReadBytes(path);
  // The layout the damage is made in: the variable at 128, its flags at 136,
  // dimensions 2 x 3 at 152, the name "Y" as a small element at 168, the
  // real part (48 bytes of doubles) at 176.
  ASSERT_EQ(good.size(), 176u + 8 + 48);
  // These assertions stop the test if the file is laid out differently, since the patches below
  // would then hit other fields and prove nothing.
  ASSERT_EQ(WordAt(good, 128), 14u);
  ASSERT_EQ(WordAt(good, 152), 5u);
  ASSERT_EQ(WordAt(good, 160), 2u);
  // A small element packs size and type into one word: size 1 in the upper half, type 1 in the
  // lower, with the letter following at 172.
  ASSERT_EQ(WordAt(good, 168), (1u << 16) | 1u);
  ASSERT_EQ(WordAt(good, 176), 9u);
  // Each case should trip a different check. Writing 1 at 168 makes the name an ordinary element,
  // whose size is then read from 172. Changing the columns to 4 asks for 2 x 4 = 8 doubles where
  // 48 bytes hold only 6. Class 1 at 144 lies outside the accepted classes, and the bytes 00 02 at
  // 124 read as version 0x0200.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"name longer than the file", WithWord(WithWord(good, 168, 1), 172, 0xFFFFFF00)},
      {"dimensions beyond the file", WithWord(WithWord(good, 160, 0x7FFFFFFF), 164, 0x7FFFFFFF)},
      {"data shorter than the dimensions", WithWord(good, 164, 4)},
      {"negative dimension", WithWord(good, 164, 0xFFFFFFFF)},
      {"variable longer than the file", WithWord(good, 132, 0x7FFFFFF0)},
      {"compressed variable", WithWord(good, 128, 15)},
      {"cell array", WithWord(good, 144, 1)},
      {"cut short", good.substr(0, good.size() - 8)},
      {"header only, cut", good.substr(0, 100)},
      {"no byte-order mark", good.substr(0, 126) + "XX" + good.substr(128)},
      {"HDF5 version", good.substr(0, 124) + std::string("\0\x02", 2) + good.substr(126)},
  };
  for (const Case& c : cases) {
    WriteBytes(path, c.bytes);
    MATFile* damaged = matOpen(path.c_str(), "r");
    EXPECT_EQ(damaged, nullptr) << c.name;
    // Runs only if a case was wrongly accepted; the handle is then released before the path is
    // rewritten.
    if (damaged) matClose(damaged);
  }
  // Restoring the original bytes shows that the refusals came from the damage and not from
  // rewriting the file.
  WriteBytes(path, good);
  MATFile* reading = matOpen(path.c_str(), "r");
  ASSERT_NE(reading, nullptr);
  mxArray* back = matGetVariable(reading, "Y");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(mxGetM(back), 2u);
  EXPECT_EQ(mxGetN(back), 3u);
  mxDestroyArray(back);
  EXPECT_EQ(matClose(reading), 0);
  std::remove(path.c_str());
}

TEST(MatArray, HoldsZeroedPartsOfTheClassSize) {
  mxArray* a = mxCreateNumericMatrix(3, 2, mxINT16_CLASS, mxCOMPLEX);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(mxGetM(a), 3u);
  EXPECT_EQ(mxGetN(a), 2u);
  EXPECT_TRUE(mxIsComplex(a));
  EXPECT_EQ(mxGetPr(a), nullptr);  // not a double array
  const short* re = static_cast<short*>(mxGetData(a));
  const short* im = static_cast<short*>(mxGetImagData(a));
  // The OR is zero only when both parts are; 6 is the full 3 x 2 count.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(re[i] | im[i], 0);
  mxDestroyArray(a);

  mxArray* text = mxCreateString("abc");
  EXPECT_EQ(mxGetClassID(text), mxCHAR_CLASS);
  EXPECT_EQ(mxGetN(text), 3u);
  EXPECT_EQ(mxGetImagData(text), nullptr);
  mxDestroyArray(text);
  EXPECT_EQ(mxCreateNumericMatrix(1, 1, mxCHAR_CLASS, mxREAL), nullptr);
  // With 4 columns of 8 bytes at most SIZE_MAX / 32 rows pass the overflow check, so this is
  // refused before any allocation.
  EXPECT_EQ(mxCreateDoubleMatrix(SIZE_MAX / 2, 4, mxREAL), nullptr);
}

}  // namespace
