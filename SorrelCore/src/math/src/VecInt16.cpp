#include "sorrel/VecInt16.h"

#include "IntVectorImpl.h"
#include "sorrel/SelfTestRunner.h"

#include <cstdio>

namespace Sorrel {

template class IntVector<short, VecInt16>;

namespace {

// The self-test's objects: v = 1 .. 5 and G, the copy the later cases go on with.
struct Int16SelfTest {
  static constexpr int kLength = 5;
  static constexpr int kTolerance = 0;
  static constexpr const char* kFile = "Vec16IntTest.dat";

  VecInt16 v{kLength};
  VecInt16 g;
  Int16SelfTest() {
    for (int i = 0; i < kLength; ++i) v[i] = static_cast<short>(i + 1);
  }

  static bool CopyMixed(Int16SelfTest& f) {
    VecInt16 first(f.v);
    VecInt16 second(first);
    return second.IsEqual(f.v, kTolerance);
  }
  static bool Truncate(Int16SelfTest& f) {
    VecInt16 narrowed(f.v);
    narrowed.Truncate(2, 2);
    VecInt16 expected(2);
    expected[0] = 3;
    expected[1] = 4;
    return narrowed.IsEqual(expected, kTolerance);
  }
  static bool Max(Int16SelfTest& f) {
    short value = 0;
    int index = -1;
    f.v.Max(value, index);
    return f.v.Max() == 5 && value == 5 && index == 4;
  }
  static bool Min(Int16SelfTest& f) {
    short value = 0;
    int index = -1;
    f.v.Min(value, index);
    return f.v.Min() == 1 && value == 1 && index == 0;
  }
  static bool Sum(Int16SelfTest& f) { return static_cast<short>(f.v.Sum()) == 15; }
  static bool Copy(Int16SelfTest& f) {
    f.g = VecInt16(f.v);
    return f.g.IsEqual(f.v, kTolerance);
  }
  static bool Assign(Int16SelfTest& f) {
    VecInt16 assigned;
    assigned = f.g;
    return assigned.IsEqual(f.g, kTolerance) && f.g.IsEqual(assigned, kTolerance);
  }
  static bool AddSubVector(Int16SelfTest& f) {
    f.g = f.v;
    VecInt16 twos(kLength);
    for (int i = 0; i < kLength; ++i) twos[i] = 2;
    f.g += twos;
    f.g -= twos;
    return f.g.IsEqual(f.v, kTolerance);
  }
  static bool AddSubConstant(Int16SelfTest& f) {
    f.g += static_cast<short>(2);
    f.g -= static_cast<short>(2);
    return f.g.IsEqual(f.v, kTolerance);
  }
  static bool ImportExport(Int16SelfTest& f) {
    short values[kLength];
    f.v.Export(values, f.v.GetSize());
    VecInt16 imported;
    imported.Import(values, kLength);
    return imported.IsEqual(f.v, kTolerance);
  }
  static bool ImportDump(Int16SelfTest& f) {
    f.v.Dump(kFile, false);
    VecInt16 imported;
    imported.Import(kFile, true);
    std::remove(kFile);
    return imported.IsEqual(f.v, kTolerance);
  }
};

}  // namespace

bool VecInt16::UnitTest(UnitTestRecorder& recorder) {
  static const SelfTestCase<Int16SelfTest> cases[] = {
      {"Copy Mixed", Int16SelfTest::CopyMixed},
      {"Truncate", Int16SelfTest::Truncate},
      {"Max", Int16SelfTest::Max},
      {"Min", Int16SelfTest::Min},
      {"Sum", Int16SelfTest::Sum},
      {"copy", Int16SelfTest::Copy},
      {"=", Int16SelfTest::Assign},
      {"+/-/= const", Int16SelfTest::AddSubVector},
      {"+/-= const", Int16SelfTest::AddSubConstant},
      {"Import/Export", Int16SelfTest::ImportExport},
      {"Import/Dump", Int16SelfTest::ImportDump},
  };
  return RunSelfTest(recorder, "VecInt16", cases);
}

}  // namespace Sorrel
