#include "scratch_folder.h"
#include "sorrel/MatReal32.h"
#include "sorrel/MatReal64.h"
#include "sorrel/VecReal32.h"
#include "vector_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

namespace Sorrel {
namespace {

// A rows x cols matrix holding 0, 1, 2, ... row-major.
template <typename M>
M Counting(int rows, int cols) {
  M m(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) m[r][c] = static_cast<float>(r * cols + c);
  return m;
}

TEST(MatrixResize, KeepsTheBlockAndReReadsItInTheNewShape) {
  struct Case {
    int rows, cols, size;
    int probeRow, probeCol;
    float former;  // the value there: the element (former / 8, former % 8) of the 2 x 8 matrix
  };
  const Case cases[] = {{4, 4, 16, 3, 0, 12}, {8, 2, 16, 7, 1, 15}, {3, 3, 9, 2, 2, 8}, {16, 1, 16, 9, 0, 9}};
  for (const Case& c : cases) {
    MatReal32 m = Counting<MatReal32>(2, 8);
    const float* block = &m[0][0];
    m.Resize(c.rows, c.cols);
    EXPECT_EQ(&m[0][0], block) << c.rows << "x" << c.cols;
    EXPECT_EQ(m.GetCapacity(), 16);
    EXPECT_EQ(m.GetSize(), c.size);
    EXPECT_EQ(m.GetRows(), c.rows);
    EXPECT_EQ(m[c.probeRow][c.probeCol], c.former) << c.rows << "x" << c.cols;
  }
  MatReal32 m = Counting<MatReal32>(2, 8);
  m.Resize(3, 3);
  m.SetZero();
  m.Resize(2, 8);
  EXPECT_EQ(m[1][0], 0.0f);   // element 8: cleared
  EXPECT_EQ(m[1][1], 9.0f);   // element 9: kept
  m.Resize(5, 5);             // beyond the capacity: new block of exactly 25
  EXPECT_EQ(m.GetCapacity(), 25);
  int rows = 0, cols = 0;
  m.GetSize(rows, cols);
  EXPECT_EQ(rows * 10 + cols, 55);
}

TEST(MatrixArithmetic, ElementWiseOperations) {
  const float values[] = {1, 2, 3, 4};
  MatReal32 a;
  a.Import(values, 2, 2);
  MatReal32 squares(a);
  squares *= a;
  EXPECT_EQ(squares[0][1], 4.0f);
  EXPECT_EQ(squares[1][1], 16.0f);
  squares.Sub(a).Add(1.0f).Mul(2.0f).Div(2.0f);  // x^2 - x + 1
  EXPECT_EQ(squares[1][0], 7.0f);
  squares -= 1.0f;
  squares /= a;  // x - 1
  EXPECT_EQ(squares[1][1], 3.0f);
  squares += a;
  EXPECT_EQ(squares[0][0], 1.0f);
}

TEST(MatrixArithmetic, DivisionByZero) {
  MatReal64 m(1, 3), d(1, 3);
  for (int c = 0; c < 3; ++c) {
    m[0][c] = 6;
    d[0][c] = c;  // 0, 1, 2
  }
  EXPECT_EQ(ThrownCode([&] { m.Div(d); }), SORREL_DIVIDE_BY_ZERO);
  EXPECT_TRUE(std::isinf(m[0][0]));
  EXPECT_EQ(m[0][2], 3.0);
  EXPECT_EQ(ThrownCode([&] { m /= 0.0; }), SORREL_DIVIDE_BY_ZERO);
  EXPECT_EQ(m[0][2], 3.0);
}

TEST(MatrixExchange, RowsVectorsAndArrays) {
  MatReal32 m(2, 3);
  m.SetZero();
  VecReal32 v = Make<VecReal32>({7.f, 8.f, 9.f});
  m.Import(1, v);
  EXPECT_EQ(m[0][2], 0.0f);
  EXPECT_EQ(m[1][0], 7.0f);
  EXPECT_EQ(m[1][2], 9.0f);
  m.Import(v);
  EXPECT_EQ(m[0][1], 8.0f);
  float out[6] = {};
  m.Export(out, 6);
  EXPECT_EQ(out[4], 8.0f);
  MatReal32 copy(m), assigned(5, 5);
  assigned = m;
  copy[0][0] = 100;
  assigned[0][0] = 100;
  EXPECT_EQ(m[0][0], 7.0f);
  EXPECT_EQ(assigned.GetCapacity(), 6);
}

TEST(MatrixCompare, ShapeMattersAndToleranceIsStrict) {
  const MatReal32 wide = Counting<MatReal32>(2, 3), tall = Counting<MatReal32>(3, 2);
  EXPECT_FALSE(wide.IsEqual(tall, 1.0f));
  EXPECT_TRUE(wide.IsEqual(Counting<MatReal32>(2, 3), 1e-6f));
  EXPECT_FALSE(wide.IsEqual(Counting<MatReal32>(2, 3), 0.0f));
  EXPECT_TRUE(MatReal64().IsEqual(MatReal64(), 0.0));
}

TEST(MatrixText, ConsoleAndFileDumps) {
  const MatReal64 m = Counting<MatReal64>(3, 2);
  EXPECT_EQ(Printed([&] { m.Dump(1); }), "\n0 1 \n.................\n4 5 ");
  EXPECT_EQ(Printed([&] { m.Dump(2); }), "\n0 1 \n2 3 \n4 5 ");
  ScratchFolder folder("sorrel_matrix_text");
  const std::string path = folder.File("m.txt");
  EXPECT_EQ(Printed([&] { m.Dump(path.c_str()); }), "\n====" + path + " saved");
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "0 1 \n2 3 \n4 5 \n");
  EXPECT_EQ(ThrownCode([&] { m.Dump((folder.File("none") + "/m.txt").c_str()); }), SORREL_FILE_OPEN_ERROR);
}

}  // namespace
}  // namespace Sorrel
