#pragma once

// The cases of the real matrices' self-tests (MatReal32, MatReal64). A is
// 2 x 3 holding 0 .. 5 row by row, E 2 x 3 holding 1, 2, 3 / 7, 8, 9, and c the
// single-precision constant 0.15 (widened for MatReal64); each case works on
// a new copy of A.

#include "sorrel/SelfTestRunner.h"

namespace Sorrel {

template <typename Matrix, typename T>
struct RealMatrixSelfTest {
  static constexpr T kTolerance =
      sizeof(T) == sizeof(double) ? T(kSelfTestDoubleTolerance) : T(kSelfTestSingleTolerance);
  static constexpr T kConstant = T(0.15f);

  struct Fixture {
    Matrix a, e;
    Fixture() {
      const T aValues[] = {0, 1, 2, 3, 4, 5};
      const T eValues[] = {1, 2, 3, 7, 8, 9};
      a.Import(aValues, 2, 3);
      e.Import(eValues, 2, 3);
    }
  };

  static bool Copy(Fixture& f) {
    Matrix copy(f.a);
    return copy.IsEqual(f.a, kTolerance);
  }
  static bool Assign(Fixture& f) {
    const T values[] = {0, 1};
    Matrix small;
    small.Import(values, 1, 2);
    Matrix copy(f.a);
    copy = small;
    return copy.IsEqual(small, kTolerance);
  }
  static bool AddSub(Fixture& f) {
    Matrix copy(f.a);
    copy += f.e;
    copy -= f.e;
    return copy.IsEqual(f.a, kTolerance);
  }
  static bool MulDiv(Fixture& f) {
    Matrix copy(f.a);
    copy *= f.e;
    copy /= f.e;
    return copy.IsEqual(f.a, kTolerance);
  }
  static bool AddSubConstant(Fixture& f) {
    Matrix copy(f.a);
    copy += kConstant;
    copy -= kConstant;
    return copy.IsEqual(f.a, kTolerance);
  }
  static bool MulDivConstant(Fixture& f) {
    Matrix copy(f.a);
    copy *= kConstant;
    copy /= kConstant;
    return copy.IsEqual(f.a, kTolerance);
  }
  static bool ExportImport(Fixture& f) {
    T values[6];
    f.a.Export(values, 6);
    Matrix imported;
    imported.Import(values, 2, 3);
    return imported.IsEqual(f.a, kTolerance);
  }
};

}  // namespace Sorrel
