#pragma once

#include "sorrel/BaseMatrix.h"

namespace Sorrel {

class UnitTestRecorder;

// The operations the real matrices (MatReal32, MatReal64) share; Derived is
// the concrete matrix. Arithmetic is element-wise and in place over the
// matrix's size elements; an operand matrix must hold at least as many.
template <typename T, typename Derived>
class SORREL_API RealMatrix : public BaseMatrix<T> {
 public:
  RealMatrix() = default;
  RealMatrix(int rows, int columns);  // not initialised
  RealMatrix(const RealMatrix& other);
  Derived& operator=(const RealMatrix& other);  // exact-size deep copy

  Derived& Add(const Derived& m);
  Derived& Add(T c);
  Derived& Sub(const Derived& m);  // this - m
  Derived& Sub(T c);
  Derived& DotMul(const Derived& m);  // element by element, not the matrix product
  Derived& Mul(T c);
  // this / m: a zero divisor throws divide-by-zero after every quotient was
  // stored; a zero constant throws and leaves the matrix unchanged.
  Derived& Div(const Derived& m);
  Derived& Div(T c);
  Derived& operator+=(const Derived& m) { return Add(m); }
  Derived& operator+=(T c) { return Add(c); }
  Derived& operator-=(const Derived& m) { return Sub(m); }
  Derived& operator-=(T c) { return Sub(c); }
  Derived& operator*=(const Derived& m) { return DotMul(m); }
  Derived& operator*=(T c) { return Mul(c); }
  Derived& operator/=(const Derived& m) { return Div(m); }
  Derived& operator/=(T c) { return Div(c); }

  // Resized to rows x columns by the growth rule; values row-major.
  void Import(const T* src, int rows, int columns);
  // The vector's values to the start of row `row` (no check).
  void Import(int row, const BaseVector<T>& v);
  // The vector's values from element (0, 0) on (no check).
  void Import(const BaseVector<T>& v);
  void Export(T* dst, int n) const;  // the first n values, row-major

  // Same shape and every |this - other| < tolerance.
  bool IsEqual(const Derived& other, T tolerance) const;
  // Rows as "%g " lists: all, or the first and last n with a separator when
  // 2n < rows; to a file, every row, then an announcement on the console.
  void Dump(int n) const;
  void Dump(const char* path) const;

 protected:
  void Alloc(int n) override;
};

}  // namespace Sorrel
