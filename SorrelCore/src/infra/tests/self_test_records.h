#pragma once

// The records a self-test adds, read back from what the recorder prints for
// each ("\n#%3d. %s:%s :%s"), with the self-test's result.

#include "sorrel/SorrelException.h"
#include "sorrel/UnitTestRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace Sorrel {

struct PrintedRecord {
  int number;
  bool passed;
  std::string testName;
  std::string text;
};

inline std::vector<PrintedRecord> ParsePrintedRecords(const std::string& printed) {
  std::vector<PrintedRecord> records;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 6 || line[0] != '#' || line[4] != '.') continue;
    PrintedRecord record;
    record.number = std::stoi(line.substr(1, 3));
    const std::string rest = line.substr(6);
    const std::string success = "  SUCCESS  :", failure = "**FAILURE**:";
    if (rest.rfind(success, 0) == 0)
      record.passed = true;
    else if (rest.rfind(failure, 0) == 0)
      record.passed = false;
    else
      continue;
    const std::string names = rest.substr(success.size());
    const std::size_t split = names.find(" :");
    record.testName = names.substr(0, split);
    record.text = split == std::string::npos ? std::string() : names.substr(split + 2);
    records.push_back(record);
  }
  return records;
}

struct SelfTestRun {
  bool result = false;
  std::vector<PrintedRecord> records;
  int thrownCode = 0;  // the SorrelException that left the self-test, 0 when none
};

template <typename SelfTest>
SelfTestRun RunAndParse(SelfTest selfTest) {
  UnitTestRecorder recorder;
  SelfTestRun run;
  testing::internal::CaptureStdout();
  try {
    run.result = selfTest(recorder);
  } catch (const SorrelException& e) {
    run.thrownCode = static_cast<int>(e.code);
  }
  run.records = ParsePrintedRecords(testing::internal::GetCapturedStdout());
  return run;
}

// The record names in order, for comparing with a self-test's case table.
inline std::vector<std::string> RecordTexts(const std::vector<PrintedRecord>& records) {
  std::vector<std::string> texts;
  for (const PrintedRecord& record : records) texts.push_back(record.text);
  return texts;
}

// One test name with its cases in order.
struct CaseGroup {
  const char* testName;
  std::vector<std::string> cases;
};

// The self-test returned true, ran to its end and added one record per case
// of its groups, in order, each under its group's test name; every record
// passed except those of the cases listed as failing, which failed.
inline void ExpectAllCasesPassInOrder(const SelfTestRun& run, const std::vector<CaseGroup>& groups,
                                      const std::vector<std::string>& failing = {}) {
  EXPECT_TRUE(run.result);
  EXPECT_EQ(run.thrownCode, 0);
  std::vector<std::string> texts, names;
  for (const CaseGroup& group : groups)
    for (const std::string& text : group.cases) {
      texts.push_back(text);
      names.push_back(group.testName);
    }
  EXPECT_EQ(RecordTexts(run.records), texts);
  for (std::size_t i = 0; i < run.records.size() && i < names.size(); ++i) {
    EXPECT_EQ(run.records[i].number, static_cast<int>(i));
    EXPECT_EQ(run.records[i].testName, names[i]);
    const bool expectedToFail =
        std::find(failing.begin(), failing.end(), run.records[i].text) != failing.end();
    EXPECT_EQ(run.records[i].passed, !expectedToFail) << names[i] << ": " << run.records[i].text;
  }
}

inline void ExpectAllCasesPassInOrder(const SelfTestRun& run, const char* testName,
                                      const std::vector<std::string>& cases) {
  ExpectAllCasesPassInOrder(run, {{testName, cases}});
}

inline void ExpectAllCasesPassInOrder(const SelfTestRun& run, const char* testName,
                                      const std::vector<std::string>& failing, const std::vector<std::string>& cases) {
  ExpectAllCasesPassInOrder(run, {{testName, cases}}, failing);
}

}  // namespace Sorrel
