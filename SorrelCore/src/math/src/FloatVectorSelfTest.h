#pragma once

// The cases of the floating-point vectors' self-tests (VecReal32, VecReal64,
// VecCplx32, VecCplx64). Each vector lists the rows it runs; the rows share
// one fixture: V built from the data, L the copy the arithmetic cases go on
// with, and the constant k (0.5 or 0.5 + 0.5j) with K, five elements of k.

#include "sorrel/Checksum.h"
#include "sorrel/SelfTestRunner.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"

#include <cstdio>
#include <type_traits>
#include <vector>

namespace Sorrel {

template <typename Vector>
struct FloatVectorSelfTestTraits;
template <>
struct FloatVectorSelfTestTraits<VecReal32> {
  using Other = VecReal64;
  using Real = VecReal32;
  static constexpr const char* kFile = "Vec32RealTest.dat";
};
template <>
struct FloatVectorSelfTestTraits<VecReal64> {
  using Other = VecReal32;
  using Real = VecReal64;
  static constexpr const char* kFile = "Vec64RealTest.dat";
};
template <>
struct FloatVectorSelfTestTraits<VecCplx32> {
  using Other = VecCplx64;
  using Real = VecReal32;
  static constexpr const char* kFile = "Vec32CplxTest.dat";
};
template <>
struct FloatVectorSelfTestTraits<VecCplx64> {
  using Other = VecCplx32;
  using Real = VecReal64;
  static constexpr const char* kFile = "Vec64CplxTest.dat";
};

template <typename Vector>
struct FloatVectorSelfTest {
  using T = std::remove_cvref_t<decltype(Vector()[0])>;
  using Part = typename Vector::Part;
  using Traits = FloatVectorSelfTestTraits<Vector>;
  static constexpr int kLength = 5;
  static constexpr bool kComplex = Vector::kComplex;
  static constexpr bool kDouble = std::is_same_v<Part, double>;
  static constexpr float kTolerance = kDouble ? kSelfTestDoubleTolerance : kSelfTestSingleTolerance;

  // The data r; the complex data c takes r as its real parts and, for its
  // imaginary parts, the real part of the element before it (cyclically).
  static constexpr Part kData[kLength] = {Part(0.92), Part(0.73), Part(0.17), Part(0.4), Part(0.93)};

  static T Element(int i) {
    if constexpr (kComplex)
      return T{kData[i], kData[(i + kLength - 1) % kLength]};
    else
      return kData[i];
  }
  static T Constant() {
    if constexpr (kComplex)
      return T{Part(0.5), Part(0.5)};
    else
      return Part(0.5);
  }
  static bool Same(T a, T b) {
    if constexpr (kComplex)
      return a.re == b.re && a.im == b.im;
    else
      return a == b;
  }
  static bool Near(T a, T b, float tolerance) {
    if constexpr (kComplex)
      return WithinSelfTestTolerance(a.re, b.re, tolerance) && WithinSelfTestTolerance(a.im, b.im, tolerance);
    else
      return WithinSelfTestTolerance(a, b, tolerance);
  }
  // Every element of L near op(V[i], k).
  template <typename Op>
  static bool ElementsNear(const Vector& l, const Vector& v, Op op, float tolerance) {
    if (l.GetSize() != v.GetSize()) return false;
    bool all = true;
    for (int i = 0; i < v.GetSize(); ++i) all = Near(l[i], op(v[i], Constant()), tolerance) && all;
    return all;
  }
  static Vector FromValues(const T* values, int n) {
    Vector result(n);
    for (int i = 0; i < n; ++i) result[i] = values[i];
    return result;
  }

  struct Fixture {
    Vector v{kLength};
    Vector l;
    Vector k{kLength};
    Fixture() {
      for (int i = 0; i < kLength; ++i) {
        v[i] = Element(i);
        k[i] = Constant();
      }
    }
  };

  static bool ComputeCRC32(Fixture& f) {
    return Checksum::ComputeCRC32(static_cast<int>(sizeof(T)) * f.v.GetSize(), &f.v[0], 0) == 0xabf74045u;
  }
  static bool CopyMixed(Fixture& f) {
    typename Traits::Other other(f.v);
    Vector back(other);
    return back.IsEqual(f.v, kTolerance);
  }
  static bool Truncate(Fixture& f) {
    Vector narrowed(f.v);
    narrowed.Truncate(2, 2);
    const T expected[] = {Element(2), Element(3)};
    return narrowed.IsEqual(FromValues(expected, 2), kTolerance);
  }
  static bool Max(Fixture& f) {
    const int at = kComplex ? 0 : 4;
    T value{};
    int index = -1;
    f.v.Max(value, index);
    return Same(f.v.Max(), Element(at)) && Same(value, Element(at)) && index == at;
  }
  static bool MaxWithWindow(Fixture& f) {
    if constexpr (kComplex) {
      return false;
    } else {
      T value{};
      int index = -1;
      f.v.Max(value, index, 1, 3);
      const T direct = f.v.Max(1, 3);
      return value == Element(1) && index == 1 && direct == value;
    }
  }
  static bool Min(Fixture& f) {
    const int at = kComplex ? 3 : 2;
    T value{};
    int index = -1;
    f.v.Min(value, index);
    return Same(f.v.Min(), Element(at)) && Same(value, Element(at)) && index == at;
  }
  static bool ScalarIs(T value, double expected) {
    if constexpr (kComplex)
      return WithinSelfTestTolerance(value.re, Part(expected), kTolerance) && value.im == value.re;
    else
      return WithinSelfTestTolerance(value, Part(expected), kTolerance);
  }
  static bool Sum(Fixture& f) { return ScalarIs(f.v.Sum(), 3.15); }
  static bool Mean(Fixture& f) { return ScalarIs(f.v.Mean(), 0.63); }
  static bool Std(Fixture& f) {
    if constexpr (kComplex)
      return false;
    else
      return WithinSelfTestTolerance(f.v.StdDev(), kDouble ? Part(0.33488804099281) : Part(0.334888f), kTolerance);
  }
  static bool Copy(Fixture& f) {
    f.l = Vector(f.v);
    return f.l.IsEqual(f.v, kTolerance);
  }
  static bool Assign(Fixture& f) {
    Vector assigned;
    assigned = f.l;
    return assigned.IsEqual(f.l, kTolerance) && f.l.IsEqual(assigned, kTolerance);
  }
  static bool AddVector(Fixture& f) {
    // The double-precision complex test checks this sum at the single-precision tolerance.
    const float tolerance = kComplex && kDouble ? kSelfTestSingleTolerance : kTolerance;
    f.l += f.k;
    return ElementsNear(f.l, f.v, [](T a, T b) { return a + b; }, tolerance);
  }
  static bool SubConstant(Fixture& f) {
    f.l -= Constant();
    return f.l.IsEqual(f.v, kTolerance);
  }
  static bool SubVector(Fixture& f) {
    f.l -= f.k;
    return ElementsNear(f.l, f.v, [](T a, T b) { return a - b; }, kTolerance);
  }
  static bool AddConstant(Fixture& f) {
    f.l += Constant();
    return f.l.IsEqual(f.v, kTolerance);
  }
  static bool Expected(const Fixture& f, const Part (&pairs)[kLength][2], const Vector& l) {
    (void)f;
    T values[kLength];
    for (int i = 0; i < kLength; ++i) {
      if constexpr (kComplex)
        values[i] = T{pairs[i][0], pairs[i][1]};
      else
        values[i] = pairs[i][0];
    }
    return l.IsEqual(FromValues(values, kLength), kTolerance);
  }
  static bool DivVector(Fixture& f) {
    f.l /= f.k;
    if constexpr (kComplex) {
      static constexpr Part quotients[kLength][2] = {{Part(1.85), Part(0.01)}, {Part(1.65), Part(0.19)},
                                                     {Part(0.9), Part(0.56)},  {Part(0.57), Part(-0.23)},
                                                     {Part(1.33), Part(-0.53)}};
      return Expected(f, quotients, f.l);
    } else {
      return ElementsNear(f.l, f.v, [](T a, T b) { return a / b; }, kTolerance);
    }
  }
  static bool MulConstant(Fixture& f) {
    f.l *= Constant();
    return f.l.IsEqual(f.v, kTolerance);
  }
  static bool MulVector(Fixture& f) {
    f.l *= f.k;
    if constexpr (kComplex) {
      static constexpr Part products[kLength][2] = {{Part(-0.005), Part(0.925)}, {Part(-0.095), Part(0.825)},
                                                    {Part(-0.28), Part(0.45)},   {Part(0.115), Part(0.285)},
                                                    {Part(0.265), Part(0.665)}};
      return Expected(f, products, f.l);
    } else {
      return ElementsNear(f.l, f.v, [](T a, T b) { return a * b; }, kTolerance);
    }
  }
  static bool DivConstant(Fixture& f) {
    f.l /= Constant();
    return f.l.IsEqual(f.v, kTolerance);
  }
  static bool ImportExportInterleave(Fixture& f) {
    T values[kLength];
    f.v.Export(values, f.v.GetSize());
    Vector imported;
    imported.Import(values, kLength);
    return imported.IsEqual(f.v, kTolerance);
  }
  static bool ImportExport(Fixture& f) {
    Vector imported;
    if constexpr (kComplex) {
      Part re[kLength], im[kLength];
      f.v.Export(re, im, kLength);
      imported.Import(re, im, kLength);
    } else {
      T values[kLength];
      f.v.Export(values, f.v.GetSize());
      imported.Import(values, kLength);
    }
    return imported.IsEqual(f.v, kTolerance);
  }
  static bool GetRealImag(Fixture& f) {
    if constexpr (kComplex) {
      typename Traits::Real re(kLength), im(kLength);
      f.v.GetReal(re);
      f.v.GetImag(im);
      return re[0] == im[1] && re[4] == im[0];
    } else {
      return false;
    }
  }
  static bool ImportDump(Fixture& f) {
    f.v.Dump(Traits::kFile, false);
    Vector imported;
    imported.Import(Traits::kFile, true);
    std::remove(Traits::kFile);
    return imported.IsEqual(f.v, kTolerance);
  }

  // Which of the four vectors run a case.
  enum Runs : unsigned { kReal32 = 1, kReal64 = 2, kCplx32 = 4, kCplx64 = 8, kReal = 3, kCplx = 12, kAll = 15 };
  struct Row {
    SelfTestCase<Fixture> row;
    unsigned runs;
  };
  // Every case of the four self-tests in their common order.
  static constexpr Row kRows[] = {
      {{"ComputeCRC32", ComputeCRC32}, kCplx32},
      {{"Copy Mixed", CopyMixed}, kReal32},
      {{"Copy mixed", CopyMixed}, kCplx32},
      {{"Truncate", Truncate}, kAll},
      {{"Max", Max}, kAll},
      {{"Max with window", MaxWithWindow}, kReal},
      {{"Min", Min}, kAll},
      {{"Sum", Sum}, kAll},
      {{"Mean", Mean}, kAll},
      {{"Std", Std}, kReal},
      {{"copy", Copy}, kAll},
      {{"=", Assign}, kAll},
      {{"+=", AddVector}, kAll},
      {{"-= const", SubConstant}, kAll},
      {{"-=", SubVector}, kAll},
      {{"+= const", AddConstant}, kAll},
      {{"/=", DivVector}, kAll},
      {{"*= const", MulConstant}, kAll},
      {{"*=", MulVector}, kAll},
      {{"/= const", DivConstant}, kAll},
      {{"Import/Export Interleave", ImportExportInterleave}, kCplx},
      {{"Import/Export", ImportExport}, kAll},
      {{"GetReal/GetImag", GetRealImag}, kCplx},
      {{"Import/Dump", ImportDump}, kAll},
  };

  static bool Run(UnitTestRecorder& recorder, const char* testName) {
    static const std::vector<SelfTestCase<Fixture>> cases = [] {
      const unsigned own = kComplex ? (kDouble ? kCplx64 : kCplx32) : (kDouble ? kReal64 : kReal32);
      std::vector<SelfTestCase<Fixture>> selected;
      for (const Row& row : kRows)
        if (row.runs & own) selected.push_back(row.row);
      return selected;
    }();
    return RunSelfTest(recorder, testName, std::span<const SelfTestCase<Fixture>>(cases));
  }
};

}  // namespace Sorrel
