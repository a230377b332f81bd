/*
 * Pins down the exact console text of UnitTestRecorder by capturing standard output around each
 * call and comparing strings. Records are added first, one passing or failing case at a time, and
 * the summaries and the dump are then read back from the same recorder. Copies are checked through
 * the same printed summary.
 */
#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Sorrel {
namespace {

template <typename F>
std::string Printed(F action) {
  // Capture is process-wide and cannot be nested, so an action must not call Printed itself.
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

TEST(UnitTestRecorder, FirstRecordPrintsWithIndexZero) {
  UnitTestRecorder recorder;
  EXPECT_EQ(Printed([&] { EXPECT_TRUE(recorder.AddTestRecord("Cls", "case", true)); }),
            "\n#  0.   SUCCESS  :Cls :case");
  EXPECT_EQ(Printed([&] { recorder.AddTestRecord("Cls", "bad", false); }), "\n#  1. **FAILURE**:Cls :bad");
}

class RecorderWithOneFailure : public testing::Test {
 protected:
  void SetUp() override {
    // Adding a record prints a line; capturing and discarding it keeps it out of the test log.
    Printed([&] {
      recorder.AddTestRecord("A", "one", true);
      recorder.AddTestRecord("B", "two", false);
      recorder.AddTestRecord("C", "three", true);
    });
  }
  UnitTestRecorder recorder;
};

TEST_F(RecorderWithOneFailure, BriefSummaryCountsFailuresAndTests) {
  EXPECT_EQ(Printed([&] { recorder.DisplayBriefSummary(); }),
            "\n===============================\n 1 out of Tests 3 FAILED\n");
}

// The failed record keeps its index in the full list: B is printed as 1, though it is the first
// failure.
TEST_F(RecorderWithOneFailure, SummaryListsFailedRecordsWithTheirListPosition) {
  EXPECT_EQ(Printed([&] { recorder.DisplaySummary(); }),
            "\n===============================\n 1 out of Tests 3 FAILED\n"
            "\nFailure Test cases----------------------\n#  1. **FAILURE**:B :two\n\n");
}

TEST_F(RecorderWithOneFailure, DumpListsEveryRecordThenTheSummary) {
  const std::string out = Printed([&] { recorder.Dump(); });
  // rfind from position 0 yields 0 only when out begins with this text, so the counts after the
  // separator are not compared.
  EXPECT_EQ(out.rfind("\n\n---------Unit Test Result Dump----------------------"
                      "\n#  0.   SUCCESS  :A :one\n#  1. **FAILURE**:B :two\n#  2.   SUCCESS  :C :three"
                      "\n===============================",
                      0),
            0u)
      << out;
}

TEST(UnitTestRecorder, EmptySummaryPassesWithZeroTests) {
  UnitTestRecorder recorder;
  // This separator is one character longer than the one printed with failures.
  EXPECT_EQ(Printed([&] { recorder.DisplaySummary(); }), "\n================================\n Total Tests 0, ALL PASSED\n");
}

TEST(UnitTestRecorder, CopyOutlivesTheOriginal) {
  auto original = std::make_unique<UnitTestRecorder>();
  Printed([&] {
    original->AddTestRecord("X", "a", false);
    original->AddTestRecord("X", "b", true);
  });
  UnitTestRecorder copy(*original);
  UnitTestRecorder assigned;
  assigned = *original;
  // Destroyed before printing, so both copies must hold their own records.
  original.reset();
  const std::string expected = "\n===============================\n 1 out of Tests 2 FAILED\n"
                               "\nFailure Test cases----------------------\n#  0. **FAILURE**:X :a\n\n";
  EXPECT_EQ(Printed([&] { copy.DisplaySummary(); }), expected);
  EXPECT_EQ(Printed([&] { assigned.DisplaySummary(); }), expected);
}

}  // namespace
}  // namespace Sorrel
