#include "matlab/mat.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string TempFile(const char* name) {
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
  for (const char* bad : {"", "1x", "a b", "a-b"}) EXPECT_EQ(matPutVariable(file, bad, scalar), 1) << bad;
  EXPECT_EQ(matClose(file), 0);

  MATFile* reading = matOpen(path.c_str(), "r");
  ASSERT_NE(reading, nullptr);
  EXPECT_EQ(matPutVariable(reading, "x", scalar), 1);
  EXPECT_EQ(matClose(reading), 0);
  mxDestroyArray(scalar);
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
  for (int i = 0; i < 6; ++i) EXPECT_EQ(re[i] | im[i], 0);
  mxDestroyArray(a);

  mxArray* text = mxCreateString("abc");
  EXPECT_EQ(mxGetClassID(text), mxCHAR_CLASS);
  EXPECT_EQ(mxGetN(text), 3u);
  EXPECT_EQ(mxGetImagData(text), nullptr);
  mxDestroyArray(text);
  EXPECT_EQ(mxCreateNumericMatrix(1, 1, mxCHAR_CLASS, mxREAL), nullptr);
  EXPECT_EQ(mxCreateDoubleMatrix(SIZE_MAX / 2, 4, mxREAL), nullptr);
}

}  // namespace
