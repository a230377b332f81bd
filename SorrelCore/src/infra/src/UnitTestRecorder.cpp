#include "sorrel/UnitTestRecorder.h"

#include <cstring>
#include <mutex>

#include <cstdio>

namespace Sorrel {

UnitTestRecorder::UnitTestRecorder() : m_tests(0), m_failures(0) {}

UnitTestRecorder::UnitTestRecorder(const UnitTestRecorder& other)
    : m_records(other.m_records), m_tests(other.m_tests), m_failures(other.m_failures) {}

UnitTestRecorder& UnitTestRecorder::operator=(const UnitTestRecorder& other) {
  if (this != &other) {
    m_records = other.m_records;
    m_tests = other.m_tests;
    m_failures = other.m_failures;
  }
  return *this;
}

UnitTestRecorder::~UnitTestRecorder() = default;

const char* UnitTestRecorder::KeepText(const char* text) {
  // A chain of copies reachable from here for the life of the process.
  struct Kept {
    Kept* next;
    char* text;
  };
  static std::mutex lock;
  static Kept* kept = nullptr;
  const std::size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  std::lock_guard<std::mutex> guard(lock);
  kept = new Kept{kept, copy};
  return copy;
}

bool UnitTestRecorder::AddTestRecord(const char* className, const char* testName, bool passed) {
  UTRG record{className, testName, passed};
  m_records.push_back(record);
  DisplayRecord(m_tests, record);
  if (!passed) ++m_failures;
  ++m_tests;
  return true;
}

void UnitTestRecorder::DisplayRecord(int index, UTRG record) {
  std::printf("\n#%3d. %s:%s :%s", index, record.passed ? "  SUCCESS  " : "**FAILURE**", record.className,
              record.testName);
}

void UnitTestRecorder::PrintSummaryHeader() {
  if (m_failures) {
    std::printf("\n===============================");
    std::printf("\n %d out of Tests %d FAILED\n", m_failures, m_tests);
  } else {
    std::printf("\n================================");
    std::printf("\n Total Tests %d, ALL PASSED\n", m_tests);
  }
}

void UnitTestRecorder::DisplaySummary() {
  PrintSummaryHeader();
  if (m_failures) DumpFailure();
}

void UnitTestRecorder::DisplayBriefSummary() { PrintSummaryHeader(); }

void UnitTestRecorder::DumpFailure() {
  std::printf("\nFailure Test cases----------------------");
  int index = 0;
  for (const UTRG& record : m_records) {
    if (!record.passed) DisplayRecord(index, record);
    ++index;
  }
  std::printf("\n\n");
}

void UnitTestRecorder::Dump() {
  std::printf("\n\n---------Unit Test Result Dump----------------------");
  int index = 0;
  for (const UTRG& record : m_records) DisplayRecord(index++, record);
  DisplaySummary();
}

}  // namespace Sorrel
