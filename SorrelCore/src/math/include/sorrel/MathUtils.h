#pragma once

#include "sorrel/MatReal32.h"
#include "sorrel/MatReal64.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecInt16.h"
#include "sorrel/VecInt32.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"
#include "sorrel/VecUInt32.h"

namespace Sorrel {

class UnitTestRecorder;

// Element-wise and block mathematics on the vectors and matrices. Every
// operation is static and keeps no state. A destination is resized to the
// result length by the growth rule before anything is written (the source
// length unless stated); lengths come from the first source, second operands
// are read for as many elements. Nothing is checked beyond what is stated.
//
// In place: every operation may be given the same vector (or matrix) as its
// destination and as any of its sources, and then gives what a separate
// destination would receive. Element-wise operations and the copies work in
// the destination's block without allocating; Flip, ConjFlip, Append, Ave and
// the matrix-vector, matrix-matrix and transpose products first copy the
// source that is also the destination.
class SORREL_API MathUtils {
 public:
  static void Set(VecInt16& v, short value);
  static void Set(VecInt32& v, int value);
  static void Set(VecReal32& v, float value);
  static void Set(VecCplx32& v, Cplx32 value);
  static void Set(VecReal64& v, double value);
  static void Set(VecCplx64& v, Cplx64 value);
  static void Convert(VecCplx64& d, const VecCplx32& s);
  // z's interleaved parts times r, element by element over r's length.
  static void Mul(VecCplx32& z, const VecReal32& r);

  static void Flip(VecReal64& v);
  static void Flip(VecReal32& v);
  static void Flip(VecCplx32& d, const VecCplx32& s);
  static void Flip(VecCplx64& d, const VecCplx64& s);
  static void ConjFlip(VecCplx32& d, const VecCplx32& s);
  static void ConjFlip(VecCplx64& d, const VecCplx64& s);
  static void Conj(VecCplx32& d, const VecCplx32& s);
  static void Conj(VecCplx32& v);
  static void Conj(VecCplx64& d, const VecCplx64& s);

  static void Abs(VecReal32& d, const VecReal32& s);
  static void Abs(VecReal32& v);
  static void Abs(VecReal64& d, const VecReal64& s);
  static void Abs(VecReal64& v);
  static void Abs(VecReal32& d, const VecCplx32& s);  // magnitude
  static void Abs(VecReal64& d, const VecCplx64& s);
  static void Ave(VecReal32& d, const VecReal32& a, const VecReal32& b);  // (a + b) / 2
  static void Ave(VecReal64& d, const VecReal64& a, const VecReal64& b);
  static void Sqr(VecReal32& d, const VecReal32& s);
  static void Sqr(VecReal32& v);
  static void Sqr(VecReal64& d, const VecReal64& s);
  static void Sqr(VecReal64& v);
  static void Sqr(VecCplx32& d, const VecCplx32& s);  // z * z
  static void Sqr(VecCplx64& d, const VecCplx64& s);
  static void Sqrt(VecReal32& d, const VecReal32& s);
  static void Sqrt(VecReal32& v);
  static void Sqrt(VecReal64& d, const VecReal64& s);
  static void Sqrt(VecReal64& v);
  static void Sqrt(VecCplx32& d, const VecCplx32& s);  // principal root
  static void Sqrt(VecCplx64& d, const VecCplx64& s);
  // Of every number (complex: both parts).
  static void Floor(VecReal32& d, const VecReal32& s);
  static void Floor(VecCplx32& d, const VecCplx32& s);
  static void Floor(VecReal64& d, const VecReal64& s);
  static void Floor(VecCplx64& d, const VecCplx64& s);
  static void Ceil(VecReal32& d, const VecReal32& s);
  static void Ceil(VecCplx32& d, const VecCplx32& s);
  static void Ceil(VecReal64& d, const VecReal64& s);
  static void Ceil(VecCplx64& d, const VecCplx64& s);

  static void Cos(VecReal32& d, const VecReal32& s);
  static void Cos(VecReal64& d, const VecReal64& s);
  static void Sin(VecReal32& d, const VecReal32& s);
  static void Sin(VecReal64& d, const VecReal64& s);
  static void Atan(VecReal32& d, const VecReal32& s);
  static void Atan(VecReal64& d, const VecReal64& s);
  // d[k] = atan2(a[k], b[k]): a the ordinate, b the abscissa.
  static void Atan2(VecReal32& d, const VecReal32& a, const VecReal32& b);
  static void Atan2(VecReal64& d, const VecReal64& a, const VecReal64& b);
  // Two-operand logarithms give minus infinity for 0; the in-place forms add
  // the single-precision number nearest 1e-40 first (log10(0) = -40).
  static void Log10(VecReal32& d, const VecReal32& s);
  static void Log10(VecReal64& d, const VecReal64& s);
  static void Log10(VecReal32& v);
  static void Log10(VecReal64& v);
  static void Ln(VecReal32& d, const VecReal32& s);
  static void Ln(VecReal64& d, const VecReal64& s);
  static void Ln(VecReal32& v);
  static void Ln(VecReal64& v);
  static void Pow10(VecReal32& d, const VecReal32& s);
  static void Pow10(VecReal64& d, const VecReal64& s);
  static void Pow10(VecReal32& v);
  static void Pow10(VecReal64& v);
  static void Pow(VecReal32& d, const VecReal32& s, float p);
  static void Pow(VecReal64& d, const VecReal64& s, float p);
  static void Exp(VecReal32& d, const VecReal32& s);
  static void Exp(VecReal64& d, const VecReal64& s);
  static void Erf(VecReal32& d, const VecReal32& s);
  static void Erf(VecReal64& d, const VecReal64& s);
  static void Expj(VecCplx32& d, const VecReal32& phase);  // cos + i sin
  static void Expj(VecCplx64& d, const VecReal64& phase);
  // sin(x) / x, with 1 - x^2/6 where that series is within tol.
  static void Sinc(VecReal32& d, const VecReal32& s, float tol);
  static void Sinc(VecReal64& d, const VecReal64& s, float tol);
  static void Diff(VecReal32& d, const VecReal32& s);  // length n - 1
  static void Diff(VecReal64& d, const VecReal64& s);

  // d resized to n; d[k] = s[start + k].
  static void Copy(VecReal32& d, int n, const VecReal32& s, int start);
  static void Copy(VecCplx32& d, int n, const VecCplx32& s, int start);
  static void Copy(VecReal64& d, int n, const VecReal64& s, int start);
  static void Copy(VecCplx64& d, int n, const VecCplx64& s, int start);
  static void Copy(VecInt32& d, int n, const VecInt32& s, int start);
  static void Copy(VecUInt32& d, int n, const VecUInt32& s, int start);
  static void Copy(VecReal64& d, int n, const VecInt32& s, int start);
  static void Copy(VecReal64& d, int n, const VecUInt32& s, int start);
  // The tail of s from start.
  static void Copy(VecReal32& d, const VecReal32& s, int start);
  static void Copy(VecCplx32& d, const VecCplx32& s, int start);
  static void Copy(VecReal64& d, const VecReal64& s, int start);
  static void Copy(VecCplx64& d, const VecCplx64& s, int start);
  // d[dStart + k] = s[sStart + k] for k < n; d keeps its length.
  static void Copy(VecReal32& d, int dStart, int n, const VecReal32& s, int sStart);
  static void Copy(VecReal64& d, int dStart, int n, const VecReal64& s, int sStart);
  static void Copy(VecCplx32& d, int dStart, int n, const VecCplx32& s, int sStart);
  static void Copy(VecCplx64& d, int dStart, int n, const VecCplx64& s, int sStart);
  static void Copy(int dStart, VecCplx32& d, int n, int sStart, const VecCplx32& s);
  // d = a[aStart, aStart + aLen) followed by b[bStart, bStart + bLen).
  static void Append(VecReal32& d, const VecReal32& a, int aStart, int aLen, const VecReal32& b, int bStart, int bLen);
  static void Append(VecCplx32& d, const VecCplx32& a, int aStart, int aLen, const VecCplx32& b, int bStart, int bLen);
  static void Append(VecReal64& d, const VecReal64& a, int aStart, int aLen, const VecReal64& b, int bStart, int bLen);
  static void Append(VecCplx64& d, const VecCplx64& a, int aStart, int aLen, const VecCplx64& b, int bStart, int bLen);
  static void Append(VecReal32& d, const VecReal32& a, const VecReal32& b);
  static void Append(VecCplx32& d, const VecCplx32& a, const VecCplx32& b);
  static void Append(VecReal64& d, const VecReal64& a, const VecReal64& b);
  static void Append(VecCplx64& d, const VecCplx64& a, const VecCplx64& b);
  // Removes the listed positions (ascending, distinct, inside v).
  static void DeleteElement(VecReal64& v, const VecInt32& idx);
  static void DeleteElement(VecReal32& v, const VecInt32& idx);

  static int Pow2(int n);  // 2^n for 0 <= n <= 30
  static long long Pow2(long long n);
  static int PowOf2(int x);      // k when x = 2^k, else -1
  static int NextPowOf2(int n);  // smallest power of two >= n; 0 for 0
  static int Sqrt(int n);        // floor of the square root, n >= 0
  static float Erf(float x);     // rational approximation, within 1.5e-7
  // Signed fixed point of x / fullScale (clamped to +-1) with `bits` bits,
  // halves away from zero, left-aligned in 32 bits. The vector form uses full
  // scale 1 without clamping.
  static int ToFixedPoint(float x, int bits);
  static int ToFixedPoint(float x, float fullScale, int bits);
  static void ToFixedPoint(VecInt32& d, const VecReal32& s, int bits);

  // y[i] = row i of A times x (x's length is A's column count).
  static void Mul(VecReal32& y, const MatReal32& a, const VecReal32& x);
  static void Mul(VecReal64& y, const MatReal64& a, const VecReal64& x);
  // Matrix product, accumulated in extended precision.
  static void Mul(MatReal32& c, const MatReal32& a, const MatReal32& b);
  static void Mul(MatReal64& c, const MatReal64& a, const MatReal64& b);
  static void Trns(MatReal32& t, const MatReal32& m);
  static void Trns(MatReal64& t, const MatReal64& m);
  // Inverse of a square matrix by LU factorisation; throws the singular
  // matrix error (the destination then holds partial results).
  static void Inv(MatReal32& r, const MatReal32& m);
  static void Inv(MatReal64& r, const MatReal64& m);
  static float SumRow(MatReal32& m, int r);
  static float SumCol(MatReal32& m, int c);

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  friend struct MathUtilsKernels;
  template <typename T>
  static T* Data(const BaseVector<T>& v) { return v.GetPtr(); }
  template <typename T>
  static T* Data(const BaseMatrix<T>& m) { return m.GetPtr(); }
};

}  // namespace Sorrel
