#pragma once

// The shape every class self-test shares: the cases are rows of {case text,
// check}, run in order on one fixture of the self-test's objects; each row
// adds exactly one record. A failed check never stops the run and the result
// is always true: failures show only in the recorder. An exception thrown by
// an operation under test leaves the run (the fixture is released on the way
// out) and keeps the records made before it.

#include "sorrel/UnitTestRecorder.h"

#include <cstddef>
#include <cmath>
#include <span>

namespace Sorrel {

// Tolerances of the self-tests, held in single precision as the checks take them.
inline constexpr float kSelfTestSingleTolerance = 9e-6f;
inline constexpr float kSelfTestDoubleTolerance = 1e-14f;

template <typename Fixture>
struct SelfTestCase {
  const char* text;  // a literal: the recorder keeps the pointer
  bool (*check)(Fixture& fixture);
};

// The rows on a fixture the caller owns (a self-test whose later cases carry
// another test name goes on with the same objects).
template <typename Fixture>
bool RunSelfTest(UnitTestRecorder& recorder, const char* testName, std::span<const SelfTestCase<Fixture>> cases,
                 Fixture& fixture) {
  for (const SelfTestCase<Fixture>& row : cases) recorder.AddTestRecord(testName, row.text, row.check(fixture));
  return true;
}

template <typename Fixture>
bool RunSelfTest(UnitTestRecorder& recorder, const char* testName, std::span<const SelfTestCase<Fixture>> cases) {
  Fixture fixture;
  return RunSelfTest(recorder, testName, cases, fixture);
}

template <typename Fixture, std::size_t N>
bool RunSelfTest(UnitTestRecorder& recorder, const char* testName, const SelfTestCase<Fixture> (&cases)[N]) {
  return RunSelfTest(recorder, testName, std::span<const SelfTestCase<Fixture>>(cases));
}

// |value - expected| < tolerance, the scalar check of the self-tests.
template <typename T>
bool WithinSelfTestTolerance(T value, T expected, double tolerance) {
  return std::fabs(static_cast<double>(value) - static_cast<double>(expected)) < tolerance;
}

}  // namespace Sorrel
