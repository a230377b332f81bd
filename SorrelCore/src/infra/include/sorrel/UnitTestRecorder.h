#pragma once

#include "sorrel/SorrelApi.h"

#include <list>

namespace Sorrel {

// One self-test result. The texts are the caller's (literals or static
// buffers) and are not copied.
struct UTRG {
  const char* className;
  const char* testName;
  bool passed;
};

// Collects the results of the classes' UnitTest functions, printing each as it
// arrives, and prints summaries and listings on standard output.
class SORREL_API UnitTestRecorder {
 public:
  UnitTestRecorder();
  UnitTestRecorder(const UnitTestRecorder& other);
  UnitTestRecorder& operator=(const UnitTestRecorder& other);
  virtual ~UnitTestRecorder();

  bool AddTestRecord(const char* className, const char* testName, bool passed);
  void DisplayRecord(int index, UTRG record);
  void DisplaySummary();
  void DisplayBriefSummary();
  void DumpFailure();
  void Dump();

  int GetTestCount() const { return m_tests; }

  // Records keep the text pointers they are given: a formatted case name is
  // copied here and kept for the life of the process (thread-safe).
  static const char* KeepText(const char* text);
  int GetFailureCount() const { return m_failures; }

 private:
  void PrintSummaryHeader();

  std::list<UTRG> m_records;
  int m_tests;
  int m_failures;
};

}  // namespace Sorrel
