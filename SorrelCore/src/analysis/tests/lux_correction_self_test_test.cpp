// The Lux correction filter's self tests. This program runs in a drive tree
// of its own (C:\tavik\lux\bin), where "..\..\src\analysis\normalization\"
// holds the generated input responses ("testdata" and "simulation") and the
// typical response's words and taps as the generator designed them with
// NumPy ("reference"); the channel response and its words are the IF
// normalization test data.

#include "sorrel/HornfelsLUXCorrection.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/VecUInt32.h"
#include "self_test_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Sorrel {
namespace {

namespace fs = std::filesystem;

const fs::path kNormalization = fs::path(ANALYSIS_SELFTEST_DRIVES) / "C/src/analysis/normalization";
const fs::path kTestData = kNormalization / "testdata";
const fs::path kSimulation = kNormalization / "simulation";

std::string Host(const fs::path& p) { return p.string(); }

const fs::path kReference = kNormalization / "reference";

// The typical case's expected words and taps, designed by the generator,
// put where the self test reads them, with the first word moved by `shift`
// (0 keeps them).
void WriteTypicalReference(unsigned shift) {
  VecUInt32 words;
  words.Import(Host(kReference / "LUXTypicalWords.txt").c_str(), false);
  words[0] += shift;
  words.Dump(Host(kTestData / "LUXTypicalWords.txt").c_str(), false);
  for (const char* taps : {"LUXTypicalTapsRe.txt", "LUXTypicalTapsIm.txt"})
    fs::copy_file(kReference / taps, kTestData / taps, fs::copy_options::overwrite_existing);
}

// The IF normalization's reference words, the first moved by `shift`.
void WriteCompatibilityWords(unsigned shift) {
  const fs::path gold = kTestData / "WBIF_HGold.txt";
  fs::copy_file(fs::path(IF_NORMALIZATION_DATA) / "WBIF_HGold.txt", gold, fs::copy_options::overwrite_existing);
  VecUInt32 words;
  words.Import(Host(gold).c_str(), false);
  words[0] += shift;
  words.Dump(Host(gold).c_str(), false);
}

class LUXCorrectionSelfTests : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TAVIK_DRIVES", ANALYSIS_SELFTEST_DRIVES, 1); }
  void TearDown() override {
    fs::remove(kTestData / "LUXTypicalWords.txt");
    fs::remove(kTestData / "LUXTypicalTapsRe.txt");
    fs::remove(kTestData / "LUXTypicalTapsIm.txt");
    WriteCompatibilityWords(0);
  }
};

TEST_F(LUXCorrectionSelfTests, UnitTestPassesOnMatchingReferences) {
  WriteTypicalReference(0);
  WriteCompatibilityWords(0);
  ExpectAllCasesPassInOrder(RunAndParse(HornfelsLUXCorrection::UnitTest),
                            {{"HornfelsLUXCorrection", {"TypicalUsage", "Compatibilty Test"}}});
}

TEST_F(LUXCorrectionSelfTests, OneChangedWordFailsBothCasesAndUnitTestStillReturnsTrue) {
  WriteTypicalReference(1);
  WriteCompatibilityWords(1);
  ExpectAllCasesPassInOrder(RunAndParse(HornfelsLUXCorrection::UnitTest),
                            {{"HornfelsLUXCorrection", {"TypicalUsage", "Compatibilty Test"}}},
                            {"TypicalUsage", "Compatibilty Test"});
}

TEST_F(LUXCorrectionSelfTests, RippleTestRecordsTypicalUsage) {
  WriteTypicalReference(0);
  ExpectAllCasesPassInOrder(RunAndParse(HornfelsLUXCorrection::RippleTest),
                            {{"HornfelsLUXCorrection", {"TypicalUsage"}}});
}

TEST_F(LUXCorrectionSelfTests, MissingReferenceLeavesWith8024) {
  const SelfTestRun run = RunAndParse(HornfelsLUXCorrection::TypicalUsage);
  EXPECT_EQ(run.thrownCode, SORREL_FILE_OPEN_ERROR);
  EXPECT_TRUE(run.records.empty());
}

// The flat response's taps: a filter whose response is flat across the
// corrected range (magnitude within 0.05 dB of its mean there).
TEST_F(LUXCorrectionSelfTests, FlatRangeTestWritesFlatTaps) {
  ExpectAllCasesPassInOrder(RunAndParse(HornfelsLUXCorrection::FlatRangeTest),
                            {{"HornfelsLUXCorrection", {"FlatRangeTest"}}});
  VecReal64 re, im;
  re.Import(Host(kTestData / "LUXFlatTapsRe.txt").c_str(), true);
  im.Import(Host(kTestData / "LUXFlatTapsIm.txt").c_str(), true);
  ASSERT_EQ(re.GetSize(), 80);
  ASSERT_EQ(im.GetSize(), 80);
  // Frequencies of the 41 MHz span at the 51.2 MHz rate, in cycles per tap.
  double low = 1e9, high = -1e9;
  for (int k = -40; k <= 40; ++k) {
    const double f = k * (20.5e6 / 40) / 51.2e6;
    std::complex<double> h;
    for (int n = 0; n < 80; ++n) h += std::complex<double>(re[n], im[n]) * std::polar(1.0, -2 * M_PI * f * n);
    const double db = 20 * std::log10(std::abs(h));
    low = std::min(low, db);
    high = std::max(high, db);
  }
  EXPECT_LT(high - low, 0.1);
}

TEST_F(LUXCorrectionSelfTests, SimulationTestWritesItsFilesAndOneRecord) {
  for (const auto& entry : fs::directory_iterator(kSimulation)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with("hre.txt") || name.ends_with("him.txt") || name.ends_with("prop.txt")) fs::remove(entry);
  }
  ExpectAllCasesPassInOrder(RunAndParse(HornfelsLUXCorrection::SimulationTest),
                            {{"HornfelsLUXCorrection", {"SimulationTest"}}});
  int written = 0;
  for (const auto& entry : fs::directory_iterator(kSimulation)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with("hre.txt") || name.ends_with("him.txt") || name.ends_with("prop.txt")) ++written;
  }
  EXPECT_EQ(written, 504);
  VecReal64 properties;
  properties.Import(Host(kSimulation / "T36C80prop.txt").c_str(), true);
  ASSERT_EQ(properties.GetSize(), 4);
  EXPECT_LE(properties[2], properties[3]);
}

}  // namespace
}  // namespace Sorrel
