#include "sorrel/ACLR.h"
#include "sorrel/ACLRSingleAcq.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include "self_test_records.h"

#include <gtest/gtest.h>

using namespace Sorrel;

// This program runs without the reference record: each power case records a
// failure instead of reading past it, and the rest runs on.
TEST(ACLRSelfTests, WithoutTheRecordOnlyThePowerCaseFails) {
  const SelfTestRun run = RunAndParse(ACLR::UnitTest);
  ExpectAllCasesPassInOrder(run,
                            {{"ACLR",
                              {"Stitched Mode Power Computation", "Stitched Mode Power Computation 2", "Huge Span",
                               "Tuning Plan", "Borderline Channel BW", "Mysterious Exception BW", "Reduced Span",
                               "Decrement Iterator test"}}},
                            {"Stitched Mode Power Computation"});
}

TEST(ACLRSelfTests, SingleAcqWithoutTheRecordRecordsOneFailure) {
  const SelfTestRun run = RunAndParse(ACLRSingleAcq::UnitTest);
  ExpectAllCasesPassInOrder(run, {{"ACLR Single Acq", {"Power Computation"}}}, {"Power Computation"});
}

TEST(ACLRSelfTests, PlanningCasesRecordOnePassEach) {
  struct Case {
    void (*run)(UnitTestRecorder&);
    const char* text;
  };
  const Case cases[] = {
    {ACLR::_testByArdo, "Stitched Mode Power Computation 2"},
    {ACLR::_testHugeSpan, "Huge Span"},
    {ACLR::_testTuningPlan, "Tuning Plan"},
    {ACLR::_testTinySegment, "Borderline Channel BW"},
    {ACLR::_testException, "Mysterious Exception BW"},
    {ACLR::_testLargeRBW, "Reduced Span"},
    {ACLR::_testDecIter, "Decrement Iterator test"},
  };
  for (const Case& c : cases) {
    UnitTestRecorder recorder;
    c.run(recorder);
    EXPECT_EQ(recorder.GetTestCount(), 1) << c.text;
    EXPECT_EQ(recorder.GetFailureCount(), 0) << c.text;
  }
}

TEST(ACLRSelfTests, SmallSpanThrowsBeforeRecording) {
  UnitTestRecorder recorder;
  try {
    ACLR::_testSmallSpan(recorder);
    FAIL() << "no exception";
  } catch (const SorrelException& e) {
    EXPECT_EQ(e.code, SORREL_SPAN_TOO_SMALL);
  }
  EXPECT_EQ(recorder.GetTestCount(), 0);
}

TEST(ACLRSelfTests, PrivateFunctionsRecordNothing) {
  UnitTestRecorder recorder;
  ACLR::_testPrivateFunctions(recorder);
  EXPECT_EQ(recorder.GetTestCount(), 0);
}
