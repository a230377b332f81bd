#include "sorrel/SorrelException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace Sorrel {
namespace {

TEST(SorrelErrorCode, ThrownCodesCarryTheirFixedMessages) {
  struct Row {
    int code;
    const char* message;
  };
  const Row rows[] = {
      {8000, "memory allocation error"},
      {8001, "divide-by-zero error"},
      {8004, "singular matrix"},
      {8005, "invalid input parameter"},
      {8011, "invalid output"},
      {8012, "IQ processing error"},
      {8014, "wideband alignment frequency index error"},
      {8024, "error opening file"},
      {8025, "error reading file"},
      {8026, "error writing file"},
      {8027, "file version error"},
      {8028, "file type error"},
      {8029, "error closing file"},
      {8030, "RBW too large"},
      {8031, "span too small"},
      {8032, "channel bandwidth too large"},
      {8035, "MATLAB access error"},
      {8036, "unexpected software error"},
      {8038, "Signal level too low"},
  };
  EXPECT_EQ(std::size(kSorrelErrorMessages), std::size(rows));
  for (const Row& row : rows) {
    const char* message = SorrelErrorMessage(static_cast<SorrelErrorCodeTag>(row.code));
    ASSERT_NE(message, nullptr) << row.code;
    EXPECT_STREQ(message, row.message) << row.code;
  }
}

TEST(SorrelErrorCode, StatusAndUnusedCodesHaveNoMessage) {
  for (int code : {0, 8002, 8003, 8006, 8007, 8008, 8009, 8010, 8013, 8015, 8016, 8019, 8023, 8033, 8034, 8037, 8039})
    EXPECT_EQ(SorrelErrorMessage(static_cast<SorrelErrorCodeTag>(code)), nullptr) << code;
}

TEST(SorrelException, ThrowSiteFillsAllFourFields) {
  int line = 0;
  try {
    line = __LINE__ + 1;
    SORREL_THROW(SORREL_SINGULAR_MATRIX);
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, 8004);
    EXPECT_STREQ(e.message, "singular matrix");
    ASSERT_NE(e.sourceFile, nullptr);
    EXPECT_NE(std::strstr(e.sourceFile, "error_code_test.cpp"), nullptr);
    EXPECT_EQ(e.line, line);
    return;
  }
  FAIL() << "nothing thrown";
}

}  // namespace
}  // namespace Sorrel
