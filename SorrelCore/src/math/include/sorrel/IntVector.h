#pragma once

#include "sorrel/BaseVector.h"

namespace Sorrel {

class UnitTestRecorder;

// What each integer element type offers: signed arithmetic with extrema and
// sum, exchange with caller arrays, and the text file forms with a tolerance
// comparison.
template <typename T>
struct IntElement;
template <>
struct IntElement<unsigned char> { static constexpr bool kArithmetic = false, kArrays = true, kText = false; };
template <>
struct IntElement<short> { static constexpr bool kArithmetic = true, kArrays = true, kText = true; };
template <>
struct IntElement<int> { static constexpr bool kArithmetic = true, kArrays = true, kText = true; };
template <>
struct IntElement<unsigned int> { static constexpr bool kArithmetic = false, kArrays = false, kText = true; };

// The operations the integer vectors (VecUInt8, VecInt16, VecInt32,
// VecUInt32) share; Derived is the concrete vector. Every operation works on
// the size of the vector it is called on; an operand vector must hold at
// least as many elements. Arithmetic is in place and saturates to the
// element range, except the 32-bit product with a constant, which wraps.
template <typename T, typename Derived>
class SORREL_API IntVector : public BaseVector<T> {
 public:
  static constexpr bool kArithmetic = IntElement<T>::kArithmetic;
  static constexpr bool kArrays = IntElement<T>::kArrays;
  static constexpr bool kText = IntElement<T>::kText;

  IntVector() = default;
  explicit IntVector(int n);  // n elements, not initialised
  IntVector(const IntVector& other);
  Derived& operator=(const IntVector& other);  // exact-size deep copy

  // Extrema with the index of the first occurrence; an empty vector gives 0.
  void Max(T& value, int& index) const requires kArithmetic;
  void Min(T& value, int& index) const requires kArithmetic;
  T Max() const requires kArithmetic;
  T Min() const requires kArithmetic;
  T Sum() const requires kArithmetic;  // saturated to the element range

  Derived& Add(const Derived& v) requires kArithmetic;
  Derived& Add(T c) requires kArithmetic;
  Derived& Sub(const Derived& v) requires kArithmetic;  // this - v
  Derived& Sub(T c) requires kArithmetic;
  Derived& Mul(const Derived& v) requires kArithmetic;
  Derived& Mul(T c) requires kArithmetic;
  Derived& operator+=(const Derived& v) requires kArithmetic { return Add(v); }
  Derived& operator+=(T c) requires kArithmetic { return Add(c); }
  Derived& operator-=(const Derived& v) requires kArithmetic { return Sub(v); }
  Derived& operator-=(T c) requires kArithmetic { return Sub(c); }
  Derived& operator*=(const Derived& v) requires kArithmetic { return Mul(v); }
  Derived& operator*=(T c) requires kArithmetic { return Mul(c); }

  void Import(const T* src, int n) requires kArrays;  // resized to n by the growth rule
  void Export(T* dst, int n) const requires kArrays;  // exactly n elements out

  // Text: console listing (first and last n elements when 2n < size), one
  // line per element to a file, and whole numbers read back from a file (an
  // index before each value when indexed), keeping their low bits.
  void Dump(int n) const;
  void Dump(const char* path, bool announce) const requires kText;
  void Import(const char* path, bool indexed) requires kText;

  // Same size and every |this - other| <= tolerance, the difference taken in
  // signed 32-bit arithmetic.
  bool IsEqual(const Derived& other, int tolerance) const requires kText;

 protected:
  void Alloc(int n) override;

 private:
  template <typename Op>
  Derived& Apply(Op op, const Derived& v);
  template <typename Op>
  Derived& Apply(Op op, T c);
};

}  // namespace Sorrel
