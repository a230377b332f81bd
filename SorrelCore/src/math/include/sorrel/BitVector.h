#pragma once

#include "sorrel/BaseMatrix.h"

namespace Sorrel {

class UnitTestRecorder;
class VecInt16;

// A set of code words as a matrix of bits: one row per code word, one column
// per bit (column 0 the most significant), one byte per bit. Bit values are
// 0, 1 and 255 (no defined value, printed "x"); no operation rejects other
// bytes, Validate and IsValidBit report them. The logic operations work
// bytewise over the destination's size and do not compare shapes.
class SORREL_API BitVector : public BaseMatrix<unsigned char> {
 public:
  BitVector() = default;
  BitVector(int rows, int columns);  // all bits 0
  BitVector(const BitVector& other);
  BitVector& operator=(const BitVector& other);  // exact-size deep copy
  // One row per word, holding its low `width` bits.
  BitVector(const VecInt16& words, int width);

  int GetCodeLen() const { return m_rows; }
  int GetCodeWordLen() const { return m_columns; }
  bool IsValidBit(unsigned char b) const { return b == 0 || b == 1 || b == 255; }

  void And(const BitVector& b);
  void Or(const BitVector& b);
  void Xor(const BitVector& b);
  // dst resized to a's shape, then dst = a op b; this object is not used.
  // dst may be a or b (or src below): element by element, in place.
  void And(BitVector& dst, const BitVector& a, const BitVector& b);
  void Or(BitVector& dst, const BitVector& a, const BitVector& b);
  void Xor(BitVector& dst, const BitVector& a, const BitVector& b);
  // 0 and 1 exchanged, other values kept.
  void Not();
  void Not(BitVector& dst, const BitVector& src);
  void Set(unsigned char value);

  void Import(const unsigned char* src, int rows, int columns);
  // Text records of `columns` numbers, each after a row index when indexed;
  // a partial last record is dropped.
  void Import(const char* path, int columns, bool indexed);
  // count rows from words[start] on, each with the low `width` bits.
  void Import(const VecInt16& words, int count, int start, int width);
  void Import(const VecInt16& words, int width);
  void Export(unsigned char* dst, int rows) const;  // rows * columns bytes
  // words resized to count; words[k] = row k read as a binary number.
  void Export(VecInt16& words, int count) const;

  bool IsEqual(const BitVector& other) const;
  // Rows of "0 ", "1 " and "x ": all, or the first and last n with a
  // separator when 2n < rows; to a file with an optional "%3d " row number.
  void Dump(int n) const;
  void Dump(const char* path, bool withIndex, bool announce) const;

  static bool UnitTest(UnitTestRecorder& recorder);

 private:
  void Alloc(int n) override;
  char GetPrintChar(unsigned char b) const { return b == 0 ? '0' : b == 1 ? '1' : 'x'; }
  bool Validate() const;
  template <typename Op>
  void Combine(BitVector& dst, const BitVector& a, const BitVector& b, Op op);
};

}  // namespace Sorrel
