#include "sorrel/UnitConversion.h"
#include "sorrel/UnitTestRecorder.h"

#include "self_test_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Sorrel;

TEST(UnitConversionSelfTest, RecordsSeventyEightPassingCases) {
  UnitTestRecorder recorder;
  EXPECT_TRUE(UnitConversion::UnitTest(recorder));
  EXPECT_EQ(recorder.GetTestCount(), 78);
  EXPECT_EQ(recorder.GetFailureCount(), 0);
}

namespace {

// The single-precision case texts in their order; "@" stands for the
// precision ("Real32" or "Real64").
const char* const kCaseTexts[39] = {
    "dBm<->Watt @", "dBm<->Volt @", "Watt<->Volt @", "dBm<->dBV @", "dBV<->Volt @", "dBV<->Watt @",
    "Watt->dBm->Volt->Watt Vec@", "Watt<-dBm<-Volt<-Watt Vec@ ", "dBm->dBV->Volt Vec@", "dBm<-dBV<-Volt Vec@",
    "dBV->Watt Vec@", "dBV<-uWatt Vec@", "deg<->rad Vec@", "dBm<->dBW @", "dBm<->dBuW @", "dBm<->dBmV @",
    "dBm<->dBuV @", "dBm<->uA @", "dBm<->dBuA @", "dBm<->dBmA @", "dBm<->dBuV/m @", "dBm<->dBuA/m @",
    "dBm<->dBmV @-II", "dBm<->dBmA @-II", "dBm<->Watt @-II", "dBm<->Volt @-II", "dBm<->uA @-II",
    "dBm<->dBuV @-II", "dBm<->dBuA @-II", "dBm<->dBuV/m @-II", "dBm<->dBuA/m @-II", "dBm<->dBW Vec@",
    "dBm<->dBmV Vec@", "dBm<->dBuV Vec@", "dBm<->uA Vec@", "dBm<->dBuA Vec@", "dBm<->dBmA Vec@",
    "dBm<->dBuVm Vec@", "dBm<->dBuAm Vec@"};

std::vector<std::string> CaseTexts(const std::string& precision, bool degreesLast) {
  std::vector<std::string> texts;
  for (const char* text : kCaseTexts) {
    std::string t = text;
    t.replace(t.find('@'), 1, precision);
    texts.push_back(t);
  }
  if (degreesLast) std::rotate(texts.begin() + 12, texts.begin() + 13, texts.end());
  return texts;
}

}  // namespace

// Single precision first, then double precision with its degree case last.
TEST(UnitConversionSelfTest, RecordsEveryCaseInOrder) {
  ExpectAllCasesPassInOrder(RunAndParse(UnitConversion::UnitTest),
                            {{"UnitConversion", CaseTexts("Real32", false)},
                             {"UnitConversion", CaseTexts("Real64", true)}});
}

TEST(UnitConversionSelfTest, EachPrecisionRecordsThirtyNine) {
  UnitTestRecorder single, twice;
  UnitConversion::TestReal32(single);
  UnitConversion::TestReal64(twice);
  EXPECT_EQ(single.GetTestCount(), 39);
  EXPECT_EQ(twice.GetTestCount(), 39);
}

TEST(UnitConversion, KnownValuesOfZerodBm) {
  EXPECT_NEAR(UnitConversion::dBm2dBuV(0.0), 106.9897000433602, 1e-12);
  EXPECT_EQ(UnitConversion::dBm2dBuV(0.0), UnitConversion::dBm2dBuVm(0.0));
  EXPECT_NEAR(UnitConversion::dBm2uA(0.0f), 4472.136f, 0.01f);
  EXPECT_NEAR(UnitConversion::dBm2dBuAm(0.0), 55.4631, 1e-4);
  EXPECT_FLOAT_EQ(UnitConversion::dBm2Volt(0.0f), 0.22360679507255554f);
}

TEST(UnitConversion, DoubleFormsKeepTheStatedSinglePrecisionConstants) {
  // dBm2dBV holds the float 13.0103 in every form; dBm2dBmA the double in
  // its double forms.
  EXPECT_EQ(UnitConversion::dBm2dBV(0.0), -static_cast<double>(13.0103f));
  EXPECT_EQ(UnitConversion::dBm2dBmA(0.0), 13.0102999566398);
  VecReal64 in(1), out;
  in[0] = 0.0;
  UnitConversion::dBm2dBmA(out, in);
  EXPECT_EQ(out[0], 13.0102999566398);
  UnitConversion::dBV2dBm(out, in);
  EXPECT_EQ(out[0], static_cast<double>(13.0103f));
}

TEST(UnitConversion, VectorFormsResizeTheOutput) {
  VecReal32 in(3), out(10);
  in[0] = 1.0f;
  in[1] = 2.0f;
  in[2] = 3.0f;
  UnitConversion::Watt2dBm(out, in);
  ASSERT_EQ(out.GetSize(), 3);
  EXPECT_NEAR(out[2], 10.0 * std::log10(3.0) + 30.0, 1e-5);
}
