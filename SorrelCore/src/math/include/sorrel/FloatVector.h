#pragma once

#include "sorrel/BaseVector.h"
#include "sorrel/Cplx.h"

#include <type_traits>

namespace Sorrel {

class UnitTestRecorder;

// Element types of the floating-point vectors: the real type of their parts
// and the same kind of element in the other precision.
template <typename T>
struct FloatElement;
template <>
struct FloatElement<float> { using Part = float; using OtherPrecision = double; };
template <>
struct FloatElement<double> { using Part = double; using OtherPrecision = float; };
template <>
struct FloatElement<Cplx32> { using Part = float; using OtherPrecision = Cplx64; };
template <>
struct FloatElement<Cplx64> { using Part = double; using OtherPrecision = Cplx32; };

// The operations the real and complex vectors (VecReal32, VecReal64,
// VecCplx32, VecCplx64) share. Derived is the concrete vector, which the
// operations take and return.
//
// Lengths: every operation works on the size of the vector it is called on;
// an operand vector must hold at least as many elements. Element-wise
// operations are in place. Destinations and imports are resized by the
// growth rule of BaseVector.
template <typename T, typename Derived>
class SORREL_API FloatVector : public BaseVector<T> {
 public:
  using Part = typename FloatElement<T>::Part;
  using OtherPrecision = typename FloatElement<T>::OtherPrecision;
  static constexpr bool kComplex = !std::is_same_v<T, Part>;

  FloatVector() = default;
  explicit FloatVector(int n);  // n elements, not initialised
  FloatVector(const FloatVector& other);
  Derived& operator=(const FloatVector& other);  // exact-size deep copy
  explicit FloatVector(const BaseVector<OtherPrecision>& other);  // rounded or widened copy
  explicit FloatVector(const BaseVector<Part>& re) requires kComplex;  // imaginary parts 0
  FloatVector(const BaseVector<Part>& re, const BaseVector<Part>& im) requires kComplex;

  // Extrema with the index of the first occurrence; complex vectors compare
  // squared magnitudes. An empty vector gives zero at index 0.
  void Max(T& value, int& index) const;
  void Min(T& value, int& index) const;
  T Max() const;
  T Min() const;
  // Over elements start .. start+length-1; index counts from the vector start.
  void Max(T& value, int& index, int start, int length) const requires(!kComplex);
  T Max(int start, int length) const requires(!kComplex);
  T Mean() const;
  T Sum() const;
  T StdDev() const requires(!kComplex);  // over n - 1; 0 below two elements
  T Var() const requires(!kComplex);

  Derived& Add(const Derived& v);
  Derived& Add(T c);
  Derived& Sub(const Derived& v);  // this - v
  Derived& Sub(T c);
  Derived& Mul(const Derived& v);
  Derived& Mul(T c);
  // this / v: a zero divisor throws divide-by-zero after every quotient was
  // stored; a zero constant throws and leaves the vector unchanged.
  Derived& Div(const Derived& v);
  Derived& Div(T c);
  Derived& operator+=(const Derived& v) { return Add(v); }
  Derived& operator+=(T c) { return Add(c); }
  Derived& operator-=(const Derived& v) { return Sub(v); }
  Derived& operator-=(T c) { return Sub(c); }
  Derived& operator*=(const Derived& v) { return Mul(v); }
  Derived& operator*=(T c) { return Mul(c); }
  Derived& operator/=(const Derived& v) { return Div(v); }
  Derived& operator/=(T c) { return Div(c); }

  void Import(const T* src, int n);
  void Export(T* dst, int n) const;  // exactly n elements out
  void Import(const OtherPrecision* src, int n) requires(!kComplex);
  void Import(const BaseVector<OtherPrecision>& v) requires(!kComplex);
  void Import(const Part* re, const Part* im, int n) requires kComplex;
  void Import(const BaseVector<Part>& re, const BaseVector<Part>& im) requires kComplex;
  void Import(const BaseVector<Part>& re) requires kComplex;
  void Import(const Part* interleaved, int n) requires kComplex;  // n values from 2n parts
  void Export(Part* re, Part* im, int n) const requires kComplex;
  void GetReal(BaseVector<Part>& re) const requires kComplex;
  void GetImag(BaseVector<Part>& im) const requires kComplex;

  // Text: console listing (first and last n elements when 2n < size), one
  // line per element to a file, and records read back from a file (with an
  // index before each value when indexed).
  void Dump(int n) const;
  void Dump(const char* path, bool announce) const;
  void Import(const char* path, bool indexed);
  // Records of `columns` numbers (3, 2, else 1); keeps number `column`
  // (2: third, 1: second, else first).
  void Import(const char* path, int columns, int column) requires(!kComplex);

  // Binary vector file: a 108-byte header naming the class and the count,
  // then the raw elements. Load empties the vector first and leaves it empty
  // when it fails (defined with the other file formats).
  void Store(const char* path) const;
  void Load(const char* path);

  // Same size and every element (both parts) within strictly less than the
  // tolerance; prints the first mismatch.
  bool IsEqual(const Derived& other, float tolerance) const;

 protected:
  void Alloc(int n) override;

 private:
  // One platform operation over the view, in place; returns its status.
  template <typename Op>
  int ApplyVector(Op op, const Derived& v);
  template <typename Op>
  int ApplyConstant(Op op, T c);
};

}  // namespace Sorrel
