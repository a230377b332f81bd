#include "sorrel/ACLR.h"
#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>

using namespace Sorrel;

// The cases that need no reference record: one passing record each.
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
