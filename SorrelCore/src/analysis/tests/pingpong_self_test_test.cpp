// The ping-pong normalization's self test. This program runs in a drive tree
// of its own (C:\tavik\pingpong\bin), where
// "..\..\src\analysis\normalization\testdata" holds the generated channel
// data; other channel data, written over it for a while, shows that the
// case compares.

#include "self_test_records.h"
#include "sorrel/SorrelException.h"
#include "sorrel/WidebandPingPongNormalization.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Sorrel {
namespace {

namespace fs = std::filesystem;

const fs::path kTestData = fs::path(ANALYSIS_SELFTEST_DRIVES) / "C/src/analysis/normalization/testdata";
const char* const kInputs[4] = {"WB_PingPong_mag1.txt", "WB_PingPong_pha1.txt", "WB_PingPong_mag2.txt",
                                "WB_PingPong_pha2.txt"};

// Keeps the generated inputs aside while a test writes over them.
class WidebandPingPongSelfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TAVIK_DRIVES", ANALYSIS_SELFTEST_DRIVES, 1);
    for (const char* name : kInputs) fs::copy_file(kTestData / name, Kept(name), fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    for (const char* name : kInputs) fs::rename(Kept(name), kTestData / name);
  }
  static fs::path Kept(const char* name) { return kTestData / (std::string(name) + ".kept"); }
  // 243 copies of value into name.
  static void WriteConstant(const char* name, double value) {
    std::ofstream out(kTestData / name);
    for (int i = 0; i < 243; ++i) out << value << '\n';
  }
};

const std::vector<std::string> kCases = {"Apply"};

TEST_F(WidebandPingPongSelfTest, PassesOnTheGeneratedChannelData) {
  ExpectAllCasesPassInOrder(RunAndParse(WidebandPingPongNormalization::UnitTest), "WidebandPingPongNormalization",
                            kCases);
}

// The first channel 6 dB down and in opposite phase: the 2-1 filter then
// holds the largest coefficient and the words move.
TEST_F(WidebandPingPongSelfTest, FailsOnAFarMismatch) {
  WriteConstant("WB_PingPong_mag1.txt", -6.0);
  WriteConstant("WB_PingPong_mag2.txt", -6.0);
  WriteConstant("WB_PingPong_pha1.txt", 180.0);
  WriteConstant("WB_PingPong_pha2.txt", 180.0);
  ExpectAllCasesPassInOrder(RunAndParse(WidebandPingPongNormalization::UnitTest), "WidebandPingPongNormalization",
                            kCases, kCases);
}

TEST_F(WidebandPingPongSelfTest, MissingInputEndsTheTestWithTheReadError) {
  fs::remove(kTestData / "WB_PingPong_pha2.txt");
  const SelfTestRun run = RunAndParse(WidebandPingPongNormalization::UnitTest);
  EXPECT_EQ(run.thrownCode, SORREL_FILE_OPEN_ERROR);
  EXPECT_TRUE(run.records.empty());
}

}  // namespace
}  // namespace Sorrel
