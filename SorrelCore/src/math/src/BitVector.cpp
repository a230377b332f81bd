#include "sorrel/BitVector.h"

#include "sorrel/SelfTestRunner.h"

#include "VectorText.h"
#include "ipp/ipps.h"
#include "sorrel/MathUtils.h"
#include "sorrel/UnitTestRecorder.h"
#include "sorrel/VecInt16.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace Sorrel {

BitVector::BitVector(int rows, int columns) : BaseMatrix(rows, columns) {
  Create(rows, columns);
  ippsZero_8u(m_data, m_size);
}

BitVector::BitVector(const BitVector& other) : BaseMatrix(other.m_rows, other.m_columns) {
  Create(other.m_rows, other.m_columns);
  ippsCopy_8u(other.m_data, m_data, m_size);
}

BitVector& BitVector::operator=(const BitVector& other) {
  if (this != &other) {
    Del();
    Create(other.m_rows, other.m_columns);
    ippsCopy_8u(other.m_data, m_data, m_size);
  }
  return *this;
}

BitVector::BitVector(const VecInt16& words, int width) {
  Import(words, width);
}

void BitVector::Alloc(int n) {
  AllocateStorage(n, SorrelAllocBit);
}

bool BitVector::Validate() const {
  for (int i = 0; i < m_size; ++i)
    if (!IsValidBit(m_data[i])) return false;
  return true;
}

// Logic --------------------------------------------------------------------

void BitVector::And(const BitVector& b) { ippsAnd_8u_I(b.m_data, m_data, m_size); }
void BitVector::Or(const BitVector& b) { ippsOr_8u_I(b.m_data, m_data, m_size); }
void BitVector::Xor(const BitVector& b) { ippsXor_8u_I(b.m_data, m_data, m_size); }

template <typename Op>
void BitVector::Combine(BitVector& dst, const BitVector& a, const BitVector& b, Op op) {
  dst.Resize(a.m_rows, a.m_columns);
  op(a.m_data, b.m_data, dst.m_data, dst.m_size);
}

void BitVector::And(BitVector& dst, const BitVector& a, const BitVector& b) { Combine(dst, a, b, ippsAnd_8u); }
void BitVector::Or(BitVector& dst, const BitVector& a, const BitVector& b) { Combine(dst, a, b, ippsOr_8u); }
void BitVector::Xor(BitVector& dst, const BitVector& a, const BitVector& b) { Combine(dst, a, b, ippsXor_8u); }

namespace {
unsigned char Inverted(unsigned char b) { return b == 0 ? 1 : b == 1 ? 0 : b; }
}  // namespace

void BitVector::Not() {
  for (int i = 0; i < m_size; ++i) m_data[i] = Inverted(m_data[i]);
}

void BitVector::Not(BitVector& dst, const BitVector& src) {
  dst.Resize(src.m_rows, src.m_columns);
  for (int i = 0; i < dst.m_size; ++i) dst.m_data[i] = Inverted(src.m_data[i]);
}

void BitVector::Set(unsigned char value) { ippsSet_8u(value, m_data, m_size); }

// Exchange -----------------------------------------------------------------

void BitVector::Import(const unsigned char* src, int rows, int columns) {
  Resize(rows, columns);
  ippsCopy_8u(src, m_data, m_size);
}

void BitVector::Import(const VecInt16& words, int count, int start, int width) {
  Resize(count, width);
  for (int k = 0; k < count; ++k) {
    // Arithmetic shift: widths above 16 repeat the sign bit.
    int value = words[start + k];
    for (int j = width - 1; j >= 0; --j) {
      m_rowTable[k][j] = static_cast<unsigned char>(value & 1);
      value >>= 1;
    }
  }
}

void BitVector::Import(const VecInt16& words, int width) {
  Import(words, words.GetSize(), 0, width);
}

void BitVector::Export(unsigned char* dst, int rows) const {
  ippsCopy_8u(m_data, dst, rows * m_columns);
}

void BitVector::Export(VecInt16& words, int count) const {
  words.Resize(count);
  for (int k = 0; k < count; ++k) {
    // Held in 16 bits: exact for code words of 1 to 15 bits.
    short weight = static_cast<short>(MathUtils::Pow2(m_columns - 1));
    short sum = 0;
    for (int j = 0; j < m_columns; ++j) {
      sum = static_cast<short>(sum + weight * m_rowTable[k][j]);
      weight = static_cast<short>(weight >> 1);
    }
    words[k] = sum;
  }
}

namespace {
// The integer part of a number read from a file; what has none (not finite,
// or beyond 32 bits) becomes the undefined bit.
unsigned char BitFromText(float value) {
  if (!std::isfinite(value) || std::fabs(value) >= 2147483648.0f) return 255;
  return static_cast<unsigned char>(static_cast<int>(value));
}
}  // namespace

void BitVector::Import(const char* path, int columns, bool indexed) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(path ? std::fopen(path, "r") : nullptr, std::fclose);
  if (!file) SORREL_THROW(SORREL_FILE_OPEN_ERROR);
  if (columns <= 0) {
    Resize(0, columns < 0 ? 0 : columns);
    return;
  }
  // One record: the skipped index when indexed, then `columns` numbers.
  auto readRecord = [&](unsigned char* bits, const char* valueFormat) {
    float value = 0;
    if (indexed && std::fscanf(file.get(), "%f ", &value) != 1) return false;
    for (int c = 0; c < columns; ++c) {
      if (std::fscanf(file.get(), valueFormat, &value) != 1) return false;
      if (bits) bits[c] = BitFromText(value);
    }
    return true;
  };
  int count = 0;
  while (readRecord(nullptr, "%f ")) ++count;
  Resize(count, columns);
  std::rewind(file.get());
  for (int r = 0; r < count; ++r)
    if (!readRecord(m_data + static_cast<long>(r) * columns, "%f")) {
      Resize(r, columns);  // the file shrank between the passes
      break;
    }
}

// Comparison and text ------------------------------------------------------

bool BitVector::IsEqual(const BitVector& other) const {
  if (m_rows != other.m_rows || m_columns != other.m_columns) return false;
  for (int i = 0; i < m_size; ++i)
    if (m_data[i] != other.m_data[i]) return false;
  return true;
}

void BitVector::Dump(int n) const {
  DumpToConsole(m_rows, n, "\n.................", [this](int r, bool) {
    std::printf("\n");
    for (int c = 0; c < m_columns; ++c) std::printf("%c ", GetPrintChar(m_rowTable[r][c]));
  });
}

void BitVector::Dump(const char* path, bool withIndex, bool announce) const {
  DumpToFile(path, announce, m_rows, [&](FILE* file, int r) {
    if (withIndex) std::fprintf(file, "%3d ", r);
    for (int c = 0; c < m_columns; ++c) std::fprintf(file, "%c ", GetPrintChar(m_rowTable[r][c]));
    std::fprintf(file, "\n");
  });
}

// Self test ----------------------------------------------------------------

namespace {

// The self-test's objects: B holds the code words 01, 11, 10, 00 (2 bits
// each), WORDS the same words as 16-bit values, ONES and ZEROS every cell 1
// and 0.
struct BitVectorSelfTest {
  static constexpr const char* kFile = "BitVectTest.txt";
  BitVector b{4, 2}, ones{4, 2}, zeros{4, 2};
  VecInt16 words{4};
  BitVectorSelfTest() {
    const unsigned char cells[] = {0, 1, 1, 1, 1, 0, 0, 0};
    for (int w = 0; w < 4; ++w)
      for (int bit = 0; bit < 2; ++bit) b[w][bit] = cells[2 * w + bit];
    const short codes[] = {1, 3, 2, 0};
    for (int w = 0; w < 4; ++w) words[w] = codes[w];
    ones.Set(1);
    zeros.Set(0);
  }
};

}  // namespace

bool BitVector::UnitTest(UnitTestRecorder& recorder) {
  using F = BitVectorSelfTest;
  // Members of the class, so the validity check may use its private form.
  static const SelfTestCase<F> cases[] = {
      {"Validate", [](F& f) { return f.b.Validate(); }},
      {"Copy bit", [](F& f) { return BitVector(f.b).IsEqual(f.b); }},
      {"Copy int", [](F& f) { return BitVector(f.words, 2).IsEqual(f.b); }},
      {"Import int",
       [](F& f) {
         BitVector imported(0, 0);
         imported.Import(f.words, 2);
         return imported.IsEqual(f.b);
       }},
      {"Assign",
       [](F& f) {
         BitVector small(1, 2);
         small[0][1] = 1;
         BitVector copy(f.b);
         copy = small;
         return copy.IsEqual(small);
       }},
      {"And/Set",
       [](F& f) {
         BitVector copy(f.b);
         copy.And(f.zeros);
         return copy.IsEqual(f.zeros);
       }},
      {"Or",
       [](F& f) {
         BitVector copy(f.b);
         copy.Or(f.ones);
         return copy.IsEqual(f.ones);
       }},
      {"XOr/Not",
       [](F& f) {
         BitVector flipped(f.b), inverted(f.b);
         flipped.Xor(f.ones);
         inverted.Not();
         return flipped.IsEqual(inverted);
       }},
      {"Import/Export Data",
       [](F& f) {
         unsigned char cells[8];
         f.b.Export(cells, 4);
         BitVector imported(0, 0);
         imported.Import(cells, 4, 2);
         return imported.IsEqual(f.b);
       }},
      {"Import/Export File",
       [](F& f) {
         f.b.Dump(F::kFile, false, false);
         BitVector imported(0, 0);
         imported.Import(F::kFile, 2, false);
         std::remove(F::kFile);
         return imported.IsEqual(f.b);
       }},
  };
  return RunSelfTest(recorder, "BitVector", cases);
}

}  // namespace Sorrel
